#pragma once

#include "app/render/MentionClicks.h"
#include "app/render/RowSpots.h"
#include "core/transcript/Bubble.h"
#include "core/transcript/RunFlags.h"
#include "core/voice/CallBanner.h"

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;

namespace pelmar {

class ChatControl;
class MessageBlocks;
class MessageTextView;

// The rules of one message row, in points.
namespace BubbleRow {

// The message column offered a row `widthPt` wide: the avatar layout (an
// agent's message in a group chat) loses 30 to the avatar first.
double columnWidth(double widthPt, bool avatarLayout);
// The picture strip's limit for the same width.
double pictureLimit(double widthPt, bool avatarLayout);
// The widest a lone link's card may be: max(0, min(0.88 w, 480, w − 82)).
double linkWidth(double widthPt, bool avatarLayout);
// Fewer than 3 UTF-16 units of trimmed text, no channel: centred, at least
// 36 wide.
bool isShortText(const Bubble& bubble);
// A single emoji alone, with no channel: 32 pt, no bubble.
bool isBigEmoji(const Bubble& bubble);
// A reply's quote shows unless the thread on screen is rooted at it.
bool showsQuote(const Bubble& bubble, const std::optional<QString>& threadRoot);
// "Jump to replied message" when that message is listed, else "Open reply
// thread".
QString quoteLabel(const Bubble& bubble, const QSet<QString>& visibleIds);

struct Corners {
    double topLeft = 18;
    double topRight = 18;
    double bottomRight = 18;
    double bottomLeft = 18;
    bool operator==(const Corners&) const = default;
};
Corners corners(const Bubble& bubble, const RunFlags& run, bool isGroup, bool seamsBelow, bool chinAttached);

// The picture menu's entries for a picture at `url`: "Copy image" and
// "Save image…" once it decodes, "Copy image address" for a web address.
QStringList pictureMenu(const QString& url, bool decodes);
// "Save image…": a dialog over `window` that offers the picture's kinds of
// file and writes `bytes` unchanged where the user says (a failed write
// leaves nothing behind and says nothing).
QFileDialog* savePicture(QWidget* window, const QString& url, const QByteArray& bytes);

} // namespace BubbleRow

// One pill per distinct emoji, in first-seen order, with its count.
namespace ReactionPills {

struct Pill {
    QString emoji;
    int count = 0;
    bool operator==(const Pill&) const = default;
};
QList<Pill> pills(const QStringList& reactions);
// "Remove your 👍 reaction" for the user's own, else "Toggle your 👍 reaction".
QString label(const QString& emoji, bool mine);

} // namespace ReactionPills

// The user's long texts fold: over 161 pt they show 160 and a toggle.
namespace FoldingText {

constexpr double foldAbove = 161;
constexpr double foldedHeight = 160;
// A closed fold of a text longer than this many characters is laid out
// only a line past the fold; shorter ones are laid out whole.
constexpr qsizetype wholeLayoutLimit = 4096;
inline bool folds(double fullPt)
{
    return fullPt > foldAbove;
}

} // namespace FoldingText

// A message row laid out: the name, the quote, the message (big emoji,
// the user's folding text, or the agent's Markdown blocks) with its chin,
// the pills over its lower edge, a detached chin, and the pictures'
// places. Pixels; (0, 0) is the row's content top-left.
class BubbleLayout final : public SpottedLayout {
public:
    BubbleLayout(const RowInput& input, const Bubble& bubble);
    ~BubbleLayout() override;

    qreal height() const override { return m_height; }
    qreal contentWidth() const override { return m_width; }
    void paint(QPainter& painter, const Look& look) const override;
    void paintChoosing(QPainter& painter, const Look& look, const RowPaint& state) const override;
    QString accessibleText() const override;
    bool hover(const std::optional<QPointF>& point, const RowPointer& at) override;
    Qt::CursorShape cursor(QPointF point) const override;
    bool contextMenu(QPointF point, const RowPointer& at, QPoint global) override;
    // The picture menu's entries for the picture at `index`: "Copy image"
    // and "Save image…" once its bytes decoded, "Copy image address" for a
    // web address.
    QStringList pictureMenu(qsizetype index) const;
    RowClick click(QPointF point, const RowPointer& at) override;
    bool takesPress(QPointF point) const override;
    QList<DrawingHole> drawingHoles() const override;
    qreal unchangedAbove(const RowLayout& before) const override;

    // The message it shows, whether it stands in a thread, and the "Open
    // <name>" actions of the agents its text mentions.
    const Bubble& bubble() const { return m_bubbleValue; }
    bool inThread() const { return m_inThread; }
    QList<MentionAction> mentionActions() const;

