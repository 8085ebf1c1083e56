/*
 * Builds each kind of block through its own factory and hashes the result. A factory starts from a
 * default block and sets only the kind and the members that kind uses, and the block hash relies
 * on this when it reads just those members. Lists and quotes nest further blocks, so the hash
 * functions for items and blocks call each other down the tree. A member newly set by a factory
 * should also join that kind's case in the hash.
 */
#include "core/agents/MarkdownBlock.h"

#include <QHash>

namespace pelmar {

// Items hold blocks and blocks hold items, so comparing two items compares everything nested in
// them.
bool MarkdownListItem::operator==(const MarkdownListItem& other) const = default;

MarkdownBlock MarkdownBlock::paragraph(QString text)
{
    MarkdownBlock b;
    b.kind = Kind::Paragraph;
    b.text = std::move(text);
    return b;
}

MarkdownBlock MarkdownBlock::heading(int level, QString text)
{
    MarkdownBlock b;
    b.kind = Kind::Heading;
    b.level = level;
    b.text = std::move(text);
    return b;
}

// start is stored and hashed even when ordered is false, so unordered lists built with different
// starts do not feed the same values into the hash.
MarkdownBlock MarkdownBlock::list(bool ordered, int start, std::vector<MarkdownListItem> items)
{
    MarkdownBlock b;
    b.kind = Kind::List;
    b.ordered = ordered;
    b.start = start;
    b.items = std::move(items);
    return b;
}

MarkdownBlock MarkdownBlock::quote(std::vector<MarkdownBlock> blocks)
{
    MarkdownBlock b;
    b.kind = Kind::Quote;
    b.blocks = std::move(blocks);
    return b;
}

MarkdownBlock MarkdownBlock::code(std::optional<QString> language, QString text)
{
    MarkdownBlock b;
    b.kind = Kind::Code;
    b.language = std::move(language);
    b.text = std::move(text);
    return b;
}

MarkdownBlock MarkdownBlock::table(QStringList header, QList<MarkdownAlignment> alignments, QList<QStringList> rows)
{
    MarkdownBlock b;
    b.kind = Kind::Table;
    b.header = std::move(header);
    b.alignments = std::move(alignments);
    b.rows = std::move(rows);
    return b;
}

MarkdownBlock MarkdownBlock::rule()
{
    MarkdownBlock b;
    b.kind = Kind::Rule;
    return b;
}

MarkdownBlock MarkdownBlock::math(QString text)
{
    MarkdownBlock b;
    b.kind = Kind::Math;
    b.text = std::move(text);
    return b;
}

size_t qHash(const MarkdownListItem& item, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // Keeps three states apart: 0 for an item without a checked state, 1 for unchecked and 2 for
    // checked.
    seed = combine(seed, item.checked ? (*item.checked ? 2 : 1) : 0);
    // Each child is hashed from seed 0 and then combined in turn, so the order of the blocks
    // counts.
    for (const MarkdownBlock& b : item.blocks)
        seed = combine(seed, qHash(b, 0));
    return seed;
}

// Hashes the case and its payload only; the other members are always at
// their defaults, so equal blocks hash alike.
size_t qHash(const MarkdownBlock& block, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(block.kind));
    switch (block.kind) {
    case MarkdownBlock::Kind::Paragraph:
    case MarkdownBlock::Kind::Math:
        return combine(seed, block.text);
    case MarkdownBlock::Kind::Heading:
        return combine(combine(seed, block.level), block.text);
    case MarkdownBlock::Kind::List:
        seed = combine(combine(seed, block.ordered), block.start);
        for (const MarkdownListItem& item : block.items)
            seed = combine(seed, qHash(item, 0));
        return seed;
    case MarkdownBlock::Kind::Quote:
        for (const MarkdownBlock& b : block.blocks)
            seed = combine(seed, qHash(b, 0));
        return seed;
    case MarkdownBlock::Kind::Code:
        // value_or gives the same string for no language and for an empty one; mixing in has_value
        // first keeps the two apart.
        seed = combine(seed, block.language.has_value());
        return combine(combine(seed, block.language.value_or(QString())), block.text);
    case MarkdownBlock::Kind::Table:
        seed = combine(seed, block.header);
        // No lengths or separators are mixed in between alignments and rows, so equal hashes do
        // not prove equal tables; equality has to settle that.
        for (MarkdownAlignment a : block.alignments)
            seed = combine(seed, int(a));
        for (const QStringList& row : block.rows)
            seed = combine(seed, row);
        return seed;
    case MarkdownBlock::Kind::Rule:
        return seed;
    }
    // Reached only if kind holds none of the listed values. With no default case, a compiler can
    // warn when a new kind is not handled above.
    return seed;
}

} // namespace pelmar
