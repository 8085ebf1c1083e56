#pragma once

#include "app/render/Drawing.h"
#include "app/render/MessageLine.h"
#include "app/render/MessageTextView.h"
#include "core/agents/MarkdownBlock.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QPointF>
#include <QRectF>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pelmar {

class ChosenWords;
class DrawingMemory;

namespace MessageBoxes {
struct Box;
}

// One message's Markdown, laid out and painted: the entry the transcript
// (and the exchange view, and the Markdown page) draws message bubbles
// through. No widget per message: the owner keeps one `MessageBlocks` per
// row (built once per text and line), asks `measure(width)` for the height,
// and calls `paint` from its own paintEvent.
//
//     MessageBlocks blocks(Markdown::blocks(text), line);     // once per row
//     qreal h = blocks.measure(640);                           // cached per width
//     blocks.paint(painter, rect.topLeft(), state);            // every frame
//     MessageBlocks::Hit hit = blocks.hitTest(point);          // clicks, cursor
//
// Everything is in pixels of the message's own box (its top left is 0, 0).
// Pictures drawn by web pages (diagrams, maths) are holes: `drawings()`
// tells where they are; the transcript places a `DrawingView` there (or
// paints its last grab through `setDrawingGrab`) and reports its height
// and failure back with `setDrawingHeight` / `setDrawingFailed`.
//
// What the owner does with the pointer:
// - `hitTest` answers a link (open it through the window's link opener), a
//   mention pill (`openMention`), the copy button of hovered code (put
//   `Hit::text` on the clipboard, then `markCopied`), a diagram
//   (`openDiagramFullScreen`) or plain text (the I-beam); links and pills
//   take the pointing hand.
// - `setPointer` on every move and on leave (the copy button follows).
// - `scrollSideways` with a horizontal wheel over tables and code.
// - While a `TranscriptSelection` is active, build the line with
//   `marksWords` on and paint with its span and `chosen` in the state.
// - Texts shown without Markdown (notices, folded long texts) paint
//   through a `MessageTextView` of `findMarkedText`.
// `MessageBlocksCache` keeps one layout per row and rebuilds only what
// changed.
class MessageBlocks {
public:
    struct Options {
        // The gap between blocks (points): 10 in chat, 12 in a document.
        qreal spacing = 10;
        // Laid out as a document (the Markdown file page) rather than chat.
        bool document = false;
        // The message is still arriving: diagrams show as code until it
        // settles.
        bool streaming = false;

        bool operator==(const Options&) const = default;
    };

    // What the selection needs while painting (all optional).
    struct PaintState {
        // The selection span in this message's pixels.
        std::optional<WordSpan> span;
        // Highlight colour; none is the palette's highlight.
        QColor tint;
        // Where chosen text is recorded, with the row id and the message's
        // origin in the transcript's coordinates.
        ChosenWords* chosen = nullptr;
        QString row;
        QPointF origin;
    };

    struct Hit {
        enum class Kind { none, text, link, mention, copyCode, diagram };
        Kind kind = Kind::none;
        std::optional<QUrl> url;
        QString agentId;
        // The code to copy, or the diagram's source.
        QString text;
        QRectF rect;
    };

    using DrawingHole = pelmar::DrawingHole;

    MessageBlocks(QList<MarkdownBlock> blocks, MessageLine line, Options options);
    MessageBlocks(QList<MarkdownBlock> blocks, MessageLine line);
    ~MessageBlocks();
    MessageBlocks(const MessageBlocks&) = delete;
    MessageBlocks& operator=(const MessageBlocks&) = delete;

    const MessageLine& line() const { return m_line; }
    const Options& options() const { return m_options; }
    // Some prose holds a link (its site icon may land later: see
    // MessageBlocksCache).
    bool hasLinks() const { return m_hasLinks; }

    // The height (pixels) at a width (pixels); laid out again only when the
    // width or a drawing's height changed.
    qreal measure(qreal width);
    qreal width() const { return m_width; }
    // The widest content as laid out (for bubbles that hug short text).
    qreal naturalWidth() const;

