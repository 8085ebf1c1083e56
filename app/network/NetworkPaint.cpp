#include "app/network/private/NetworkPaint.h"

#include "app/kit/AgentMark.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"
#include "core/common/L10n.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

QFont networkPaintFont(const Look& look, double points, QFont::Weight weight, double tracking)
{
    QFont font = look.font(points, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont networkNameFont(const Look& look, bool selected)
{
    return networkPaintFont(look, 11, selected ? QFont::Medium : QFont::Normal, 0.07);
}

QFont networkStatusFont(const Look& look)
{
    return networkPaintFont(look, 11, QFont::Normal, 0);
}

// Paints with the painter's transform folded into the rectangle, so that
// pictures are decoded at the pixels they cover at any zoom.
template <typename Fn>
void networkPaintInDevice(QPainter& painter, const QRectF& rect, Fn&& fn)
{
    const QTransform transform = painter.worldTransform();
    if (transform.isIdentity()) {
        fn(rect);
        return;
    }
    painter.save();
    painter.resetTransform();
    fn(transform.mapRect(rect));
    painter.restore();
}

} // namespace

// --- NodeMark ---------------------------------------------------------------

bool NodeMark::working(const Agent& agent)
{
    return !agent.awaitingUserResponse && (agent.isComposing || agent.isRunning);
}

double NodeMark::dotDiameter(double size)
{
    return size >= 72 ? 13 : 8;
}

QRectF NodeMark::dotRect(const QRectF& rect)
{
    const double d = dotDiameter(rect.width());
    return {rect.left() + 0.75 * rect.width(), rect.top() + 0.75 * rect.height(), d, d};
}

void NodeMark::paint(QPainter& painter, const QRectF& rect, const Agent& agent, const QList<Agent>& roster,
                     const Look& look, std::optional<QColor> ring)
{
    networkPaintInDevice(painter, rect, [&](const QRectF& box) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const int side = qRound(box.width() * ratio);
        if (side <= 0 || side > 1024) {
            AgentMark::paint(painter, box, agent, roster, look);
            return;
        }
        // A chart paints hundreds of pictures a frame: each is drawn once
        // at its pixel size and kept.
        size_t seed = qHashMulti(0, agent.id, agent.avatarDataURL.value_or(QString()),
                                 agent.avatarVersion.value_or(QString()), agent.colour.value_or(QString()),
                                 agent.avatarShape.value_or(QString()), agent.isGroup, look.dark);
        if (agent.isGroup) {
            for (const QString& member : agent.memberIds)
                for (const Agent& other : roster)
                    if (other.id == member)
                        seed = qHashMulti(seed, other.id, other.avatarDataURL.value_or(QString()),
                                          other.avatarVersion.value_or(QString()), other.colour.value_or(QString()));
        }
        const QString key = QString::number(seed) + u'@' + QString::number(side);
        static QCache<QString, QPixmap> pictures(1000);
        QPixmap* picture = pictures.object(key);
        if (!picture) {
            picture = new QPixmap(side, side);
            picture->fill(Qt::transparent);
            QPainter own(picture);
            own.setRenderHint(QPainter::Antialiasing);
            own.setRenderHint(QPainter::SmoothPixmapTransform);
            AgentMark::paint(own, QRectF(0, 0, side, side), agent, roster, look);
            own.end();
            pictures.insert(key, picture);
        }
        picture->setDevicePixelRatio(ratio);
        painter.drawPixmap(box.topLeft(), *picture);
    });
    const bool busy = working(agent);
    if (!agent.hasUnread && !busy)
        return;
    const QRectF dot = dotRect(rect);
    const double d = dot.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring.value_or(look.ground()));
    painter.drawEllipse(dot.adjusted(-2.5, -2.5, 2.5, 2.5));
    painter.setBrush(agent.hasUnread ? look.unread : look.working);
    painter.drawEllipse(dot);
    if (agent.hasUnread && busy) {
        painter.setBrush(look.working);
        painter.drawEllipse(dot.adjusted(d / 4, d / 4, -d / 4, -d / 4));
    }
    painter.restore();
}

