#pragma once

#include "core/agents/MarkdownBlock.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace pelmar {

// The result of recognising a list-item line. Counts are in user-perceived
// characters; `contentOffset` is the same position in UTF-16 units.
struct ListMarker {
    int indent = 0;
    bool ordered = false;
    int start = 1;
    int contentStart = 0;
    qsizetype contentOffset = 0;

    bool operator==(const ListMarker&) const = default;
};

// Message texts and Markdown files as a tree of blocks, plus inline maths.
// A line-oriented parser of its own, not CommonMark: a fixed set of block
// forms tried in a fixed order. Positions and counts are in user-perceived
// characters.
namespace Markdown {

// The parse of `text`, cached by the text as passed; any thread.
QList<MarkdownBlock> blocks(const QString& text);

// The same parse without the cache (whole files).
QList<MarkdownBlock> parse(const QString& text);

// The body of a text that is exactly one backtick-fenced block with the
// info string `language`; nothing otherwise.
std::optional<QString> fencedBody(const QString& text, const QString& language);

// Line tests. Each takes one line (trimmed unless said otherwise).
struct Fence {
    QString fence;
    std::optional<QString> language;
};
std::optional<Fence> openingFence(QStringView trimmedLine);
// The length of the opening run of a display-maths block of dollars.
std::optional<int> dollarFence(QStringView trimmedLine);
struct Heading {
    int level = 0;
    QString text;
};
std::optional<Heading> heading(QStringView trimmedLine);
bool isRule(QStringView trimmedLine);
// Takes the raw line: indentation counts.
std::optional<ListMarker> listMarker(QStringView rawLine);
int leadingSpaces(QStringView rawLine);
QStringList tableCells(QStringView line);
std::optional<QList<MarkdownAlignment>> alignmentRow(QStringView line);

// Inline maths: "$$…$$", "\(…\)" and "\[…\]" inside running text. A single
// dollar is never maths, so prices stay text.
struct MathRun {
    bool math = false;
    QString text;

    bool operator==(const MathRun&) const = default;
};
// The text cut into plain and maths runs, or nothing when it holds no
// complete formula.
std::optional<QList<MathRun>> inlineMath(const QString& text);
// The start of the first run of exactly `length` dollars at or after
// `from` among `characters`.
std::optional<qsizetype> mathRunEnd(const QList<QStringView>& characters, qsizetype from, qsizetype length);
// A formula with one space or line feed of padding taken off each end.
QString trimMathPadding(QStringView text);

} // namespace Markdown

} // namespace pelmar
