#pragma once

#include "app/state/RemoteLogos.h"
#include "app/ui/Look.h"

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

// The round mark of an airline: its logo, fetched only from an "https://"
// or "data:image/" address, else its initials, on a white (light) or
// near-black (dark) disc with a thin ring. A changed logo or scheme asks
// again, showing the initials meanwhile. Logos come from the window's
// fetcher, handed in.
class AirlineMark : public QWidget {
    Q_OBJECT

public:
    struct Style {
        qreal side = 40;
        std::optional<qreal> logoSide;
        std::optional<qreal> initialsSize;
        std::optional<QColor> ring;
        qreal ringWidth = 0.5;
    };

    explicit AirlineMark(RemoteLogos& logos, QWidget* parent = nullptr);

    void set(const QString& name, const QString& logo, const Style& style, const Look& look);
    // The address a logo text may be fetched from; none for anything else.
    static std::optional<QUrl> logoURL(const QString& logo);
    static void paint(QPainter& painter, const QRectF& box, const QString& name, const std::optional<QImage>& picture,
                      const Style& style, const Look& look);

    const std::optional<QImage>& picture() const { return m_picture; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    RemoteLogos& m_logos;
    QString m_name;
    QString m_logo;
    Style m_style;
    Look m_look;
    QString m_loadKey;
    quint64 m_loads = 0;
    std::optional<QImage> m_picture;
};

} // namespace pelmar