// --- NetworkNode ------------------------------------------------------------

NetworkNode::Text NetworkNode::text(const Agent& agent, const Look& look)
{
    Text text;
    const QFontMetricsF regular(networkNameFont(look, false));
    const QFontMetricsF medium(networkNameFont(look, true));
    text.name = regular.elidedText(agent.name, Qt::ElideRight, textWidth);
    text.nameSelected = medium.elidedText(agent.name, Qt::ElideRight, textWidth);
    text.status = AgentNetwork::nodeCaption(agent);
    double height = 6 + picture + 5 + std::max(regular.height(), medium.height()) + 6;
    if (!text.status.text.isEmpty()) {
        const QFontMetricsF status(networkStatusFont(look));
        text.status.text = status.elidedText(text.status.text, Qt::ElideRight, textWidth);
        height += 5 + status.height();
    }
    text.height = height;
    auto line = [](const QString& words, const QFont& font) {
        QStaticText laid(words);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        return laid;
    };
    text.nameLine = line(text.name, networkNameFont(look, false));
    text.nameSelectedLine = line(text.nameSelected, networkNameFont(look, true));
    if (!text.status.text.isEmpty())
        text.statusLine = line(text.status.text, networkStatusFont(look));
    return text;
}

QRectF NetworkNode::cell(QPointF centre, const Text& text)
{
    return {centre.x() - width / 2, centre.y() - text.height / 2, width, text.height};
}

QString NetworkNode::accessibleLabel(const Agent& agent)
{
    return L10n::string("%1 details").arg(agent.name);
}

void NetworkNode::paint(QPainter& painter, QPointF centre, const Agent& agent, const Text& text,
                        const QList<Agent>& roster, bool selected, double hover, double ring, const Look& look)
{
    const QRectF box = cell(centre, text);
    painter.save();
    if (hover > 0) {
        const double grow = 1 + 0.04 * hover;
        painter.translate(box.center());
        painter.scale(grow, grow);
        painter.translate(-box.center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.ink(0.06 * hover));
        painter.drawRoundedRect(box, 12, 12);
    }
    const QRectF mark(centre.x() - picture / 2, box.top() + 6, picture, picture);
    NodeMark::paint(painter, mark, agent, roster, look);
    if (ring > 0) {
        QColor colour = look.info();
        colour.setAlphaF(float(colour.alphaF() * ring));
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::NoBrush);
        // Stroked inside a circle 4 points beyond the picture.
        painter.drawEllipse(mark.adjusted(-3, -3, 3, 3));
    }
    // Each line centred under the picture, its top `y` down.
    auto centred = [&](const QStaticText& line, const QFont& font, double y) {
        painter.setFont(font);
        painter.drawStaticText(QPointF(centre.x() - line.size().width() / 2, y), line);
    };
    const QFont nameFont = networkNameFont(look, selected);
    double y = mark.bottom() + 5;
    painter.setPen(look.ink(selected ? 1.0 : 0.6));
    centred(selected ? text.nameSelectedLine : text.nameLine, nameFont, y);
    if (!text.status.text.isEmpty()) {
        y += QFontMetricsF(nameFont).height() + 5;
        painter.setPen(text.status.busy ? look.success() : look.ink(0.4));
        centred(text.statusLine, networkStatusFont(look), y);
    }
    painter.restore();
}

// --- NetworkLine ------------------------------------------------------------

QColor NetworkLine::colour(const Look& look, AgentNetwork::EdgeKind kind, AgentNetwork::Activity activity,
                           bool selected, double hover)
{
    using AgentNetwork::Activity;
    if (selected)
        return look.info();
    if (activity == Activity::talking)
        return look.success();
    double rest = 0.4, over = 0.6;
    if (activity == Activity::idle) {
        const bool membership = kind == AgentNetwork::EdgeKind::membership;
        rest = membership ? 0.2 : 0.3;
        over = membership ? 0.4 : 0.6;
    }
    return look.ink(rest + (over - rest) * std::clamp(hover, 0.0, 1.0));
}

