// The message row painted: avatar, name, quote, bubble and text, chin,
// pills, channel tag, pictures and link card.

#include "app/chat/BubbleRow.h"

#include "app/chat/private/BubbleRowWords.h"
#include "app/chat/private/Threads.h"
#include "app/kit/AgentMark.h"
#include "app/render/BubbleParts.h"
#include "app/render/MessageBlocks.h"
#include "app/render/MessageTextView.h"
#include "app/render/PictureStrip.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/Pictures.h"
#include "app/ui/EmojiImages.h"
#include "app/ui/Icons.h"
#include "app/ui/Shadows.h"
#include "core/store/AgentRoster.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pelmar {

namespace {

// A bubble's corner radii, each held to half the shorter side.
struct BubbleRadii {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;
};

BubbleRadii bubbleRadii(const QRectF& r, const BubbleRow::Corners& c, qreal scale)
{
    const qreal limit = std::min(r.width(), r.height()) / 2;
    return {std::min(c.topLeft * scale, limit), std::min(c.topRight * scale, limit),
            std::min(c.bottomRight * scale, limit), std::min(c.bottomLeft * scale, limit)};
}

// A rounded rectangle whose four corners each have their own radius.
QPainterPath bubbleRowPath(const QRectF& r, const BubbleRadii& radii)
{
    const qreal tl = radii.topLeft;
    const qreal tr = radii.topRight;
    const qreal br = radii.bottomRight;
    const qreal bl = radii.bottomLeft;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

// The hairline around a bubble, just outside its body.
QPainterPath bubbleRowEdge(const QRectF& body, const BubbleRadii& radii, const Look& look)
{
    QPainterPathStroker edge;
    edge.setWidth(look.pt(0.5));
    edge.setMiterLimit(10);
    const qreal out = look.pt(0.25);
    return edge.createStroke(bubbleRowPath(body.adjusted(-out, -out, out, out), radii));
}

BubbleRadii withoutCutCorners(BubbleRadii radii, bool top, bool bottom)
{
    if (top)
        radii.topLeft = radii.topRight = 0;
    if (bottom)
        radii.bottomLeft = radii.bottomRight = 0;
    return radii;
}

// Where an opaque bubble's drop can show: past its foot and around its
// lower corners. The rest of the drop lies under the bubble, and filling
// it there would cost as much again as the bubble itself.
QPainterPath bubbleFoot(const QRectF& body, const BubbleRadii& radii, bool opaque)
{
    const qreal top = std::max(radii.topLeft, radii.topRight);
    const qreal from = body.bottom() - std::max(radii.bottomLeft, radii.bottomRight) - 1;
    if (!opaque || from <= body.top() + top)
        return bubbleRowPath(body, radii);
    return bubbleRowPath(QRectF(body.left(), from, body.width(), body.bottom() - from),
                         withoutCutCorners(radii, true, false));
}

// The part of a bubble that can be painted, when the bubble reaches well
// past it: the rasterizer works through every line of a shape however
// little of it the clip lets through, so a long answer under a thin band
// would be filled whole on each frame of a glide. The straight sides are
// cut a few pixels outside what shows, where the new edges can't be seen,
// and the corners on a cut side go. Nothing when the bubble is shown
// whole or the cut would reach into a corner.
std::optional<QRectF> bubbleCut(const QRectF& body, const BubbleRadii& radii, const QRectF& shown)
{
    if (shown.isNull())
        return std::nullopt;
    // Past the shadow's drop and the hairline's half width, at any scale.
    constexpr qreal outside = 8;
    const qreal top = std::max(radii.topLeft, radii.topRight);
    const qreal bottom = std::max(radii.bottomLeft, radii.bottomRight);
    QRectF cut = body;
    const qreal from = shown.top() - outside;
    const qreal to = shown.bottom() + outside;
    if (from > body.top() + top && from < body.bottom() - bottom)
        cut.setTop(from);
    if (to < body.bottom() - bottom && to > body.top() + top)
        cut.setBottom(to);
    if (cut == body || cut.height() <= 0)
        return std::nullopt;
    return cut;
}

} // namespace

void BubbleLayout::paint(QPainter& painter, const Look& look) const
{
    paintChoosing(painter, look, RowPaint{});
}

void BubbleLayout::paintChoosing(QPainter& painter, const Look& look, const RowPaint& state) const
{
    // The selection's span in this row's text, when one is being made.
    std::optional<WordSpan> span;
    const QPointF textOrigin = state.origin + m_text.topLeft();
    if (state.selection) {
        if (const std::optional<WordSpan> whole = state.selection->span())
            span = WordSpan{whole->start - textOrigin, whole->end - textOrigin};
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor quiet = look.ink(0.6);

    if (!m_avatarRect.isNull()) {
        if (m_avatar && m_host)
            AgentMark::paint(painter, m_avatarRect, *m_avatar, m_host->roster.agents(), look);
    }
    if (!m_name.isNull()) {
        painter.setFont(look.font(12));
        painter.setPen(quiet);
        painter.drawText(m_name.adjusted(look.pt(6), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(painter.font()).elidedText(m_nameText, Qt::ElideRight, m_name.width()));
    }
    if (!m_quote.isNull())
        ReplyQuote::paint(painter, m_quote, m_bubbleValue.quote.value_or(QString()), look);

    // An attached chin continues the bubble downwards (its own square top
    // meets the bubble's square bottom).
    if (m_shape) {
        const BubbleRadii radii = bubbleRadii(m_bubble, m_corners, look.scale);
        const qreal out = look.pt(0.25);
        const BubbleRadii edgeRadii = bubbleRadii(m_bubble.adjusted(-out, -out, out, out), m_corners, look.scale);
        if (const std::optional<QRectF> cut = bubbleCut(m_bubble, radii, paintableRect(painter))) {
            const bool top = cut->top() > m_bubble.top();
            const bool bottom = cut->bottom() < m_bubble.bottom();
            const BubbleRadii kept = withoutCutCorners(radii, top, bottom);
            const QPainterPath shape = bubbleRowPath(*cut, kept);
            if (!bottom)
                Shadows::paintDrop(painter, bubbleFoot(*cut, kept, m_fill.alpha() == 255), QPointF(0, look.pt(1)),
                                   m_shadow);
            else if (m_fill.alpha() < 255)
                Shadows::paintDrop(painter, shape, QPointF(0, look.pt(1)), m_shadow);
            painter.fillPath(shape, m_fill);
            if (m_hairline.alpha() > 0)
                painter.fillPath(bubbleRowEdge(*cut, withoutCutCorners(edgeRadii, top, bottom), look), m_hairline);
        } else {
            if (!m_outline) {
                Outline outline{bubbleRowPath(m_bubble, radii), {}, {}};
                if (m_hairline.alpha() > 0)
                    outline.edge = bubbleRowEdge(m_bubble, edgeRadii, look);
                if (m_shadow.alpha() > 0)
                    outline.foot = bubbleFoot(m_bubble, radii, m_fill.alpha() == 255);
                m_outline = std::move(outline);
            }
            Shadows::paintDrop(painter, m_outline->foot, QPointF(0, look.pt(1)), m_shadow);
            painter.fillPath(m_outline->shape, m_fill);
            if (m_hairline.alpha() > 0)
                painter.fillPath(m_outline->edge, m_hairline);
        }
    }
    if (m_bigEmoji) {
        painter.setFont(look.font(32));
        painter.setPen(m_ink);
        painter.drawText(m_text, Qt::AlignLeft | Qt::AlignVCenter, bubbleRowTrimmed(m_bubbleValue));
    } else if (m_ownText) {
        painter.save();
        painter.setClipRect(m_text.adjusted(-look.pt(2), 0, look.pt(2), 0));
        if (span) {
            const MessageTextView::Choice choice = m_ownText->choose(*span);
            m_ownText->paint(painter, m_text.topLeft(), choice.highlights, Look::highlight(qRound(0.32 * 255)));
            // The user's line breaks were laid out as line separators.
            QString chosen = choice.text;
            chosen.replace(QChar::LineSeparator, u'\n');
            state.selection->chosen().record(state.row, textOrigin, chosen);
        } else {
            m_ownText->paint(painter, m_text.topLeft());
        }
        painter.restore();
        if (m_folds) {
            painter.setFont(look.font(13));
            painter.setPen(look.yoursText);
            const QString words = m_open ? bubbleRowTr("Show less") : bubbleRowTr("Show more");
            const QRectF label = m_toggle.adjusted(look.pt(6), 0, -look.pt(6), 0);
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, words);
            const qreal textWidth = QFontMetricsF(painter.font()).horizontalAdvance(words);
            const qreal chevron = look.pt(10);
            Icons::paint(painter,
                         QRectF(label.left() + textWidth + look.pt(4) + look.pt(3), label.center().y() - chevron / 2,
                                chevron, chevron),
                         m_open ? u"chevron.up" : u"chevron.down", look.yoursText);
        }
    } else if (m_callRecord) {
        CallRecordView::paint(painter, m_text, *m_callRecord, m_callOpen,
                              m_host ? CallRecordView::turn(m_host->turns, m_bubbleValue.id, m_callOpen)
                                     : qreal(m_callOpen ? 1 : 0),
                              m_ink, look);
    } else if (m_blocks) {
        if (span) {
            MessageBlocks::PaintState paintState;
            paintState.span = span;
            paintState.chosen = &state.selection->chosen();
            paintState.row = state.row;
            paintState.origin = textOrigin;
            m_blocks->paint(painter, m_text.topLeft(), paintState);
        } else {
            m_blocks->paint(painter, m_text.topLeft());
        }
    }

    // The chin: hung under the bubble, or a capsule of its own.
    if (!m_chin.isNull()) {
        const QRectF box = m_chinAttached ? m_chin : m_chin.adjusted(0, -look.pt(4), 0, 0);
        MessageActions::ThreadChin::paint(painter, box, look, m_chinCount, m_chinAttached, m_chinHovered);
    }

    // Pills: a 2 pt ring of the ground, then the fill.
    if (!m_pillRects.isEmpty()) {
        const QColor ring = look.ground();
        const QColor plain = look.pillPlain();
        const QColor own = Look::withAlpha(look.toggleTint(), look.dark ? 0.32 : 0.16);
        const QColor emojiInk = look.ink();
        const QFont emojiFont = EmojiImages::colourFace(look.font(14));
        const QFont countFont = look.font(12);
        for (qsizetype i = 0; i < m_pillRects.size(); ++i) {
            const QRectF& rect = m_pillRects[i];
            const qreal r = rect.height() / 2;
            QPainterPath ringPath;
            ringPath.addRoundedRect(rect.adjusted(-look.pt(2), -look.pt(2), look.pt(2), look.pt(2)), r + look.pt(2),
                                    r + look.pt(2));
            painter.fillPath(ringPath, ring);
            QPainterPath capsule;
            capsule.addRoundedRect(rect, r, r);
            painter.fillPath(capsule, m_mineReactions.contains(m_pills[i].emoji) ? own : plain);
            const qreal emojiWidth = m_pillEmojiWidths.value(i);
            EmojiImages::paint(painter, QRectF(rect.left() + look.pt(7), rect.top(), emojiWidth + 1, rect.height()),
                               EmojiImages::forColourFace(m_pills[i].emoji), emojiFont, emojiInk);
            if (m_pills[i].count >= 2) {
                painter.setFont(countFont);
                painter.setPen(Look::withAlpha(emojiInk, 0.6));
                painter.drawText(QRectF(rect.left() + look.pt(7) + emojiWidth + look.pt(3), rect.top(),
                                        rect.width(), rect.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_pills[i].count));
            }
        }
    }

    if (m_tagValue && !m_tag.isNull())
        ChannelTagView::paint(painter, m_tag.topLeft(), *m_tagValue, m_ink, look);

    // Pictures: the grey place until each one is loaded and decoded at the
    // size shown (off this thread).
    if (!m_pictures.isEmpty()) {
        Pictures* pictures = m_host ? &m_host->pictures : nullptr;
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        for (qsizetype i = 0; i < m_pictures.size(); ++i) {
            const QRectF& rect = m_pictures[i];
            std::optional<QImage> picture;
            if (pictures && i < m_pictureKeys.size())
                picture = pictures->picture(m_pictureKeys[i], (rect.size() * ratio).toSize());
            const bool film = i < m_bubbleValue.images.size() && PictureStrip::isVideo(m_bubbleValue.images[i].url);
            ChatPicture::paint(painter, rect, picture, look, film);
        }
    }
    if (!m_link.isNull() && m_bubbleValue.loneLink) {
        const std::optional<LinkCardView::Preview> preview =
            LinkCardView::Previews::shared().preview(*m_bubbleValue.loneLink);
        if (preview)
            LinkCardView::paint(painter, m_link, *m_bubbleValue.loneLink, preview->title, preview->icon, look,
                                preview->picture);
        else
            LinkCardView::paint(painter, m_link, *m_bubbleValue.loneLink, std::nullopt, std::nullopt, look);
    }
    painter.restore();
}

} // namespace pelmar
