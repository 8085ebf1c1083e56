// The message row laid out: where its name, quote, bubble, pills, chin,
// pictures and link card stand, and what each place does when clicked.

#include "app/chat/BubbleRow.h"

#include "app/chat/private/BubbleRowWords.h"
#include "app/chat/private/Threads.h"
#include "app/render/BubbleParts.h"
#include "app/render/MessageBlocks.h"
#include "app/render/MessageLine.h"
#include "app/render/MessageTextView.h"
#include "app/render/PictureStrip.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/ChatControl.h"
#include "app/state/Pictures.h"
#include "app/state/ViewHooks.h"
#include "app/state/Viewers.h"
#include "app/ui/EmojiImages.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/agents/Markdown.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace pelmar {

// --- Layout -----------------------------------------------------------------

BubbleLayout::BubbleLayout(const RowInput& input, const Bubble& bubble)
    : m_bubbleValue(bubble), m_agentId(input.agentId), m_host(input.host),
      m_control(input.host ? &input.host->control : nullptr), m_mine(bubble.fromPerson),
      m_inThread(input.threadRoot.has_value())
{
    const Look& look = input.look;
    m_scale = look.scale;
    // Only agents' rows in a group keep a strip of 30 pt free on the left for the avatar. The
    // parts below are placed from x = 0 and moved past the strip near the end, except the name,
    // which counts m_columnX from the start.
    const bool avatarLayout = !bubble.fromPerson && input.isGroup;
    const qreal column = look.pt(BubbleRow::columnWidth(input.widthPt, avatarLayout));
    m_columnX = avatarLayout ? look.pt(30) : 0;
    m_columnWidth = column;
    const AgentRoster* roster = m_host ? &m_host->roster : nullptr;

    using Act = std::function<RowClick(const RowPointer&)>;
    // The actions are made beside the parts they belong to but turned into spots only at the end:
    // a RowSpot holds a copy of its rectangle, and a copy taken before the trailing alignment and
    // the avatar shift would stay at the old place.
    Act nameAct;
    Act quoteAct;
    QList<Act> pillActs;
    qreal stackBox = 0;

    // y is the lower edge of what has been placed so far. Each part starts from it and moves it
    // down, so the order of the blocks below is the order on screen, and the last value becomes
    // the row's height.
    qreal y = 0;
    // A row that shows a name skips this gap, because the name brings its own 12 pt above it.
    if (input.run.startsGroup && !(avatarLayout && bubble.showsName && bubble.author))
        y += look.pt(12);

    // The author's name (group chats, agents' messages).
    if (avatarLayout && bubble.showsName && bubble.author) {
        m_nameText = bubble.author->name;
        m_authorId = bubble.author->id;
        const QFontMetricsF metrics(look.font(12));
        // A long name is held to the column's width. At scale 1 with y = 0, the name stands from
        // 12 to 28 and the next part starts at 32.
        const qreal w = std::min(metrics.horizontalAdvance(m_nameText) + look.pt(12), column);
        m_name = QRectF(m_columnX + look.pt(6), y + look.pt(12), w, look.pt(16));
        y = m_name.bottom() + look.pt(4);
        const QString author = bubble.author->id;
        nameAct = [author](const RowPointer& at) {
            at.host.opens.chat(author);
            return RowClick::handled;
        };
    }
    if (avatarLayout && bubble.showsAvatar && bubble.author && roster) {
        // The agent is copied, so the avatar does not depend on the roster's entry staying in
        // place, and unchangedAbove can compare two layouts' agents by value.
        if (const Agent* agent = roster->agent(bubble.author->id))
            m_avatar = std::make_shared<const Agent>(*agent);
    }

    // The replied message's quote.
    if (BubbleRow::showsQuote(bubble, input.threadRoot)) {
        m_quoteLabel = BubbleRow::quoteLabel(bubble, input.visibleIds);
        const QSizeF quote = ReplyQuote::size(*bubble.quote, look, column);
        m_quote = QRectF(0, y, quote.width(), quote.height());
        y = m_quote.bottom() + look.pt(4);
        const QString replyTo = *bubble.replyTo;
        const QString chatId = input.agentId;
        // Whether the replied message is in view is settled when the row is laid out, not when the
        // quote is clicked. The action keeps only copies of ids and this flag.
        const bool listed = input.visibleIds.contains(replyTo);
        quoteAct = [replyTo, chatId, listed](const RowPointer& at) {
            ChatBook& s = at.host.chats;
            if (listed) {
                at.host.control.jumpTo(replyTo);
                return RowClick::handled;
            }
            if (const std::optional<QString> root = s.threadRoot(replyTo, chatId)) {
                // The jump is noted before the thread opens, so that it is already waiting when
                // the thread is shown. When no thread root is found, the click does nothing but
                // still counts as handled.
                at.host.control.setJumpAfterThread(replyTo);
                s.openThread(*root, chatId);
            }
            return RowClick::handled;
        };
    }

    // The message.
    const QString trimmed = bubbleRowTrimmed(bubble);
    // A message of pictures alone gets no bubble: m_bubble and m_text stay null, and the parts
    // below test for that.
    const bool onlyPictures = trimmed.isEmpty() && !bubble.images.isEmpty();
    // The chin joins the bubble only when there is a bubble and no reactions, since the pills
    // would lie over the edge where the two meet. Otherwise it is placed on its own further down.
    // The corners depend on this choice, so it has to be made first.
    m_chinAttached = input.threadCount.has_value() && bubble.reactions.isEmpty() && !onlyPictures;
    m_corners = BubbleRow::corners(bubble, input.run, input.isGroup, input.seamsBelow, m_chinAttached);
    m_ink = bubble.fromPerson ? look.yoursText : look.cardInk();
    if (!onlyPictures) {
        if (BubbleRow::isBigEmoji(bubble)) {
            // A big emoji has no bubble drawn around it: m_shape stays false, which also keeps the
            // channel's tag away, and m_bubble is merely the text's own box, for placing the parts
            // below.
            m_bigEmoji = true;
            const QFontMetricsF metrics(look.font(32));
            m_text = QRectF(0, y, std::ceil(metrics.horizontalAdvance(trimmed)), look.pt(38));
            m_bubble = m_text;
        } else if (bubble.fromPerson) {
            m_shape = true;
            // layOwnText and layAgentText both place their parts as if the bubble's top were at 0.
            // The text and the toggle are then translated, not moved to y, because they keep their
            // offset inside the bubble.
            layOwnText(input, column);
            m_bubble.moveTop(y);
            m_text.translate(0, y);
            m_toggle.translate(0, y);
        } else {
            m_shape = true;
            layAgentText(input, column);
            m_bubble.moveTop(y);
            m_text.translate(0, y);
        }
        if (bubble.channel && m_shape) {
            // The channel's tag under the text, inside the bubble.
            m_tagValue = *bubble.channel;
            const QSizeF tag = ChannelTagView::size(*bubble.channel, look);
            // The padding is read back from the rectangles, since the person's text and an agent's
            // use different values. The tag goes below whichever reaches lower, the text or the
            // toggle, and the bubble grows to hold it, though never wider than the column.
            const qreal padX = m_text.left() - m_bubble.left();
            const qreal top = m_toggle.isNull() ? m_text.bottom() : std::max(m_text.bottom(), m_toggle.bottom());
            m_tag = QRectF(m_text.left(), top, tag.width(), tag.height());
            m_bubble.setHeight(m_bubble.height() + tag.height());
            m_bubble.setWidth(std::min<qreal>(column, std::max(m_bubble.width(), tag.width() + 2 * padX)));
        }
        y = m_bubble.bottom();
        if (m_chinAttached) {
            // Only the height of the natural size is used here; an attached chin is as wide as its
            // bubble.
            const QSizeF chin = MessageActions::ThreadChin::naturalSize(look, *input.threadCount, true);
            m_chin = QRectF(0, y, m_bubble.width(), chin.height());
            y = m_chin.bottom();
        }
    }

    // Reactions over the bubble's lower edge, 10 in from its trailing side.
    const qreal stackWidth = std::max(m_bubble.width(), m_chin.width());
    if (!bubble.reactions.isEmpty()) {
        m_pills = ReactionPills::pills(bubble.reactions);
        m_mineReactions = QSet<QString>(bubble.myReactions.cbegin(), bubble.myReactions.cend());
        const QFontMetricsF emojiMetrics(EmojiImages::colourFace(look.font(14)));
        const QFontMetricsF countMetrics(look.font(12));
        qreal rowWidth = 0;
        QList<qreal> widths;
        // A count is written from 2 up, so a single reaction's pill holds just its emoji: with one
        // 18 wide at scale 1, the pill is 7 + 8 + 18 = 33. Widths are rounded up one by one and
        // summed rounded, so the row's width matches the pills as placed.
        for (const ReactionPills::Pill& pill : m_pills) {
            m_pillEmojiWidths.append(emojiMetrics.horizontalAdvance(EmojiImages::forColourFace(pill.emoji)));
            qreal w = look.pt(7 + 8) + m_pillEmojiWidths.back();
            if (pill.count >= 2)
                w += look.pt(3) + countMetrics.horizontalAdvance(QString::number(pill.count));
            widths.append(std::ceil(w));
            rowWidth += std::ceil(w);
        }
        // There is one gap fewer than there are pills: three pills of 33 make 99 + 8 = 107.
        rowWidth += look.pt(4) * (m_pills.size() - 1);
        // The pills overlap the bubble's edge by 6 pt. With no bubble to lie over, they start at y
        // itself.
        const qreal top = m_bubble.isEmpty() ? y : y - look.pt(6);
        // The stack aligns trailing: pills end 10 in from the bubble's
        // trailing edge (it may grow past its leading edge).
        stackBox = std::max(stackWidth, rowWidth + look.pt(10));
        // At scale 1 with a row of 107: under a bubble 200 wide the box is 200, x is 83 and the
        // pills end at 190. Under a bubble 60 wide the box grows to 117, x is 0 and the pills end
        // at 107, past the bubble until a row of the person's own is aligned below.
        qreal x = stackBox - look.pt(10) - rowWidth;
        for (qsizetype i = 0; i < m_pills.size(); ++i) {
            const QRectF rect(x, top, widths[i], look.pt(22));
            m_pillRects.append(rect);
            const QString emoji = m_pills[i].emoji;
            const QString entryId = bubble.id;
            const QString agentId = input.agentId;
            pillActs.append([emoji, entryId, agentId](const RowPointer& at) {
                // Not awaited: the store changes the bubble at once and takes
                // it back on failure; the row redraws from the store.
                runDetached(at.host.chats.reactToMessage(agentId, entryId, emoji));
                return RowClick::handled;
            });
            x += widths[i] + look.pt(4);
        }
        y = top + look.pt(22);
    }

    // A detached chin under the pills (its box holds the 4 pt above it).
    if (input.threadCount && !m_chinAttached) {
        // The chin is drawn in the part that fill returns, but y moves on by the whole box.
        const QSizeF chin = MessageActions::ThreadChin::naturalSize(look, *input.threadCount, false);
        m_chin = MessageActions::ThreadChin::fill(look, QRectF(0, y, chin.width(), chin.height()), false);
        y += chin.height();
    }
    m_chinCount = input.threadCount.value_or(0);

    // The pictures: alone when the message has no text, else a row.
    if (!bubble.images.isEmpty()) {
        m_picturesAlone = trimmed.isEmpty();
        if (!m_picturesAlone)
            y += look.pt(8);
        // The limit and the strip's slots are in points; each slot is scaled only when it is
        // turned into a rectangle of the row.
        const double limit = BubbleRow::pictureLimit(input.widthPt, avatarLayout);
        qreal bottom = y;
        for (const QRectF& slot : PictureStrip::layout(bubble.images, limit, m_picturesAlone)) {
            const QRectF rect(look.pt(slot.left()), y + look.pt(slot.top()), look.pt(slot.width()), look.pt(slot.height()));
            m_pictures.append(rect);
            bottom = std::max(bottom, rect.bottom());
        }
        y = bottom;
        if (m_host) {
            Pictures& pictures = m_host->pictures;
            QSet<QString> urls;
            for (const ChatImage& image : bubble.images) {
                // The keys are appended in the order of the images, so one index serves
                // m_pictures, m_pictureKeys and the bubble's images alike. Without a host there
                // are no keys, and pictureMenu then returns nothing.
                pictures.request(image.url, input.agentId);
                m_pictureKeys.append(Pictures::keyOf(image.url, input.agentId));
                urls.insert(m_pictureKeys.back());
            }
            // A picture that arrives lays the row out again (its place is
            // kept; only what it shows changes).
            if (m_host->owner) {
                // The handler captures the host, the row's id and the keys, not this layout,
                // because the relayout it asks for may replace the layout. The set holds keys made
                // with the agent's id, and what Pictures::changed sends is matched against those.
                RowHost* host = m_host;
                const QString rowId = input.row.id();
                m_picturesWatch = QObject::connect(&pictures, &Pictures::changed, m_host->owner,
                                                   [host, rowId, urls](const QString& url) {
                                                       if (urls.contains(url) && host->relayoutRow)
                                                           host->relayoutRow(rowId);
                                                   });
            }
        }
    }

    // A message that is one web address: its preview card under it.
    if (bubble.loneLink && !m_callRecord) {
        // m_callRecord was settled by layAgentText above, so a call's record never gets a link
        // card.
        y += look.pt(6);
        m_link = QRectF(0, y, look.pt(BubbleRow::linkWidth(input.widthPt, avatarLayout)), look.pt(LinkCardView::height));
        y = m_link.bottom();
        // The page's preview arriving paints the card again.
        if (m_host && m_host->owner) {
            RowHost* host = m_host;
            const QString rowId = input.row.id();
            // The address is kept in its fully encoded form and compared as text, so previews
            // arriving for other pages leave this row alone.
            const QString address = bubble.loneLink->toString(QUrl::FullyEncoded);
            m_linkWatch = QObject::connect(&LinkCardView::Previews::shared(), &LinkCardView::Previews::changed,
                                           m_host->owner, [host, rowId, address](const QString& changed) {
                                               if (changed == address && host->relayoutRow)
                                                   host->relayoutRow(rowId);
                                           });
        }
    }

    // The column's content width, then the user's row aligned trailing.
    qreal contentRight = std::max({m_bubble.right(), m_chin.right(), m_quote.right(), m_link.right()});
    for (const QRectF& rect : std::as_const(m_pillRects))
        contentRight = std::max(contentRight, rect.right());
    for (const QRectF& rect : std::as_const(m_pictures))
        contentRight = std::max(contentRight, rect.right());
    // The name is left out of this width: it stands in agents' rows only, and those are not
    // aligned trailing. The max with 0 covers a row in which nothing was placed.
    const qreal inner = std::max<qreal>(contentRight, 0);
    if (m_mine) {
        // Everything hugs the trailing edge of the column's content.
        auto align = [inner](QRectF& rect, qreal ownWidth) {
            if (!rect.isNull())
                rect.moveLeft(rect.left() + inner - ownWidth);
        };
        // The text, the toggle and the tag move by the bubble's width and not their own, so they
        // keep their places inside it. With inner 200 and a bubble 120 wide, all of them move
        // right by 80, and a text at 15 ends up at 95.
        const qreal bubbleWidth = m_bubble.width();
        // The pills move by their box, which includes the 10 pt they keep from the trailing side.
        // In the narrow case above, inner is 107 and the box 117: the bubble of 60 ends at 107 and
        // the pills run from -10 to 97.
        for (QRectF& rect : m_pillRects)
            rect.translate(inner - stackBox, 0);
        align(m_text, bubbleWidth);
        align(m_toggle, bubbleWidth);
        align(m_bubble, bubbleWidth);
        align(m_chin, m_chin.width());
        align(m_quote, m_quote.width());
        align(m_tag, bubbleWidth);
        align(m_link, m_link.width());
        // The pictures move as one group by their rightmost edge, which keeps the strip's own
        // arrangement.
        qreal pictures = 0;
        for (const QRectF& rect : std::as_const(m_pictures))
            pictures = std::max(pictures, rect.right());
        for (QRectF& rect : m_pictures)
            rect.translate(inner - pictures, 0);
    }
    // Move everything of the column right of the avatar.
    if (m_columnX > 0) {
        // The name is missing from this list because m_columnX is already in it; moving it here
        // would count the strip twice.
        for (QRectF* rect : {&m_quote, &m_bubble, &m_text, &m_toggle, &m_chin, &m_tag, &m_link})
            if (!rect->isNull())
                rect->translate(m_columnX, 0);
        for (QRectF& rect : m_pillRects)
            rect.translate(m_columnX, 0);
        for (QRectF& rect : m_pictures)
            rect.translate(m_columnX, 0);
    }
    // The clickable places, now that everything stands.
    if (nameAct)
        m_spots.append(RowSpot{m_name, bubbleRowTr("Open %1's chat").arg(m_nameText), nameAct});
    if (quoteAct)
        m_spots.append(RowSpot{m_quote, m_quoteLabel, quoteAct});
    for (qsizetype i = 0; i < m_pillRects.size() && i < pillActs.size(); ++i)
        m_spots.append(RowSpot{m_pillRects[i],
                               ReactionPills::label(m_pills[i].emoji, m_mineReactions.contains(m_pills[i].emoji)),
                               pillActs[i]});
    // Each action holds the message's whole list of pictures and its own index, so the viewer is
    // given all of them and told which one was clicked.
    for (qsizetype i = 0; i < m_pictures.size() && i < bubble.images.size(); ++i) {
        const QList<ChatImage> images = bubble.images;
        const QString agentId = input.agentId;
        m_spots.append(RowSpot{m_pictures[i], PictureStrip::buttonLabel(images[i].url),
                               [images, agentId, i](const RowPointer& at) {
                                   PictureStrip::open(at.host.viewers, images, agentId, i);
                                   return RowClick::handled;
                               },
                               true, PictureStrip::buttonLabel(images[i].url)});
    }
    if (!m_link.isNull()) {
        const QUrl link = *bubble.loneLink;
        m_spots.append(RowSpot{m_link, link.toString(QUrl::FullyEncoded), [link](const RowPointer& at) {
                                   at.host.opens.link(link);
                                   return RowClick::handled;
                               }});
    }
    // The tag answers a click with ignored; its spot is there to carry the tag's text.
    if (!m_tag.isNull())
        m_spots.append(RowSpot{m_tag, m_tagValue->text(), [](const RowPointer&) { return RowClick::ignored; }, false});
    // Only a record with a recap has something to unfold, so only then does its header become a
    // spot.
    if (m_callRecord && m_callRecord->recap) {
        const QString rowId = bubble.id;
        m_spots.append(RowSpot{CallRecordView::headerRect(m_text, look),
                               QString(),
                               [rowId](const RowPointer& at) {
                                   // The new state is read before the set is changed and then
                                   // passed on to the turn. The row must be laid out again because
                                   // layAgentText sizes the record from this same set.
                                   const bool open = !at.host.unfolded.contains(rowId);
                                   if (open)
                                       at.host.unfolded.insert(rowId);
                                   else
                                       at.host.unfolded.remove(rowId);
                                   CallRecordView::startTurn(at.host.turns, rowId, open, at.viewport,
                                                             at.host.theme.reduceMotion());
                                   return RowClick::relayout;
                               },
                               true, bubbleRowTr("Voice call")});
    }
    if (!m_chin.isNull()) {
        const QString root = bubble.id;
        const QString chatId = input.agentId;
        m_spots.append(RowSpot{m_chin, QString(),
                               [root, chatId](const RowPointer& at) {
                                   at.host.chats.openThread(root, chatId);
                                   return RowClick::handled;
                               },
                               true, MessageActions::ThreadChin::accessibleText(m_chinCount)});
    }
    // The toggle only flips the row's id in the host's unfolded set. The state lives there and not
    // in the layout, so it outlasts the relayout, in which layOwnText reads it again.
    if (m_folds) {
        const QString rowId = bubble.id;
        m_spots.append(RowSpot{m_toggle, m_open ? bubbleRowTr("Show less") : bubbleRowTr("Show more"),
                               [rowId](const RowPointer& at) {
                                   if (at.host.unfolded.contains(rowId))
                                       at.host.unfolded.remove(rowId);
                                   else
                                       at.host.unfolded.insert(rowId);
                                   return RowClick::relayout;
                               }});
    }
    // The avatar stands at the foot of the column, so a run's bubbles line up.
    if (avatarLayout)
        m_avatarRect = QRectF(0, y - look.pt(22), look.pt(22), look.pt(22));

    // inner leaves the name out, so a short message under a long name gets its width from the
    // name, checked below.
    m_width = m_columnX + inner;
    for (const RowSpot& spot : std::as_const(m_spots))
        m_width = std::max(m_width, spot.rect.right());
    if (!m_name.isNull())
        m_width = std::max(m_width, m_name.right());
    m_height = y;

    // The person's own bubble sets a fill only; hairline and shadow belong to the agents' card,
    // and in the dark look both are transparent.
    if (bubble.fromPerson) {
        m_fill = look.accentFill();
    } else {
        m_fill = look.cardFill();
        m_hairline = look.dark ? QColor(Qt::transparent) : Look::cardEdge();
        m_shadow = look.dark ? QColor(Qt::transparent) : Look::cardDrop();
    }
}

