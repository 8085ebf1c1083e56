#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QWidget>

namespace pelmar {

class Theme;
struct Look;

// The PagerDuty "P" with its square dot, kept square in the rect's top-left.
struct PagerDutyMark {
    static QPainterPath path(const QRectF& rect);
};

// The small mark of a trigger source: the clock for "schedule", the drawn
// PagerDuty mark, else the service's brand mark ("bolt" when there is
// none).
class TriggerGlyph final : public QWidget {
    Q_OBJECT

public:
    TriggerGlyph(Theme& theme, QString platform, qreal size, QWidget* parent = nullptr);

    // The brand file of a source: ":/core/brands/" and the slug
    // ("microsoftTeams" as "microsoft-teams").
    static QString brandFile(const QString& platform);
    // The side the glyph takes: 18 for the schedule whatever `size`.
    static qreal side(const QString& platform, qreal size);
    static void paint(QPainter& painter, const QRectF& rect, const QString& platform, const Look& look);
    // The glyph as a menu image.
    static QIcon image(const QString& platform, const Look& look, qreal side);

    const QString& platform() const { return m_platform; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_platform;
    qreal m_size;
};

} // namespace pelmar
