#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

namespace pelmar {

class AppContext;

// The window's content: the screen of the session's phase (sign-in and
// setting up, the first run, or the signed-in window), with the window-wide
// overlays over it: the About card, the deep-link help, the starter-team
// dialog (signed in only) and the connector consent card, in that order.
class AppRoot : public QWidget {
    Q_OBJECT

public:
    enum class Overlay { about, deepLinks, starterPack, connectConsent };
    static constexpr int overlayCount = 4;
    static constexpr QSize minimumContent{512, 520};

    explicit AppRoot(AppContext& context, QWidget* parent = nullptr);

    QWidget* screen() const { return m_screen; }
    void setOverlay(Overlay overlay, QWidget* widget);
    QWidget* overlay(Overlay overlay) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void restack();

    AppContext& m_context;
    QWidget* m_screen = nullptr;
    int m_screenKind = -1;
    std::array<QPointer<QWidget>, overlayCount> m_overlays;
};

} // namespace pelmar
