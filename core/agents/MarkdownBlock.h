#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelmar {

// The block tree of a Markdown text. A block's text keeps its inline markup
// (emphasis, links, code spans, inline maths) for the views to render.
//
// The three types refer to one another, so they share this header; nested
// blocks live in std::vector because QList cannot hold a type that is still
// being defined.

enum class MarkdownAlignment : quint8 { Leading, Center, Trailing };

struct MarkdownBlock;

struct MarkdownListItem {
    // Absent for a plain item, false for "[ ] ", true for "[x] ".
    std::optional<bool> checked;
    std::vector<MarkdownBlock> blocks;

    bool operator==(const MarkdownListItem& other) const;
};

struct MarkdownBlock {
    enum class Kind : quint8 { Paragraph, Heading, List, Quote, Code, Table, Rule, Math };

    Kind kind = Kind::Paragraph;
    // Paragraph, heading, code and maths text.
    QString text;
    // Heading level, 1 to 6.
    int level = 0;
    // Lists: numbered or bulleted, the number of the first item (1 for
    // bullets), and the items.
    bool ordered = false;
    int start = 1;
    std::vector<MarkdownListItem> items;
    // A quote's own blocks.
    std::vector<MarkdownBlock> blocks;
    // A code block's language as written after the fence.
    std::optional<QString> language;
    // Tables: alignments and every row have as many entries as the header.
    QStringList header;
    QList<MarkdownAlignment> alignments;
    QList<QStringList> rows;

    static MarkdownBlock paragraph(QString text);
    static MarkdownBlock heading(int level, QString text);
    static MarkdownBlock list(bool ordered, int start, std::vector<MarkdownListItem> items);
    static MarkdownBlock quote(std::vector<MarkdownBlock> blocks);
    static MarkdownBlock code(std::optional<QString> language, QString text);
    static MarkdownBlock table(QStringList header, QList<MarkdownAlignment> alignments, QList<QStringList> rows);
    static MarkdownBlock rule();
    static MarkdownBlock math(QString text);

    bool operator==(const MarkdownBlock& other) const = default;
};

size_t qHash(const MarkdownBlock& block, size_t seed = 0);
size_t qHash(const MarkdownListItem& item, size_t seed = 0);

} // namespace pelmar