// The connections go first, so no signal can reach a handler for a row that no longer stands. The
// shared picture hover is taken back only if this row had set it, and m_control is null for a
// layout made without a host.
BubbleLayout::~BubbleLayout()
{
    QObject::disconnect(m_picturesWatch);
    QObject::disconnect(m_linkWatch);
    if (m_pictureHovered && m_control)
        m_control->setPictureHovered(false);
    // A row that goes takes the shared hover with it, when it is its own.
    if (m_hovered && m_control && m_control->hovered() && m_control->hovered()->id == m_bubbleValue.id) {
        m_control->setHovered(std::nullopt);
        m_control->setHoveredSpot(nullptr);
    }
}

// Lays the person's text at the origin: sets m_ownText, m_bubble, m_text and, when the text folds,
// m_toggle. The constructor moves them down to their place. m_blocks stays null for such a row,
// and the pointer methods rely on that to skip links and code.
void BubbleLayout::layOwnText(const RowInput& input, double columnPx)
{
    const Look& look = input.look;
    const Bubble& bubble = m_bubbleValue;
    const qreal padY = look.pt(look.dark ? 8 : 10);
    const qreal padX = look.pt(look.dark ? 12 : 15);
    const qreal pitch = look.dark ? 20 : 21;
    const bool shortText = BubbleRow::isShortText(bubble);
    MessageTextView::Style style;
    style.size = 14;
    style.lineHeight = pitch;
    style.colour = look.yoursText;
    style.tracking = -0.042;
    style.alignment = shortText ? Qt::AlignHCenter : Qt::AlignLeft;
    // The user's line breaks stay breaks (one character for one, so find
    // marks keep their places).
    QString text = bubble.text;
    text.replace(u'\n', QChar::LineSeparator);
    m_ownText = std::make_unique<MessageTextView>(findMarkedText(text, input.find, look, true), style, look);
    // In a column narrower than its padding the difference would be zero or negative; the text is
    // given a width of at least 1.
    const qreal maxText = std::max<qreal>(1, columnPx - 2 * padX);
    m_open = m_host && m_host->unfolded.contains(bubble.id);
    // A long text shows folded, 160 pt of it, until it is opened: a very
    // long one is laid out a line past the fold and no further until then,
    // so that a message of any length shows at once. (Laid out that far it
    // folds: the whole is taller still.)
    const bool cut = !m_open && text.size() > FoldingText::wholeLayoutLimit;
    const qreal full = cut ? m_ownText->layout(maxText, look.pt(FoldingText::foldAbove + pitch))
                           : m_ownText->layout(maxText);
    // Folding is decided in points, so a message folds alike at any scale: 400 high at scale 2
    // counts as 200. For a text that was cut, this is only the height laid out so far.
    m_fullPt = full / look.scale;
    m_folds = FoldingText::folds(m_fullPt);
    qreal textHeight = m_folds && !m_open ? look.pt(FoldingText::foldedHeight) : full;
    // As wide as its widest line laid out (of a very long text folded
    // shut, its first lines).
    qreal textWidth = std::ceil(std::min(maxText, m_ownText->naturalWidth()));
    qreal inner = textHeight;
    qreal toggleWidth = 0;
    // The toggle takes a 4 pt gap and 24 pt of height, and the same numbers place it at the end of
    // this method; the two must change together. Folded at 160 pt in the dark look, the bubble is
    // 160 + 28 + 2 * 8 = 204 high.
    if (m_folds) {
        const QFontMetricsF metrics(look.font(13));
        toggleWidth = metrics.horizontalAdvance(bubbleRowTr(m_open ? "Show less" : "Show more")) + look.pt(4 + 16 + 12);
        inner += look.pt(4 + 24);
    }
    qreal width = std::max(textWidth, toggleWidth) + 2 * padX;
    // A short text gets a bubble at least 36 pt wide. In the light look, a text 4 wide would need
    // 34, so the bubble becomes 36 and the text's area 6.
    if (shortText)
        width = std::max(width, look.pt(36));
    width = std::min<qreal>(width, columnPx);
    m_bubble = QRectF(0, 0, width, inner + 2 * padY);
    m_text = QRectF(padX, padY, width - 2 * padX, textHeight);
    // Centring works within the width a text was laid out at, and so far that was the column's.
    // Laying it out again at the bubble's inner width puts the words in the middle of the bubble.
    if (shortText)
        m_ownText->layout(width - 2 * padX);
    if (m_folds)
        m_toggle = QRectF(padX - look.pt(6), padY + textHeight + look.pt(4), toggleWidth, look.pt(24));
}

