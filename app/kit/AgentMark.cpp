#include "app/kit/AgentMark.h"

#include "app/kit/AgentPictureCache.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentPictureSource.h"
#include "core/agents/GroupLayout.h"

#include <QCache>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

qreal agentMarkRatio(const QPainter& painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

QColor agentMarkDisc(const Look& look)
{
    return look.rowHighlight();
}

// A picture's ring of `side` pixels, stroked `width` pixels wide inside its
// edge, kept by size, ink and width. A mark over moving rows (the header's,
// the activity line's) is drawn on every frame they move, and stroking an
// antialiased circle anew costs many times more than laying down its
// pixels; a window shows marks of only a few sizes.
QPixmap agentMarkRing(int side, const QColor& ink, qreal width)
{
    if (side <= 0 || side > 1024)
        return {};
    struct Ring {
        int side;
        QRgb ink;
        qreal width;
        QPixmap picture;
    };
    static QList<Ring> kept;
    for (const Ring& ring : std::as_const(kept)) {
        if (ring.side == side && ring.ink == ink.rgba() && ring.width == width)
            return ring.picture;
    }
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, width));
        const qreal half = width / 2;
        p.drawEllipse(QRectF(0, 0, side, side).adjusted(half, half, -half, -half));
    }
    if (kept.size() >= 32)
        kept.removeFirst();
    kept.append({side, ink.rgba(), width, QPixmap::fromImage(std::move(canvas))});
    return kept.last().picture;
}

// One member circle in `r` (pixels of the composite being drawn, whose
// painter is scaled by `ratio`); `chipText` is the chip's pixel size.
void agentMarkMember(QPainter& p, const QRectF& r, const MarkMember& member, qreal chipText, qreal ratio,
                     const Look& look)
{
    switch (member.kind) {
    case MarkMember::Kind::picture: {
        const int side = int(std::lround(r.width() * ratio));
        const QPixmap circle = AgentPictureCache::circle(member.key, member.image, side);
        if (member.image.width() <= 0 || member.image.height() <= 0 || circle.isNull()) {
            p.drawImage(r, member.image);
        } else {
            p.drawPixmap(r, circle, QRectF(circle.rect()));
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.ink(0.1), look.pt(0.5)));
        const qreal inset = look.pt(0.25);
        p.drawEllipse(r.adjusted(inset, inset, -inset, -inset));
        return;
    }
    case MarkMember::Kind::more: {
        p.setPen(Qt::NoPen);
        p.setBrush(agentMarkDisc(look));
        p.drawEllipse(r);
        QFont font = look.font(13, QFont::Medium);
        font.setPixelSize(std::max(1, int(std::lround(chipText))));
        p.setFont(font);
        p.setPen(look.overflowCount());
        p.drawText(r, Qt::AlignCenter, QStringLiteral("+") + QString::number(member.count));
        return;
    }
    case MarkMember::Kind::blank:
        p.setPen(Qt::NoPen);
        p.setBrush(agentMarkDisc(look));
        p.drawEllipse(r);
        return;
    }
}

QString agentMarkMembersKey(const QList<MarkMember>& members)
{
    QString key;
    for (const MarkMember& member : members) {
        switch (member.kind) {
        case MarkMember::Kind::picture:
            key += u'p' + member.key + u'#' + QString::number(member.image.cacheKey());
            break;
        case MarkMember::Kind::more:
            key += u'm' + QString::number(member.count);
            break;
        case MarkMember::Kind::blank:
            key += u'b';
            break;
        }
        key += u'|';
    }
    return key;
}

QCache<QString, QPixmap>& agentMarkComposites()
{
    // Cost in kilobytes.
    static QCache<QString, QPixmap> composites(16 * 1024);
    return composites;
}

