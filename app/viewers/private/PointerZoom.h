#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QWheelEvent;
class QWidget;

namespace pelmar {

struct OverlayFlags;

// Wheel and pinch zoom for a viewer, from anywhere in its window: the
// vertical wheel gives the factor e^(0.0015 × delta) (the pixel delta of a
// trackpad, 40 per notch of a wheel) and a pinch 1 + its value, handed to
// `zoom` with the pointer in the view's coordinates; when `zoom` takes it,
// the event goes no further. It stands aside while settings, the
// connectors window, About, a computer view or a computer dialog is up
// (not for the palette).
class PointerZoom final : public QObject {
    Q_OBJECT

public:
    using Zoom = std::function<bool(qreal factor, std::optional<QPointF> point)>;

    PointerZoom(const OverlayFlags& flags, QWidget* view, Zoom zoom);
    ~PointerZoom() override;

    void setZoom(Zoom zoom) { m_zoom = std::move(zoom); }

    // The factor of a wheel event; none when it has no vertical delta.
    static std::optional<qreal> wheelFactor(const QWheelEvent& event);
    // Whether one of the five overlays it stands aside for is up.
    static bool standsAside(const OverlayFlags& flags);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const OverlayFlags& m_flags;
    QPointer<QWidget> m_view;
    Zoom m_zoom;
};

} // namespace pelmar