double NetworkLine::strokeOpacity(AgentNetwork::EdgeKind kind, AgentNetwork::Activity activity, bool selected)
{
    if (selected)
        return 0.9;
    if (activity == AgentNetwork::Activity::talking)
        return 0.95;
    return kind == AgentNetwork::EdgeKind::membership ? 0.6 : 0.8;
}

bool NetworkLine::flows(AgentNetwork::Activity activity, bool reduceMotion)
{
    return activity == AgentNetwork::Activity::talking && !reduceMotion;
}

double NetworkLine::phase(double nowMs)
{
    // Seconds since 1 January 2001, 00:00 UTC.
    const double seconds = nowMs / 1000.0 - 978307200.0;
    double p = std::fmod(seconds, 1.5) / 1.5;
    if (p < 0)
        p += 1;
    return p >= 1 ? 0 : p;
}

NetworkLine::Dot NetworkLine::dot(double p)
{
    const double eased = p < 0.5 ? 2 * p * p : 1 - (2 - 2 * p) * (2 - 2 * p) / 2;
    Dot result;
    result.t = 0.04 + 0.92 * eased;
    result.alpha = p < 0.12 ? p / 0.12 : p > 0.88 ? (1 - p) / 0.12 : 1.0;
    return result;
}

QString NetworkLine::hint(AgentNetwork::Activity activity)
{
    return activity == AgentNetwork::Activity::talking ? AgentNetwork::talkingNowText() : QString();
}

double NetworkLine::distance(QPointF c, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length = QPointF::dotProduct(ab, ab);
    double t = 0;
    if (length > 0)
        t = std::clamp(QPointF::dotProduct(c - a, ab) / length, 0.0, 1.0);
    const QPointF d = c - (a + t * ab);
    return std::sqrt(QPointF::dotProduct(d, d));
}

void NetworkLine::paint(QPainter& painter, QPointF from, QPointF to, AgentNetwork::EdgeKind kind,
                        AgentNetwork::Activity activity, bool selected, double hover, const Look& look)
{
    QColor stroke = colour(look, kind, activity, selected, hover);
    stroke.setAlphaF(float(stroke.alphaF() * strokeOpacity(kind, activity, selected)));
    // One point wide at the drawing's scale, stroked as a cosmetic pen of
    // that many device pixels: the raster engine's fast path for hundreds
    // of long lines (dashes count in pen widths, so they scale alike).
    const qreal device = std::max<qreal>(0.01, std::abs(painter.worldTransform().m11()));
    // Up to one pixel, the one-pixel hairline.
    QPen pen(stroke, device <= 1.0 ? 0.0 : device, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    pen.setMiterLimit(10);
    if (kind == AgentNetwork::EdgeKind::membership)
        pen.setDashPattern({3.5, 1.5});
    painter.setPen(pen);
    painter.drawLine(from, to);
}

void NetworkLine::paintDot(QPainter& painter, QPointF from, QPointF to, const QColor& colour, double p)
{
    const Dot d = dot(p);
    if (d.alpha <= 0)
        return;
    const QPointF centre = from + (to - from) * d.t;
    painter.save();
    painter.setOpacity(painter.opacity() * d.alpha);
    painter.setPen(Qt::NoPen);
    // The glow: the colour fading out over 4 points around the dot.
    QRadialGradient glow(centre, 7);
    QColor inner = colour;
    inner.setAlphaF(float(colour.alphaF() * 0.55));
    QColor outer = colour;
    outer.setAlphaF(0);
    glow.setColorAt(3.0 / 7.0, inner);
    glow.setColorAt(1.0, outer);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 7, 7);
    painter.setBrush(colour);
    painter.drawEllipse(centre, 3, 3);
    painter.restore();
}

QRectF NetworkLine::dotBounds(QPointF from, QPointF to, double p)
{
    const QPointF centre = from + (to - from) * dot(p).t;
    return {centre.x() - 8, centre.y() - 8, 16, 16};
}

} // namespace pelmar