// Draws (once per key, size, pixel ratio and scheme) a canvas of `width` ×
// `height` pixels made by `draw`, which paints in pixels with the circles'
// gaps cleared to transparent.
template <typename Draw>
void agentMarkComposite(QPainter& painter, const QRectF& target, const QString& key, const Look& look, Draw draw)
{
    const qreal ratio = agentMarkRatio(painter);
    const QSize pixels(std::max(1, int(std::ceil(target.width() * ratio))),
                       std::max(1, int(std::ceil(target.height() * ratio))));
    const QString cacheKey = key + u'@' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height())
        + u'/' + QString::number(ratio) + (look.dark ? u'd' : u'l') + QString::number(look.scale);
    QCache<QString, QPixmap>& cache = agentMarkComposites();
    if (QPixmap* hit = cache.object(cacheKey)) {
        painter.drawPixmap(target, *hit, QRectF(hit->rect()));
        return;
    }
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(ratio, ratio);
        draw(p, ratio);
    }
    auto* pixmap = new QPixmap(QPixmap::fromImage(std::move(canvas)));
    pixmap->setDevicePixelRatio(1.0);
    painter.drawPixmap(target, *pixmap, QRectF(pixmap->rect()));
    cache.insert(cacheKey, pixmap, std::max(1, int(pixels.width() * pixels.height() * 4 / 1024)));
}

void agentMarkClear(QPainter& p, const QRectF& r)
{
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Look::grey(0));
    p.drawEllipse(r);
    p.restore();
}

QList<MarkMember> agentMarkMembers(const Agent& group, const QList<Agent>& roster)
{
    QList<MarkMember> members;
    for (const QString& id : group.memberIds) {
        for (const Agent& candidate : roster) {
            if (candidate.id == id) {
                members.append(MarkMember::of(candidate));
                break;
            }
        }
    }
    return members;
}

// Whether a group of `members` known members draws as a row.
bool agentMarkIsRow(qsizetype members, double size, bool groupRow)
{
    return members >= 2 && (groupRow || size <= 20);
}

// A counted row of `members`: at most four circles, the last a "+n" chip.
double agentMarkRowWidth(qsizetype members, double size)
{
    return MarkRow::width(std::min<qsizetype>(members, 4), size);
}

// Whether a group's own picture is still waiting for its decode.
bool agentMarkOwnWaits(const Agent& agent)
{
    if (!agent.isGroup || !AgentMark::hasOwnPicture(agent))
        return false;
    const std::optional<QString> key = AgentPictureCache::avatarKey(agent);
    return key && AgentPictureCache::waiting(*key);
}

} // namespace

MarkMember MarkMember::of(const Agent& agent)
{
    QImage image = AgentPictureCache::avatarImage(agent);
    if (image.isNull())
        return blank();
    return picture(std::move(image), AgentPictureCache::avatarKey(agent).value_or(QString()));
}

// --- AgentPicture ----------------------------------------------------------------------

void AgentPicture::paint(QPainter& painter, const QRectF& rect, const QImage& image, const QString& key,
                         const Look& look)
{
    const AgentPictureCache::PaintTarget target(painter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (image.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(agentMarkDisc(look));
        painter.drawEllipse(rect);
    } else {
        const int side = int(std::lround(rect.width() * agentMarkRatio(painter)));
        const QPixmap circle = AgentPictureCache::circle(key, image, side);
        if (!circle.isNull())
            painter.drawPixmap(rect, circle, QRectF(circle.rect()));
    }
    // The ring, drawn inside the edge.
    const qreal ratio = agentMarkRatio(painter);
    const int side = int(std::lround(rect.width() * ratio));
    const QPixmap ring = agentMarkRing(side, look.ink(0.1), look.pt(0.5) * ratio);
    if (!ring.isNull() && std::abs(rect.width() - rect.height()) < 1e-6) {
        painter.drawPixmap(rect, ring, QRectF(ring.rect()));
    } else {
        const qreal half = look.pt(0.25);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(look.ink(0.1), look.pt(0.5)));
        painter.drawEllipse(rect.adjusted(half, half, -half, -half));
    }
    painter.restore();
}

// --- GroupMark -------------------------------------------------------------------------

QList<MarkMember> GroupMark::shown(const QList<MarkMember>& members)
{
    if (members.size() <= 4)
        return members;
    QList<MarkMember> shown = members.mid(0, 3);
    shown.append(MarkMember::more(int(members.size() - 3)));
    return shown;
}

