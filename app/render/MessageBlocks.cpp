#include "app/render/MessageBlocks.h"

#include "app/render/DrawingMemory.h"
#include "app/render/private/LinkIcons.h"
#include "app/render/private/MessageBoxes.h"
#include "app/render/private/MessagePanelBoxes.h"
#include "app/render/TranscriptSelection.h"
#include "core/agents/Markdown.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace pelmar {

QString checkBoxLabel(bool checked)
{
    return checked ? QCoreApplication::translate("CheckBox", "Done")
                   : QCoreApplication::translate("CheckBox", "Not done");
}

QString spokenBlocksText(const QList<MarkdownBlock>& blocks)
{
    QStringList lines;
    for (const MarkdownBlock& block : blocks) {
        if (block.kind == MarkdownBlock::Kind::List) {
            for (const MarkdownListItem& item : block.items) {
                QString words = spokenBlocksText(QList<MarkdownBlock>(item.blocks.begin(), item.blocks.end()));
                if (item.checked)
                    words = words.isEmpty() ? checkBoxLabel(*item.checked)
                                            : checkBoxLabel(*item.checked) + u", " + words;
                if (!words.isEmpty())
                    lines.append(std::move(words));
            }
            continue;
        }
        if (block.kind == MarkdownBlock::Kind::Quote) {
            const QString words = spokenBlocksText(QList<MarkdownBlock>(block.blocks.begin(), block.blocks.end()));
            if (!words.isEmpty())
                lines.append(words);
            continue;
        }
        QString words = TranscriptSelection::blockText(block);
        if (!words.isEmpty())
            lines.append(std::move(words));
    }
    return lines.join(u'\n');
}

HeadingStyle headingStyle(int level, qreal s, bool document, bool first)
{
    if (document) {
        const qreal factor = level == 1 ? 1.55 : level == 2 ? 1.3 : level == 3 ? 1.13 : 1.0;
        const qreal h = roundHundredths(s * factor);
        const qreal tracking = level == 1 ? -0.012 * h : level == 2 ? -0.008 * h : 0;
        const qreal top = first ? 0 : level == 1 ? 20 : level == 2 ? 16 : level == 3 ? 12 : 8;
        return {h, h * 1.3, tracking, top, true};
    }
    if (level == 1)
        return {22, 28, -0.264, 0, false};
    if (level == 2)
        return {17, 24, -0.136, 0, false};
    return {14, 20, -0.042, 8, false};
}

MessageBlocks::MessageBlocks(QList<MarkdownBlock> blocks, MessageLine line, Options options)
    : m_line(std::move(line)), m_options(options)
{
    MessageBoxes::Builder builder;
    builder.document = options.document;
    builder.streaming = options.streaming;
    m_root = builder.blocks(blocks, m_line, options.spacing);
    m_hasLinks = builder.links;
    m_drawingCount = builder.drawings;
}

MessageBlocks::MessageBlocks(QList<MarkdownBlock> blocks, MessageLine line)
    : MessageBlocks(std::move(blocks), std::move(line), Options{})
{
}

MessageBlocks::~MessageBlocks() = default;

qreal MessageBlocks::measure(qreal width)
{
    if (m_memory && m_memory->generation() != m_memoryGeneration) {
        m_memoryGeneration = m_memory->generation();
        m_dirty = true;
    }
    if (width == m_width && !m_dirty)
        return m_height;
    m_width = width;
    m_dirty = false;
    m_height = m_root->layout(width);
    return m_height;
}

qreal MessageBlocks::naturalWidth() const
{
    return m_root->natural();
}

void MessageBlocks::paint(QPainter& painter, QPointF topLeft, const PaintState& state) const
{
    QColor tint = state.tint;
    // The text keeps its own colour over the highlight: a light wash of the
    // system's selection colour, as selected text shows elsewhere.
    if (!tint.isValid())
        tint = Look::withAlpha(QGuiApplication::palette().color(QPalette::Highlight), 0.4);
    const MessageBoxes::PaintCtx ctx{state, topLeft, tint};
    m_root->paint(painter, QPointF(0, 0), ctx);
}

void MessageBlocks::paint(QPainter& painter, QPointF topLeft) const
{
    paint(painter, topLeft, PaintState{});
}

MessageBlocks::Hit MessageBlocks::hitTest(QPointF point) const
{
    Hit hit;
    m_root->hit(point, hit);
    return hit;
}

bool MessageBlocks::scrollSideways(QPointF point, qreal dx)
{
    return m_root->scroll(point, dx);
}

