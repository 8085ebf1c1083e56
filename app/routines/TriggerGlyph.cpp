#include "app/routines/private/TriggerGlyph.h"

#include "app/kit/AppLogoTile.h"
#include "app/routines/private/RoutineMarks.h"
#include "app/ui/Icons.h"
#include "app/ui/Palettes.h"
#include "app/ui/Theme.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>

#include <cmath>

namespace pelmar {

QPainterPath PagerDutyMark::path(const QRectF& rect)
{
    const qreal u = std::min(rect.width(), rect.height()) / 24;
    const auto at = [&](qreal x, qreal y) { return QPointF(rect.left() + x * u, rect.top() + y * u); };
    QPainterPath path;
    path.moveTo(at(13.36, 0));
    path.lineTo(at(3.42, 0));
    path.lineTo(at(3.42, 16.08));
    path.lineTo(at(6.98, 16.08));
    path.lineTo(at(6.98, 3.39));
    path.lineTo(at(13.1, 3.39));
    path.cubicTo(at(15.47, 3.39), at(17.33, 4.67), at(17.33, 7.25));
    path.cubicTo(at(17.33, 9.72), at(15.66, 11.22), at(13.1, 11.22));
    path.lineTo(at(9.87, 11.22));
    path.lineTo(at(9.87, 14.43));
    path.lineTo(at(13.43, 14.43));
    path.cubicTo(at(17.92, 14.43), at(20.58, 11.5), at(20.58, 7.33));
    path.cubicTo(at(20.58, 2.97), at(18.05, 0), at(13.36, 0));
    path.closeSubpath();
    path.addRect(QRectF(at(3.42, 20.4), QSizeF(3.56 * u, 3.6 * u)));
    return path;
}

TriggerGlyph::TriggerGlyph(Theme& theme, QString platform, qreal size, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_platform(std::move(platform)), m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followLook(theme, this, [this](const Look&) {
        setFixedSize(sizeHint());
        update();
    });
}

QString TriggerGlyph::brandFile(const QString& platform)
{
    const QString slug = platform == u"microsoftTeams" ? QStringLiteral("microsoft-teams") : platform;
    return QStringLiteral(":/core/brands/") + slug + QStringLiteral(".svg");
}

qreal TriggerGlyph::side(const QString& platform, qreal size)
{
    return platform == u"schedule" ? 18 : size;
}

void TriggerGlyph::paint(QPainter& p, const QRectF& rect, const QString& platform, const Look& look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (platform == u"schedule") {
        const qreal side = rect.width() * 14.0 / 18.0;
        ClockGlyph::stroke(p, QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side),
                           look.ink(), look.pt(0.9333333333333335));
    } else if (platform == u"pagerduty") {
        p.setPen(Qt::NoPen);
        p.setBrush(BrandPalette::pagerDuty());
        p.drawPath(PagerDutyMark::path(rect));
    } else {
        const QString file = brandFile(platform);
        if (QFile::exists(file) && look.dark) {
            // The marks drawn in black alone would vanish on the dark ground:
            // they take the scheme's ink, as the connectors window shows them.
            const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            QPixmap mark = logoPixmap(file, (rect.size() * ratio).toSize(), true);
            mark.setDevicePixelRatio(ratio);
            p.drawPixmap(rect.topLeft(), mark);
        } else if (QFile::exists(file)) {
            QSvgRenderer renderer(file);
            renderer.render(&p, rect);
        } else {
            const qreal side = rect.height() * 0.8;
            Icons::paint(p, QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side), u"bolt",
                         look.ink(0.6));
        }
    }
    p.restore();
}

QIcon TriggerGlyph::image(const QString& platform, const Look& look, qreal side)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 2.0;
    QPixmap pixmap(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(p, QRectF(0, 0, side, side), platform, look);
    p.end();
    return QIcon(pixmap);
}

QSize TriggerGlyph::sizeHint() const
{
    const int side = m_theme.look().px(this->side(m_platform, m_size));
    return {side, side};
}

void TriggerGlyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_platform, m_theme.look());
}

} // namespace pelmar

#include "private/moc_TriggerGlyph.cpp"