    void paint(QPainter& painter, QPointF topLeft, const PaintState& state) const;
    void paint(QPainter& painter, QPointF topLeft) const;

    Hit hitTest(QPointF point) const;
    // Sideways scroll of the table or code block under the point; whether
    // it took the wheel.
    bool scrollSideways(QPointF point, qreal dx);
    // The pointer over the message (none: it left): the copy button shows
    // over hovered code. Whether anything changed (repaint).
    bool setPointer(std::optional<QPointF> point);
    // The copy button of the code block under the point was pressed: it
    // shows a check mark until the pointer leaves the block.
    void markCopied(QPointF point);

    QList<DrawingHole> drawings() const;
    // Where the heights, failures and pictures of the drawings come from
    // once known (the transcript's `DrawingSlots` keep one); it must
    // outlive the layout. Without one, the owner sets them below.
    void setDrawingMemory(const DrawingMemory* memory);
    void setDrawingHeight(int index, qreal height);
    void setDrawingFailed(int index);
    bool drawingFailed(int index) const;
    // Drawings are numbered from 0 in reading order.
    int drawingCount() const { return m_drawingCount; }
    void setDrawingGrab(int index, const QImage& grab);

    // Every text of the message with its origin, in reading order (tests
    // and the selection).
    QList<std::pair<const MessageTextView*, QPointF>> texts() const;
    // How far down from its top (pixels) this message paints exactly as
    // `before`, an earlier layout of the same row at the same width, did:
    // a reply that grew at its end repaints from its first changed line.
    // 0 when that is not known.
    qreal unchangedAbove(const MessageBlocks& before) const;
    // One line per block as laid out (kind and key figures), for tests and
    // debugging.
    QStringList describe() const;
    // The agents mentioned in the message's prose, in order, each once (for
    // the "Open <name>" accessibility actions, see mentionActions).
    QStringList mentionedAgents() const;

private:
    MessageLine m_line;
    Options m_options;
    std::unique_ptr<MessageBoxes::Box> m_root;
    qreal m_width = -1;
    qreal m_height = 0;
    bool m_dirty = true;
    bool m_hasLinks = false;
    int m_drawingCount = 0;
    const DrawingMemory* m_memory = nullptr;
    quint64 m_memoryGeneration = 0;
};

// The layouts of a transcript's rows, kept by row id: a row's layout is
// built again only when its text, its line (find marks, selection state,
// look and its generation, names) or its options change, or when a site
// icon landed and the message holds links. Widths are cached inside each
// layout. Rows no longer asked for can be dropped with `retain`.
class MessageBlocksCache {
public:
    std::shared_ptr<MessageBlocks> get(const QString& rowId, const QString& text, const MessageLine& line,
                                       const MessageBlocks::Options& options);
    // Drops every row not in `rowIds`.
    void retain(const QSet<QString>& rowIds);
    void clear() { m_rows.clear(); }
    qsizetype size() const { return m_rows.size(); }

private:
    struct Entry {
        QString text;
        MessageLine line;
        MessageBlocks::Options options;
        quint64 icons = 0;
        std::shared_ptr<MessageBlocks> blocks;
    };
    QHash<QString, Entry> m_rows;
};

// The heading style of a level: font size, line height, tracking (points),
// top padding, and whether the colour is ink (document) or the line's.
struct HeadingStyle {
    qreal size = 14;
    qreal lineHeight = 20;
    qreal tracking = 0;
    qreal top = 0;
    bool ink = false;
    bool operator==(const HeadingStyle&) const = default;
};
HeadingStyle headingStyle(int level, qreal lineSize, bool document, bool first);

// What a task item's box reads as: "Done" when ticked, else "Not done".
QString checkBoxLabel(bool checked);
// A message's blocks as a screen reader hears them: the words of each
// block on a line of their own (as they are copied), each task item's
// words after what its box reads as ("Done, Buy milk").
QString spokenBlocksText(const QList<MarkdownBlock>& blocks);

} // namespace pelmar
