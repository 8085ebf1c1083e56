// A message's Markdown blocks made into boxes: the styles of its prose,
// headings, lists, quotes, code, tables and drawings.

#include "app/render/FindLine.h"
#include "app/render/private/FindText.h"
#include "app/render/InlineMarkdown.h"
#include "app/render/private/MessageBoxes.h"
#include "app/render/MessageLine.h"
#include "app/render/private/MessagePanelBoxes.h"
#include "app/render/private/MessageTextBoxes.h"
#include "app/render/StyledText.h"
#include "core/agents/Markdown.h"
#include "core/agents/Mentions.h"

#include <QFont>

#include <functional>

namespace pelmar {

namespace MessageBoxes {

MessageTextView::Picture boxPictures(const MessageLine& line)
{
    if (line.agents.isEmpty() || !line.mentionPicture || !*line.mentionPicture)
        return {};
    const QList<Mentions::AgentName> agents = line.agents;
    const MentionPicture draw = *line.mentionPicture;
    return [agents, draw](const QString& id, int diameter) -> std::optional<QImage> {
        for (const Mentions::AgentName& agent : agents)
            if (agent.id == id && agent.picture)
                return draw(*agent.picture, diameter);
        return std::nullopt;
    };
}

std::unique_ptr<TextBox> boxText(const StyledText& text, const MessageTextView::Style& style, const MessageLine& line)
{
    auto box = std::make_unique<TextBox>();
    box->view = std::make_unique<MessageTextView>(text, style, line.look, boxPictures(line));
    box->lookScale = line.look.scale;
    return box;
}

MessageTextView::Style boxProseStyle(const MessageLine& line)
{
    MessageTextView::Style style;
    style.size = line.size;
    style.lineHeight = line.lineHeight;
    style.colour = line.colour;
    return style;
}

BoxPtr Builder::paragraph(const QString& text, const MessageLine& line)
{
    Prose built = prose(text, line);
    links = links || built.hasLinks;
    auto box = boxText(built.text, boxProseStyle(line), line);
    box->agents = built.agents;
    return box;
}

BoxPtr Builder::blocks(const QList<MarkdownBlock>& list, const MessageLine& line, qreal spacing)
{
    auto stack = std::make_unique<StackBox>();
    stack->spacing = line.look.pt(spacing);
    const QList<MessageLine> lines = MessageLine::forBlocks(list, line);
    for (qsizetype i = 0; i < list.size(); ++i)
        stack->children.push_back(block(list[i], lines[i], i == 0));
    return stack;
}

BoxPtr Builder::code(const QString& text, const Look& look)
{
    auto box = std::make_unique<CodeBox>();
    box->code = text;
    box->look = look;
    MessageTextView::Style style;
    style.size = 12;
    style.lineHeight = 18;
    style.mono = true;
    style.wraps = false;
    style.colour = look.codeInk();
    for (const QString& raw : text.split(u'\n')) {
        const QString shown = raw.isEmpty() ? QStringLiteral(" ") : raw;
        StyledText line;
        TextSpan span;
        span.word = ChosenWord{0, shown};
        line.append(shown, span);
        box->lines.push_back(std::make_unique<MessageTextView>(line, style, look));
    }
    return box;
}

BoxPtr Builder::table(const MarkdownBlock& block, const MessageLine& line)
{
    auto box = std::make_unique<TableBox>();
    const qreal cellSize = document ? roundHundredths(line.size * 0.93) : 13;
    const qreal cellLine = document ? cellSize * 1.6 : 18;
    box->padY = line.look.pt(document ? 6 : 8);
    box->padX = line.look.pt(document ? 12 : 8);
    box->unit = line.look.pt(1);
    box->separator = line.ink(0.1);
    box->columns = int(block.header.size());
    const MessageLine header = line.with(cellSize, cellLine, line.ink());
    const MessageLine body = line.with(cellSize, cellLine, line.ink(0.6));
    const QStringList cells = findTableCells(block.header, block.rows);
    std::optional<int> current = line.find ? line.find->current : std::nullopt;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        const bool isHeader = k < box->columns;
        MessageLine cellLine = isHeader ? header : body;
        if (line.find) {
            cellLine.find->current = current;
            if (current)
                current = *current - FindLine::count(InlineMarkdown::plain(cells[k]), line.find->needle);
        }
        MessageTextView::Style style = boxProseStyle(cellLine);
        style.wraps = false;
        if (isHeader)
            style.weight = QFont::Medium;
        const int column = int(k % box->columns);
        const MarkdownAlignment alignment =
            column < block.alignments.size() ? block.alignments[column] : MarkdownAlignment::Leading;
        style.alignment = alignment == MarkdownAlignment::Center ? Qt::AlignHCenter
            : alignment == MarkdownAlignment::Trailing          ? Qt::AlignRight
                                                                : Qt::AlignLeft;
        Prose built = prose(cells[k], cellLine);
        links = links || built.hasLinks;
        box->cells.push_back(std::make_unique<MessageTextView>(built.text, style, line.look, boxPictures(line)));
    }
    return box;
}

BoxPtr Builder::item(const MarkdownListItem& item, const MessageLine& line, int depth)
{
    auto stack = std::make_unique<StackBox>();
    stack->spacing = line.look.pt(4);
    const QList<MessageLine> lines = MessageLine::forBlocks(item.blocks, line);
    for (size_t i = 0; i < item.blocks.size(); ++i) {
        const MarkdownBlock& inner = item.blocks[i];
        if (inner.kind == MarkdownBlock::Kind::Paragraph && !Markdown::inlineMath(inner.text))
            stack->children.push_back(paragraph(inner.text, lines[qsizetype(i)]));
        else if (inner.kind == MarkdownBlock::Kind::List)
            stack->children.push_back(list(inner, lines[qsizetype(i)], depth + 1));
        else
            stack->children.push_back(block(inner, lines[qsizetype(i)], false));
    }
    return stack;
}

BoxPtr Builder::list(const MarkdownBlock& block, const MessageLine& line, int depth)
{
    auto stack = std::make_unique<StackBox>();
    bool task = false;
    for (const MarkdownListItem& item : block.items)
        if (item.checked) {
            task = true;
            break;
        }
    const MessageLine base = task ? line.with(13, 18, line.colour) : line;
    // Each item counts as one block for the find numbering.
    std::vector<MarkdownBlock> asQuotes;
    asQuotes.reserve(block.items.size());
    for (const MarkdownListItem& item : block.items)
        asQuotes.push_back(MarkdownBlock::quote(item.blocks));
    const QList<MessageLine> lines = MessageLine::forBlocks(asQuotes, base);
    stack->indent = task ? line.look.pt(4) : 0;
    const qreal markerBox = line.look.pt(document ? 20 : depth == 0 ? 16 : 12);
    for (size_t i = 0; i < block.items.size(); ++i) {
        const MarkdownListItem& item = block.items[i];
        auto row = std::make_unique<ListRowBox>();
        row->top = i == 0 ? 0 : line.look.pt(task && item.checked ? 8 : 4);
        if (item.checked) {
            auto check = std::make_unique<CheckBoxBox>();
            check->checked = *item.checked;
            check->look = line.look;
            row->marker = std::move(check);
            row->markerWidth = line.look.pt(16);
            row->markerPad = line.look.pt(6);
        } else if (!task) {
            auto marker = std::make_unique<MarkerBox>();
            if (block.ordered)
                marker->text = QString::number(qint64(block.start) + qint64(i)) + u'.';
            else
                marker->text = depth == 0 ? QStringLiteral("\u2022") : depth == 1 ? QStringLiteral("\u25E6")
                                                                                   : QStringLiteral("\u25AA");
            marker->font = line.look.font(line.size);
            marker->colour = line.ink(0.4);
            marker->lineHeight = line.look.pt(base.lineHeight);
            row->marker = std::move(marker);
            row->markerWidth = markerBox;
            row->markerPad = line.look.pt(4);
        }
        row->item = this->item(item, lines[qsizetype(i)], depth);
        stack->children.push_back(std::move(row));
    }
    return stack;
}

BoxPtr Builder::block(const MarkdownBlock& block, const MessageLine& line, bool first)
{
    using Kind = MarkdownBlock::Kind;
    switch (block.kind) {
    case Kind::Paragraph:
        if (Markdown::inlineMath(block.text)) {
            auto box = std::make_unique<DrawingBox>();
            box->index = drawings++;
            box->shown = {Drawing::Kind::mathsInLine, block.text};
            box->look = line.look;
            box->fallback = paragraph(block.text, line);
            return box;
        }
        return paragraph(block.text, line);
    case Kind::Heading: {
        const HeadingStyle heading = headingStyle(block.level, line.size, document, first);
        const MessageLine headingLine =
            line.with(heading.size, heading.lineHeight, heading.ink ? line.ink() : line.colour);
        Prose built = prose(block.text, headingLine);
        links = links || built.hasLinks;
        MessageTextView::Style style = boxProseStyle(headingLine);
        style.weight = QFont::DemiBold;
        style.tracking = heading.tracking;
        auto box = boxText(built.text, style, headingLine);
        box->agents = built.agents;
        box->top = line.look.pt(heading.top);
        return box;
    }
    case Kind::List:
        return list(block, line, 0);
    case Kind::Quote: {
        auto box = std::make_unique<QuoteBox>();
        const MessageLine quoted = line.with(line.size, line.lineHeight, line.ink(0.6));
        const std::vector<MarkdownBlock>& inner = block.blocks;
        BoxPtr stack = blocks(QList<MarkdownBlock>(inner.begin(), inner.end()), quoted, document ? 12 : 10);
        box->children.push_back(std::move(stack));
        box->bar = line.ink(0.3);
        box->barWidth = line.look.pt(2);
        box->indent = line.look.pt(2) + line.look.pt(document ? 16 : 10);
        box->pad = document ? line.look.pt(2) : 0;
        return box;
    }
    case Kind::Code:
        if (block.language && block.language->toLower() == QLatin1String("mermaid")) {
            auto box = std::make_unique<DrawingBox>();
            box->index = drawings++;
            box->shown = {Drawing::Kind::diagram, block.text};
            box->streaming = streaming;
            box->look = line.look;
            box->fallback = code(block.text, line.look);
            return box;
        }
        return code(block.text, line.look);
    case Kind::Table:
        return table(block, line);
    case Kind::Math: {
        auto box = std::make_unique<DrawingBox>();
        box->index = drawings++;
        box->shown = {Drawing::Kind::maths, block.text};
        box->look = line.look;
        box->fallback = code(block.text, line.look);
        return box;
    }
    case Kind::Rule: {
        auto box = std::make_unique<RuleBox>();
        box->drawn = document;
        box->colour = line.ink(0.1);
        box->unit = line.look.pt(1);
        return box;
    }
    }
    return std::make_unique<RuleBox>();
}

} // namespace MessageBoxes

} // namespace pelmar
