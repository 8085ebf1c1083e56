/*
 * Draws agent pictures as circular marks: one alone, a cluster of group members, or an overlapping
 * row. Each drawing path turns its square into a side in device pixels and asks one shared cache
 * for a pixmap of that side, decoding on a miss. Where that yields nothing, an agent falls back to
 * initials and a row entry to a grey disc. Cached pixmaps already hold the round clip and the
 * backdrop, so painting one only copies it. The cache has no lock and holds QPixmaps, so this code
 * belongs on the GUI thread.
 */
#include "app/avatar/AgentMark.h"

#include "app/ui/Look.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentPictureSource.h"
#include "core/agents/GroupLayout.h"
#include "core/account/AccountInitials.h"

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pelmar::AgentMark {

namespace {

QCache<QString, QPixmap>& agentMarkCache()
{
    // Entries go in at the default cost of 1, so the limit is 400 pixmaps whatever their size.
    // Beyond it QCache deletes the least recently used, so a pointer from it must not be kept
    // across a later insert.
    static QCache<QString, QPixmap> cache(400);
    return cache;
}

// The picture's bytes: a stock face's file, or an own data URL's payload.
QByteArray agentMarkBytes(const AgentPictureSource& source)
{
    if (const AgentFace* face = source.face())
        return face->imageData().value_or(QByteArray());
    if (const AgentPictureSource::Own* own = source.own()) {
        // Split at the first comma: "data:image/png;base64,AAAA" gives the head
        // "data:image/png;base64" and the payload "AAAA".
        const qsizetype comma = own->dataURL.indexOf(u',');
        if (comma < 0)
            return {};
        const QStringView head = QStringView(own->dataURL).left(comma);
        const QByteArray payload = own->dataURL.mid(comma + 1).toLatin1();
        return head.endsWith(u";base64") ? QByteArray::fromBase64(payload) : QByteArray::fromPercentEncoding(payload);
    }
    return {};
}

// The source decoded straight to the side it is drawn at, on its backdrop.
const QPixmap* agentMarkPicture(const AgentPictureSource& source, int side)
{
    // The side is part of the key: one picture at 32 and at 64 pixels takes two entries.
    const QString key = source.key() + u'@' + QString::number(side);
    QCache<QString, QPixmap>& cache = agentMarkCache();
    if (QPixmap* hit = cache.object(key))
        return hit;
    QByteArray bytes = agentMarkBytes(source);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (size.isValid()) {
        // Expanding fits the shorter side: a 400 × 200 picture at side 64 is decoded to 128 × 64.
        // Formats that can't tell their size beforehand are read in full and scaled below.
        size.scale(side, side, Qt::KeepAspectRatioByExpanding);
        reader.setScaledSize(size);
    }
    const QImage image = reader.read();
    // Failures are not cached, so an unreadable picture is tried again at the next call.
    if (image.isNull())
        return nullptr;
    auto* pixmap = new QPixmap(side, side);
    pixmap->fill(Qt::transparent);
    QPainter p(pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    p.setClipPath(circle);
    // A face's own backdrop, else a light one: line drawings on a clear
    // ground must read in both schemes.
    QColor backdrop(233, 233, 236);
    if (const AgentFace* face = source.face(); face && face->backdrop)
        backdrop = QColor::fromRgbF(float(face->backdrop->r), float(face->backdrop->g), float(face->backdrop->b));
    p.fillRect(QRect(0, 0, side, side), backdrop);
    const QImage scaled = image.size() == QSize(side, side)
        ? image
        : image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Centres the overhang: 128 × 64 at side 64 starts at x = (64 - 128) / 2 = -32, and the clip
    // cuts both ends.
    p.drawImage(QPointF((side - scaled.width()) / 2.0, (side - scaled.height()) / 2.0), scaled);
    p.end();
    // The cache now owns the pixmap. Its cost of 1 is within the limit, so the insert does not
    // delete it and the pointer can still be returned.
    cache.insert(key, pixmap);
    return pixmap;
}

// Initials on a grey disc: what stands when no picture can be read.
void agentMarkInitials(QPainter& painter, const QRectF& rect, const Agent& agent, const Look& look)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.ink(0.12));
    painter.drawEllipse(rect);
    painter.setPen(look.ink(0.7));
    painter.setFont(look.font(rect.height() / look.scale * 0.36, QFont::Medium));
    painter.drawText(rect, Qt::AlignCenter, AccountInitials::initials(agent.name));
}

void agentMarkSingle(QPainter& painter, const QRectF& rect, const Agent& agent, const Look& look)
{
    // A rect 32 wide on a device of ratio 2 asks for 64 pixels, so the mark stays sharp when drawn
    // back into the logical rect.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = qRound(rect.width() * ratio);
    const std::optional<AgentPictureSource> source = pictureSource(agent);
    const QPixmap* picture = source && side > 0 ? agentMarkPicture(*source, side) : nullptr;
    if (!picture) {
        agentMarkInitials(painter, rect, agent, look);
        return;
    }
    painter.drawPixmap(rect, *picture, QRectF(0, 0, picture->width(), picture->height()));
}

} // namespace