// Lays an agent's message at the origin, for the constructor to move down. It sets either
// m_callRecord or m_blocks, never both, so code that needs Markdown blocks has to test m_blocks
// first.
void BubbleLayout::layAgentText(const RowInput& input, double columnPx)
{
    const Look& look = input.look;
    const Bubble& bubble = m_bubbleValue;
    if (std::optional<CallRecord> record = CallRecordView::parse(bubble.text, bubble.fromPerson)) {
        // A finished call's record stands in place of its text.
        m_callRecord = std::move(record);
        m_callOpen = m_host && m_host->unfolded.contains(bubble.id);
        const qreal padX = look.pt(12);
        const qreal padY = look.pt(8);
        const QSizeF size =
            CallRecordView::size(*m_callRecord, m_callOpen, look, std::max<qreal>(1, columnPx - 2 * padX));
        m_bubble = QRectF(0, 0, std::ceil(size.width()) + 2 * padX, std::ceil(size.height()) + 2 * padY);
        m_text = QRectF(padX, padY, size.width(), size.height());
        return;
    }
    MessageLine line = MessageLine::bubble(look, m_ink);
    // Without a host the text is still laid out, but with no names to mark as mentions and no
    // memory for its drawings.
    if (m_host) {
        line.agents = m_host->roster.mentionNames();
        line.mentionPicture = &m_host->viewHooks.mentionPicture;
        if (m_host->service.account())
            line.personName = m_host->service.account()->name;
    }
    line.marksNames = true;
    line.find = input.find;
    line.marksWords = input.selection && input.selection->active();
    // A bubble with no author of its own is taken as spoken by the chat's agent.
    line.speaker = bubble.author ? bubble.author->id : input.agentId;
    line.introducing = bubble.introduces;
    MessageBlocks::Options options;
    options.spacing = 10;
    options.streaming = bubble.isStreaming;
    m_blocks = std::make_shared<MessageBlocks>(Markdown::blocks(bubble.text), line, options);
    if (m_host)
        m_blocks->setDrawingMemory(m_host->drawings);
    const qreal padX = look.pt(12);
    const qreal padY = look.pt(8);
    const qreal maxText = std::max<qreal>(1, columnPx - 2 * padX);
    // The first measure, at the widest the text may be, is needed to learn its natural width. At
    // scale 1 in a column of 400, maxText is 376; a text 200 wide gives a bubble of 224, and the
    // second measure below runs at 200 and replaces h.
    qreal h = m_blocks->measure(maxText);
    qreal width = std::ceil(std::min(maxText, m_blocks->naturalWidth())) + 2 * padX;
    if (BubbleRow::isShortText(bubble))
        width = std::max(width, look.pt(36));
    width = std::min<qreal>(width, columnPx);
    // A bubble that hugs its text lays its blocks out again at the width it
    // gives them: code, tables and rules span the text's width, not the
    // column's.
    if (width - 2 * padX < maxText)
        h = m_blocks->measure(std::max<qreal>(1, width - 2 * padX));
    m_bubble = QRectF(0, 0, width, h + 2 * padY);
    m_text = QRectF(padX, padY, width - 2 * padX, h);
}

