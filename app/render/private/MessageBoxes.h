#pragma once

// The boxes a message's blocks are laid out and painted in: each block
// becomes a box that lays itself out at a width, paints at an offset and
// answers for the points inside it. Only MessageBlocks and its builder
// include these headers.

#include "app/render/MessageBlocks.h"
#include "app/render/MessageTextView.h"
#include "app/render/TranscriptSelection.h"
#include "app/ui/Look.h"
#include "core/agents/MarkdownBlock.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <memory>
#include <optional>

namespace pelmar {

using Hit = MessageBlocks::Hit;
using DrawingHole = MessageBlocks::DrawingHole;
using TextList = QList<std::pair<const MessageTextView*, QPointF>>;

namespace MessageBoxes {

struct PaintCtx {
    const MessageBlocks::PaintState& state;
    QPointF topLeft;
    QColor tint;

    // Paints one message text at `at` (message pixels), with the selection
    // chosen and recorded.
    void text(QPainter& painter, const MessageTextView& view, QPointF at) const
    {
        QList<QRectF> highlights;
        if (state.span) {
            const WordSpan local{state.span->start - at, state.span->end - at};
            MessageTextView::Choice choice = view.choose(local);
            highlights = std::move(choice.highlights);
            if (state.chosen)
                state.chosen->record(state.row, state.origin + at, choice.text);
        }
        view.paint(painter, topLeft + at, highlights, tint);
    }
};

struct Box {
    virtual ~Box() = default;
    // Lays out at a width; sets and answers `height`.
    virtual qreal layout(qreal width) = 0;
    virtual void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const = 0;
    virtual void hit(QPointF, Hit&) const {}
    virtual bool scroll(QPointF, qreal) { return false; }
    virtual bool pointer(std::optional<QPointF>) { return false; }
    virtual void copied(QPointF) {}
    virtual void holes(QPointF, QList<DrawingHole>&) const {}
    virtual struct DrawingBox* drawing(int) { return nullptr; }
    virtual void texts(QPointF, TextList&) const {}
    virtual qreal firstBaseline() const { return 0; }
    virtual qreal natural() const { return width; }
    // A line per box for tests and debugging: kind and key figures.
    virtual void describe(QStringList&, int) const {}
    virtual void mentioned(QStringList&) const {}
    // Paints nothing but its texts (no panel, bar, marker or picture):
    // what it paints is then known from `texts` alone.
    virtual bool onlyText() const { return false; }

    qreal width = 0;
    qreal height = 0;
};

using BoxPtr = std::unique_ptr<Box>;

struct Builder {
    bool document = false;
    bool streaming = false;
    int drawings = 0;
    bool links = false;

    BoxPtr blocks(const QList<MarkdownBlock>& list, const MessageLine& line, qreal spacing);
    BoxPtr block(const MarkdownBlock& block, const MessageLine& line, bool first);
    BoxPtr paragraph(const QString& text, const MessageLine& line);
    BoxPtr list(const MarkdownBlock& block, const MessageLine& line, int depth);
    BoxPtr item(const MarkdownListItem& item, const MessageLine& line, int depth);
    BoxPtr code(const QString& text, const Look& look);
    BoxPtr table(const MarkdownBlock& block, const MessageLine& line);
};

} // namespace MessageBoxes

} // namespace pelmar