bool hasOwnPicture(const Agent& agent)
{
    return agent.avatarDataURL && agent.avatarDataURL->startsWith(u"data:image");
}

void paint(QPainter& painter, const QRectF& rect, const Agent& agent, const QList<Agent>& roster, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!agent.isGroup || hasOwnPicture(agent)) {
        agentMarkSingle(painter, rect, agent, look);
        painter.restore();
        return;
    }
    QList<const Agent*> members;
    // Members keep the order of memberIds, and ids missing from the roster are skipped without
    // using up one of the four places. The pointers refer into `roster`, which outlives this call.
    for (const QString& id : agent.memberIds) {
        for (const Agent& candidate : roster) {
            if (candidate.id == id) {
                members.append(&candidate);
                break;
            }
        }
        if (members.size() == 4)
            break;
    }
    if (members.isEmpty()) {
        agentMarkInitials(painter, rect, agent, look);
        painter.restore();
        return;
    }
    const QList<GroupLayout::Slot> slots = GroupLayout::slots(int(members.size()), rect.width());
    for (qsizetype i = 0; i < slots.size() && i < members.size(); ++i) {
        const GroupLayout::Slot& slot = slots[i];
        // Slot positions are relative to the mark, hence the added corner of `rect`.
        agentMarkSingle(painter, QRectF(rect.left() + slot.x, rect.top() + slot.y, slot.size, slot.size), *members[i],
                        look);
    }
    painter.restore();
}

bool paintSource(QPainter& painter, const QRectF& rect, const AgentPictureSource& source)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = qRound(rect.width() * ratio);
    const QPixmap* picture = side > 0 ? agentMarkPicture(source, side) : nullptr;
    if (!picture)
        return false;
    painter.drawPixmap(rect, *picture, QRectF(0, 0, picture->width(), picture->height()));
    return true;
}

} // namespace pelmar::AgentMark

namespace pelmar::MarkRow {

double width(qsizetype count, double unit)
{
    // Three members of unit 16 take 16 + 0.625 * 16 * 2 = 36.
    return count <= 0 ? 0 : unit + 0.625 * unit * double(count - 1);
}

void paint(QPainter& painter, QPointF origin, const QList<std::optional<AgentPictureSource>>& members, qreal unit,
           const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A sixteenth of the unit, at least 1: unit 32 gives 2, unit 10 gives 1.
    const qreal ring = std::max<qreal>(1, unit / 16);
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QRectF rect(origin.x() + 0.625 * unit * qreal(i), origin.y(), unit, unit);
        // A ring of the ground parts each picture from the one under it.
        if (i > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.ground());
            painter.drawEllipse(rect.adjusted(-ring, -ring, ring, ring));
        }
        // A blank member and a picture that can't be read end in the same disc.
        if (!members[i] || !AgentMark::paintSource(painter, rect, *members[i])) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.ink(0.12));
            painter.drawEllipse(rect);
        }
    }
    painter.restore();
}

} // namespace pelmar::MarkRow