// Compares this layout with an earlier one and returns how far down from the row's top the two
// look the same, so that painting can start there. 0 means that nothing can be kept, which is the
// answer whenever the kinds of row differ.
qreal BubbleLayout::unchangedAbove(const RowLayout& layout) const
{
    // An agent's Markdown message alone: the person's own text folds, and
    // the other kinds are short.
    const auto* before = dynamic_cast<const BubbleLayout*>(&layout);
    if (!before || !m_blocks || !before->m_blocks || m_ownText || before->m_ownText || m_bigEmoji || before->m_bigEmoji
        || m_callRecord || before->m_callRecord)
        return 0;
    // Everything compared here shows at the top or along the whole height, so one difference rules
    // out keeping any of it. The avatar's place is measured from the row's foot, so a row with an
    // avatar strip gets 0 as soon as its height changes.
    const bool sameTop = m_width == before->m_width && m_mine == before->m_mine && m_inThread == before->m_inThread
        && m_name == before->m_name && m_nameText == before->m_nameText && m_avatarRect == before->m_avatarRect
        && (m_avatarRect.isNull() || (m_avatar && before->m_avatar && *m_avatar == *before->m_avatar))
        && m_quote == before->m_quote && m_bubbleValue.quote == before->m_bubbleValue.quote
        && m_shape == before->m_shape && m_corners == before->m_corners && m_fill == before->m_fill
        && m_hairline == before->m_hairline && m_shadow == before->m_shadow && m_ink == before->m_ink
        && m_bubble.topLeft() == before->m_bubble.topLeft() && m_bubble.width() == before->m_bubble.width()
        && m_text.topLeft() == before->m_text.topLeft() && m_text.width() == before->m_text.width()
        && m_hovered == before->m_hovered && m_chinHovered == before->m_chinHovered
        && m_pictureHovered == before->m_pictureHovered && m_scale == before->m_scale;
    if (!sameTop)
        return 0;
    // The blocks answer relative to the text; adding the text's top makes it a height in the row.
    // From here on y can only go down in value, as each changed part pulls it up to its own top.
    qreal y = m_text.top() + m_blocks->unchangedAbove(*before->m_blocks);
    // What hangs under the text moves with it: from the higher of its two
    // places down when it moved or changed.
    auto from = [&y](const QRectF& now, const QRectF& then) {
        // A part that appears or vanishes has only one place, and the null side adds nothing. A
        // chin that moves from 100 to 140 sets y to 100 at most, so its old place is painted over
        // as well.
        if (now != then)
            y = std::min({y, now.isNull() ? y : now.top(), then.isNull() ? y : then.top()});
    };
    from(m_chin, before->m_chin);
    from(m_tag, before->m_tag);
    from(m_link, before->m_link);
    // The pills' contents are compared too: a count that goes from 3 to 4 can leave every
    // rectangle as it was, and so can a change in which reactions are the person's own.
    if (m_pillRects != before->m_pillRects || !(m_pills == before->m_pills) || m_mineReactions != before->m_mineReactions)
        for (const QList<QRectF>* pills : {&m_pillRects, &before->m_pillRects})
            for (const QRectF& pill : *pills)
                y = std::min(y, pill.top());
    if (m_pictures != before->m_pictures)
        for (const QList<QRectF>* pictures : {&m_pictures, &before->m_pictures})
            for (const QRectF& picture : *pictures)
                y = std::min(y, picture.top());
    // A bubble of another height has its lower corners (and its shadow
    // under them) elsewhere.
    if (m_bubble != before->m_bubble) {
        // The largest of the four corners is used, with 2 more to spare. A bubble growing from 100
        // to 120 high with corners of 18 at scale 1 and its top at 0 gives 100 - 20 = 80, above
        // the old rounding.
        const qreal corner = std::max({m_corners.bottomLeft, m_corners.bottomRight, m_corners.topLeft, m_corners.topRight});
        y = std::min(y, std::min(m_bubble.bottom(), before->m_bubble.bottom()) - (corner + 2) * m_scale);
    }
    // A short bubble with large corners can bring y below zero, which is no height in the row.
    return std::max<qreal>(0, y);
}

} // namespace pelmar
