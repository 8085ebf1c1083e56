#pragma once

#include "core/agents/MarkdownBlock.h"

#include <QList>
#include <QStringView>

#include <vector>

namespace pelmar {

// The block parser's cursor over a run of lines. Nested structures (a
// quote, a list item) get a reader of their own over their own lines.
//
// Lines are views into the text being parsed, which must outlive the
// reader; blocks copy what they keep.
class MarkdownReader {
public:
    // Quotes and list items nest at most this deep; a deeper marker is
    // kept as paragraph text, so no line can exhaust the stack.
    static constexpr int maxDepth = 32;
    // Tables keep at most this many columns: every row is padded to the
    // header, so an absurdly wide header would multiply each short row.
    static constexpr int maxTableColumns = 64;

    explicit MarkdownReader(QList<QStringView> lines, int depth = 0);

    QList<QStringView> lines;
    qsizetype index = 0;

    std::vector<MarkdownBlock> parse();
    void readList(std::vector<MarkdownBlock>& out);
    void readTable(std::vector<MarkdownBlock>& out);

private:
    void readFence(std::vector<MarkdownBlock>& out, char16_t fence, const std::optional<QString>& language);
    void readDollarMath(std::vector<MarkdownBlock>& out, int run);
    void readBracketMath(std::vector<MarkdownBlock>& out, QStringView first);
    void readQuote(std::vector<MarkdownBlock>& out);

    int m_depth = 0;
};

} // namespace pelmar