void GroupMark::paint(QPainter& painter, const QRectF& rect, const QList<MarkMember>& members, const Look& look)
{
    const AgentPictureCache::PaintTarget target(painter);
    const QList<MarkMember> drawn = shown(members);
    if (drawn.isEmpty())
        return;
    const double s = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    agentMarkComposite(painter, square, QStringLiteral("G") + agentMarkMembersKey(drawn), look,
                       [&](QPainter& p, qreal ratio) {
                           const QList<GroupLayout::Slot> slots = GroupLayout::slots(int(drawn.size()), s);
                           for (qsizetype i = 0; i < drawn.size() && i < slots.size(); ++i) {
                               const QRectF r(slots[i].x, slots[i].y, slots[i].size, slots[i].size);
                               if (i > 0) {
                                   const double gap = s / 18;
                                   agentMarkClear(p, r.adjusted(-gap, -gap, gap, gap));
                               }
                               agentMarkMember(p, r, drawn[i], r.width() * 0.34, ratio, look);
                           }
                       });
}

// --- MarkRow ---------------------------------------------------------------------------

QList<MarkMember> MarkRow::shown(const QList<MarkMember>& members, bool counted)
{
    if (counted) {
        if (members.size() <= 4)
            return members;
        QList<MarkMember> shown = members.mid(0, 3);
        shown.append(MarkMember::more(int(members.size() - 3)));
        return shown;
    }
    return members.mid(0, std::min<qsizetype>(3, members.size()));
}

double MarkRow::width(qsizetype count, double unit)
{
    return count <= 0 ? 0 : unit + 0.625 * unit * double(count - 1);
}

namespace {

void markRowDraw(QPainter& painter, QPointF origin, const QList<MarkMember>& drawn, qreal unit, const Look& look)
{
    if (drawn.isEmpty() || unit <= 0)
        return;
    const QRectF frame(origin, QSizeF(MarkRow::width(drawn.size(), unit), unit));
    agentMarkComposite(painter, frame, QStringLiteral("R") + agentMarkMembersKey(drawn), look,
                       [&](QPainter& p, qreal ratio) {
                           const double step = unit * 10 / 16;
                           for (qsizetype i = 0; i < drawn.size(); ++i) {
                               const QRectF r(step * double(i), 0, unit, unit);
                               if (i > 0) {
                                   const double gap = unit / 8;
                                   agentMarkClear(p, r.adjusted(-gap, -gap, gap, gap));
                               }
                               agentMarkMember(p, r, drawn[i], unit * 14 / 36, ratio, look);
                           }
                       });
}

} // namespace

void MarkRow::paint(QPainter& painter, QPointF origin, const QList<MarkMember>& members, qreal unit, bool counted,
                    const Look& look)
{
    const AgentPictureCache::PaintTarget target(painter);
    markRowDraw(painter, origin, shown(members, counted), unit, look);
}

void MarkRow::paint(QPainter& painter, QPointF origin, const QList<std::optional<AgentPictureSource>>& members,
                    qreal unit, const Look& look)
{
    const AgentPictureCache::PaintTarget target(painter);
    QList<MarkMember> drawn;
    drawn.reserve(members.size());
    for (const std::optional<AgentPictureSource>& source : members) {
        QImage image = AgentPictureCache::image(source);
        drawn.append(image.isNull() ? MarkMember::blank() : MarkMember::picture(std::move(image), source->key()));
    }
    markRowDraw(painter, origin, drawn, unit, look);
}

// --- AgentMark -------------------------------------------------------------------------

bool AgentMark::hasOwnPicture(const Agent& agent)
{
    return agent.avatarDataURL && agent.avatarDataURL->startsWith(u"data:image");
}