bool MessageBlocks::setPointer(std::optional<QPointF> point)
{
    return m_root->pointer(point);
}

void MessageBlocks::markCopied(QPointF point)
{
    m_root->copied(point);
}

QList<MessageBlocks::DrawingHole> MessageBlocks::drawings() const
{
    QList<DrawingHole> out;
    m_root->holes(QPointF(0, 0), out);
    return out;
}

void MessageBlocks::setDrawingMemory(const DrawingMemory* memory)
{
    if (memory == m_memory)
        return;
    m_memory = memory;
    m_memoryGeneration = memory ? memory->generation() : 0;
    for (int i = 0; i < m_drawingCount; ++i)
        if (MessageBoxes::DrawingBox* box = m_root->drawing(i))
            box->memory = memory;
    m_dirty = true;
}

void MessageBlocks::setDrawingHeight(int index, qreal height)
{
    if (MessageBoxes::DrawingBox* box = m_root->drawing(index)) {
        if (box->drawnHeight != height) {
            box->drawnHeight = height;
            m_dirty = true;
        }
    }
}

void MessageBlocks::setDrawingFailed(int index)
{
    if (MessageBoxes::DrawingBox* box = m_root->drawing(index)) {
        if (!box->failed) {
            box->failed = true;
            m_dirty = true;
        }
    }
}

bool MessageBlocks::drawingFailed(int index) const
{
    const MessageBoxes::DrawingBox* box = m_root->drawing(index);
    return box && box->refused();
}

void MessageBlocks::setDrawingGrab(int index, const QImage& grab)
{
    if (MessageBoxes::DrawingBox* box = m_root->drawing(index))
        box->grab = grab;
}

QStringList MessageBlocks::mentionedAgents() const
{
    QStringList out;
    m_root->mentioned(out);
    return out;
}

QStringList MessageBlocks::describe() const
{
    QStringList out;
    m_root->describe(out, 0);
    return out;
}

QList<std::pair<const MessageTextView*, QPointF>> MessageBlocks::texts() const
{
    TextList out;
    m_root->texts(QPointF(0, 0), out);
    return out;
}

qreal MessageBlocks::unchangedAbove(const MessageBlocks& before) const
{
    // Only prose is compared: a panel, bar or marker may span texts that
    // stay where they were and still be drawn otherwise.
    if (m_dirty || before.m_dirty || m_width != before.m_width || !(m_options == before.m_options)
        || !(m_line == before.m_line) || m_drawingCount != 0 || before.m_drawingCount != 0 || !m_root->onlyText()
        || !before.m_root->onlyText())
        return 0;
    const TextList now = texts();
    const TextList then = before.texts();
    qreal y = 0;
    for (qsizetype i = 0; i < std::min(now.size(), then.size()); ++i) {
        const auto& [view, at] = now[i];
        const auto& [old, oldAt] = then[i];
        if (at != oldAt)
            return y;
        const qreal same = view->unchangedAbove(*old);
        if (same < view->height() || view->height() != old->height())
            return at.y() + same;
        y = at.y() + view->height();
    }
    return y;
}

} // namespace pelmar

namespace pelmar {

std::shared_ptr<MessageBlocks> MessageBlocksCache::get(const QString& rowId, const QString& text,
                                                       const MessageLine& line, const MessageBlocks::Options& options)
{
    const quint64 icons = LinkIcons::shared().generation();
    auto it = m_rows.find(rowId);
    if (it != m_rows.end() && it->text == text && it->options == options && it->line == line
        && (!it->blocks->hasLinks() || it->icons == icons))
        return it->blocks;
    Entry entry{text, line, options, icons,
                std::make_shared<MessageBlocks>(Markdown::blocks(text), line, options)};
    // A new layout starts from the drawings' known heights and failures.
    if (it != m_rows.end() && it->text == text) {
        const QList<MessageBlocks::DrawingHole> before = it->blocks->drawings();
        for (const MessageBlocks::DrawingHole& hole : before)
            entry.blocks->setDrawingHeight(hole.index, hole.height);
        // A diagram Mermaid refused stays code.
        for (int i = 0; i < it->blocks->drawingCount(); ++i)
            if (it->blocks->drawingFailed(i))
                entry.blocks->setDrawingFailed(i);
    }
    std::shared_ptr<MessageBlocks> blocks = entry.blocks;
    m_rows.insert(rowId, std::move(entry));
    return blocks;
}

void MessageBlocksCache::retain(const QSet<QString>& rowIds)
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (rowIds.contains(it.key()))
            ++it;
        else
            it = m_rows.erase(it);
    }
}

} // namespace pelmar