    // For tests: what was laid out where.
    const QRectF& bubbleRect() const { return m_bubble; }
    // Where the text stands inside the bubble, and its blocks (none for the
    // person's own plain text and for call records).
    const QRectF& textRect() const { return m_text; }
    const MessageBlocks* blocks() const { return m_blocks.get(); }
    bool hasBubbleShape() const { return m_shape; }
    const QRectF& chinRect() const { return m_chin; }
    bool chinAttached() const { return m_chinAttached; }
    bool chinHovered() const { return m_chinHovered; }
    const QList<QRectF>& pillRects() const { return m_pillRects; }
    const QList<ReactionPills::Pill>& pills() const { return m_pills; }
    const QList<QRectF>& pictureRects() const { return m_pictures; }
    bool picturesAlone() const { return m_picturesAlone; }
    const QRectF& quoteRect() const { return m_quote; }
    const QRectF& tagRect() const { return m_tag; }
    const QRectF& linkRect() const { return m_link; }
    const std::optional<CallRecord>& callRecord() const { return m_callRecord; }
    bool callRecordOpen() const { return m_callOpen; }
    const QRectF& nameRect() const { return m_name; }
    const BubbleRow::Corners& corners() const { return m_corners; }
    bool folds() const { return m_folds; }
    bool isOpen() const { return m_open; }
    // The text's height in points as far as it is laid out (the folding
    // rule's measure): all of it, but for a long text folded shut.
    double fullTextPt() const { return m_fullPt; }
    // The user's own text, when the bubble shows one.
    const MessageTextView* ownText() const { return m_ownText.get(); }
    QColor fill() const { return m_fill; }
    bool hasHairline() const { return m_hairline.alpha() > 0; }

private:
    void layOwnText(const RowInput& input, double columnPx);
    void layAgentText(const RowInput& input, double columnPx);

    Bubble m_bubbleValue;
    // What an agent's Markdown reads as, worked out on the first ask (a
    // screen reader asks again and again while it reads).
    mutable std::optional<QString> m_spoken;
    QString m_agentId;
    RowHost* m_host = nullptr;
    // The chat's controller, checked when the layout goes (it may outlive
    // the transcript's row state, never the other way round).
    QPointer<ChatControl> m_control;
    bool m_mine = false;
    bool m_inThread = false;
    qreal m_height = 0;
    qreal m_width = 0;
    // The message column's left edge and width.
    qreal m_columnX = 0;
    qreal m_columnWidth = 0;
    QRectF m_name;
    QString m_nameText;
    std::optional<QString> m_authorId;
    std::shared_ptr<const struct Agent> m_avatar;
    QRectF m_avatarRect;
    QRectF m_quote;
    QString m_quoteLabel;
    QRectF m_bubble;
    bool m_shape = false;
    bool m_bigEmoji = false;
    QRectF m_text;
    std::unique_ptr<MessageTextView> m_ownText;
    std::shared_ptr<MessageBlocks> m_blocks;
    double m_fullPt = 0;
    bool m_folds = false;
    bool m_open = false;
    QRectF m_toggle;
    // The chin's fill (detached, the 4 pt above it is no part of it).
    QRectF m_chin;
    qint64 m_chinCount = 0;
    bool m_chinAttached = false;
    bool m_chinHovered = false;
    QList<ReactionPills::Pill> m_pills;
    QList<QRectF> m_pillRects;
    // Each pill's emoji advance, measured once: shaping a colour emoji
    // decodes its glyph's picture.
    QList<qreal> m_pillEmojiWidths;
    QSet<QString> m_mineReactions;
    QList<QRectF> m_pictures;
    // Where each picture's bytes are kept (see Pictures::keyOf).
    QStringList m_pictureKeys;
    bool m_picturesAlone = false;
    bool m_pictureHovered = false;
    QMetaObject::Connection m_picturesWatch;
    QMetaObject::Connection m_linkWatch;
    QRectF m_tag;
    std::optional<ChannelTag> m_tagValue;
    QRectF m_link;
    std::optional<CallRecord> m_callRecord;
    bool m_callOpen = false;
    BubbleRow::Corners m_corners;
    // The bubble's outline and its hairline's, made at the first paint and
    // kept: the row is painted again in every frame of a glide.
    struct Outline {
        QPainterPath shape;
        QPainterPath edge;
        // Where the drop under the shape shows.
        QPainterPath foot;
    };
    mutable std::optional<Outline> m_outline;
    QColor m_fill;
    // Clear unless the bubble has them: a colour left unset would draw as
    // opaque black.
    QColor m_hairline{Qt::transparent};
    QColor m_shadow{Qt::transparent};
    QColor m_ink;
    qreal m_scale = 1;
    bool m_hovered = false;
};

// The transcript's kind for `bubble` rows.
class BubbleKind final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    double guessPt(const ChatRow& row, double widthPt) const override;
};

} // namespace pelmar
