#include "app/render/private/FindText.h"

#include "app/render/InlineMarkdown.h"
#include "core/agents/Markdown.h"

namespace pelmar {

QString findText(const MarkdownBlock& block)
{
    using Kind = MarkdownBlock::Kind;
    switch (block.kind) {
    case Kind::Paragraph:
        return Markdown::inlineMath(block.text) ? QString() : InlineMarkdown::plain(block.text);
    case Kind::Heading:
        return InlineMarkdown::plain(block.text);
    case Kind::List: {
        QString out;
        for (const MarkdownListItem& item : block.items)
            for (const MarkdownBlock& inner : item.blocks)
                out += findText(inner);
        return out;
    }
    case Kind::Quote: {
        QString out;
        for (const MarkdownBlock& inner : block.blocks)
            out += findText(inner);
        return out;
    }
    case Kind::Code:
        return block.language && block.language->toLower() == QLatin1String("mermaid") ? QString() : block.text;
    case Kind::Table: {
        QString out;
        for (const QString& cell : findTableCells(block.header, block.rows))
            out += InlineMarkdown::plain(cell);
        return out;
    }
    case Kind::Math:
    case Kind::Rule:
        return {};
    }
    return {};
}

QStringList findTableCells(const QStringList& header, const QList<QStringList>& rows)
{
    QStringList cells = header;
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < header.size(); ++c)
            cells.append(c < row.size() ? row[c] : QString());
    return cells;
}

} // namespace pelmar