AgentMark::Drawing AgentMark::drawing(const Agent& agent, const QList<Agent>& roster, double size, bool groupRow)
{
    Drawing result;
    result.frameWidth = size;
    result.frameHeight = size;
    QImage own = AgentPictureCache::avatarImage(agent);
    // A group's own picture that waits for its decode stands in for its
    // members already, as a disc, so the mark keeps its shape when it lands.
    if (!agent.isGroup || !own.isNull() || agentMarkOwnWaits(agent)) {
        result.kind = Drawing::Kind::picture;
        result.image = std::move(own);
        result.key = AgentPictureCache::avatarKey(agent).value_or(QString());
        return result;
    }
    result.members = agentMarkMembers(agent, roster);
    if (result.members.isEmpty()) {
        result.kind = Drawing::Kind::emptyGroup;
        return result;
    }
    if (agentMarkIsRow(result.members.size(), size, groupRow)) {
        result.kind = Drawing::Kind::row;
        result.frameWidth = agentMarkRowWidth(result.members.size(), size);
        return result;
    }
    result.kind = Drawing::Kind::cluster;
    return result;
}

QSizeF AgentMark::frame(const Agent& agent, const QList<Agent>& roster, double size, bool groupRow)
{
    if (!agent.isGroup
        || (hasOwnPicture(agent) && (!AgentPictureCache::avatarImage(agent).isNull() || agentMarkOwnWaits(agent))))
        return {size, size};
    qsizetype members = 0;
    for (const QString& id : agent.memberIds) {
        if (std::any_of(roster.cbegin(), roster.cend(), [&id](const Agent& candidate) { return candidate.id == id; }))
            ++members;
    }
    if (members > 0 && agentMarkIsRow(members, size, groupRow))
        return {agentMarkRowWidth(members, size), size};
    return {size, size};
}

void AgentMark::paint(QPainter& painter, const QRectF& rect, const Agent& agent, const QList<Agent>& roster,
                      const Look& look, bool groupRow)
{
    const AgentPictureCache::PaintTarget target(painter);
    const double points = rect.width() / look.scale;
    const Drawing made = drawing(agent, roster, points, groupRow);
    switch (made.kind) {
    case Drawing::Kind::picture:
        AgentPicture::paint(painter, rect, made.image, made.key, look);
        return;
    case Drawing::Kind::emptyGroup: {
        AgentPicture::paint(painter, rect, QImage(), QString(), look);
        const qreal glyph = rect.width() * 0.34;
        Icons::paint(painter, QRectF(rect.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                     u"person.2.fill", look.ink(0.5));
        return;
    }
    case Drawing::Kind::cluster:
        GroupMark::paint(painter, rect, made.members, look);
        return;
    case Drawing::Kind::row: {
        const qreal unit = rect.height();
        const qreal width = MarkRow::width(MarkRow::shown(made.members, true).size(), unit);
        MarkRow::paint(painter, QPointF(rect.center().x() - width / 2, rect.top()), made.members, unit, true, look);
        return;
    }
    }
}

bool AgentMark::paintSource(QPainter& painter, const QRectF& rect, const AgentPictureSource& source)
{
    const AgentPictureCache::PaintTarget target(painter);
    const QImage image = AgentPictureCache::image(source);
    if (image.isNull())
        return false;
    const int side = int(std::lround(rect.width() * agentMarkRatio(painter)));
    const QPixmap circle = AgentPictureCache::circle(source.key(), image, side);
    if (circle.isNull())
        return false;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect, circle, QRectF(circle.rect()));
    painter.restore();
    return true;
}

// --- AgentIdMark -----------------------------------------------------------------------

void AgentIdMark::paint(QPainter& painter, const QRectF& rect, const QString& id, const QList<Agent>& roster,
                        const Look& look)
{
    const AgentPictureCache::PaintTarget target(painter);
    for (const Agent& agent : roster) {
        if (agent.id == id) {
            AgentMark::paint(painter, rect, agent, roster, look);
            return;
        }
    }
    const std::optional<AgentFace> face = AgentFaces::defaultFace(id);
    const std::optional<AgentPictureSource> source =
        face ? std::optional<AgentPictureSource>(AgentPictureSource(*face)) : std::nullopt;
    AgentPicture::paint(painter, rect, AgentPictureCache::image(source), source ? source->key() : QString(), look);
}

} // namespace pelmar
