#include "core/agents/Markdown.h"
#include "core/agents/MarkdownReader.h"

#include <gtest/gtest.h>

#include <thread>

namespace MarkdownTests {

using namespace pelmar;

namespace {

QString describe(const std::vector<MarkdownBlock>& blocks);

QString describe(const MarkdownBlock& b)
{
    switch (b.kind) {
    case MarkdownBlock::Kind::Paragraph:
        return QStringLiteral("p(%1)").arg(b.text);
    case MarkdownBlock::Kind::Heading:
        return QStringLiteral("h%1(%2)").arg(b.level).arg(b.text);
    case MarkdownBlock::Kind::List: {
        QString s = QStringLiteral("%1%2[").arg(b.ordered ? u"ol" : u"ul").arg(b.start);
        for (const MarkdownListItem& item : b.items) {
            s += item.checked ? (*item.checked ? u"x" : u"o") : u"";
            s += u'{' + describe(item.blocks) + u'}';
        }
        return s + u']';
    }
    case MarkdownBlock::Kind::Quote:
        return u"q{" + describe(b.blocks) + u'}';
    case MarkdownBlock::Kind::Code:
        return QStringLiteral("code%1(%2)").arg(b.language ? u':' + *b.language : QString()).arg(b.text);
    case MarkdownBlock::Kind::Table: {
        QString s = u"table[" + b.header.join(u'|') + u"]";
        for (MarkdownAlignment a : b.alignments)
            s += a == MarkdownAlignment::Leading ? u'L' : a == MarkdownAlignment::Center ? u'C' : u'R';
        for (const QStringList& row : b.rows)
            s += u'[' + row.join(u'|') + u']';
        return s;
    }
    case MarkdownBlock::Kind::Rule:
        return QStringLiteral("hr");
    case MarkdownBlock::Kind::Math:
        return QStringLiteral("math(%1)").arg(b.text);
    }
    return {};
}

QString describe(const std::vector<MarkdownBlock>& blocks)
{
    QStringList parts;
    for (const MarkdownBlock& b : blocks)
        parts.append(describe(b));
    return parts.join(u' ');
}

QString describe(const QString& text)
{
    const QList<MarkdownBlock> blocks = Markdown::parse(text);
    return describe(std::vector<MarkdownBlock>(blocks.begin(), blocks.end()));
}

struct Case {
    const char* text;
    const char* expected;
};

} // namespace

TEST(Markdown, BlockFormsAreRecognisedInTheirOrder)
{
    const Case cases[] = {
        {"", ""},
        {"\n  \n\t\n", ""},
        {"a\r\nb", "p(a\nb)"},
        {"a\rb", "p(a\rb)"},
        {"   text\n    code", "p(text\ncode)"},
        {"## Title ##", "h2(Title)"},
        {"# C#", "h1(C)"},
        {"#Title", "p(#Title)"},
        {"####### Title", "p(####### Title)"},
        {"### ", "p(###)"},
        {"---\n* * *\n___\n- - -", "hr hr hr hr"},
        {"```\nlet x\n\nmore", "code(let x\n\nmore)"},
        {"```Math\nx^2\n```", "math(x^2)"},
        {"```math \nx\n```", "math(x)"},
        {"```js\n  a\n```js\nafter", "code:js(  a) p(after)"},
        {"````\nx\n```", "code:`(x)"},
        {"~~~py\nx\n~~~", "code:py(x)"},
        {"$$\nx\n$$$\ntail", "math(x) p(tail)"},
        {"$$ x $$", "p($$ x $$)"},
        {"$$$\nx\n$$\ny", "math(x\n$$\ny)"},
        {"\\[ x \\]", "math(x)"},
        {"\\[ x \\] tail", "p(\\[ x \\] tail)"},
        {"\\[ a\nb\n \\]\nc", "math(a\nb) p(c)"},
        {"\\[\nb", "math(b)"},
        {"> a\nb", "q{p(a)} p(b)"},
        {"> a\n>> b\n>\n> c", "q{p(a) q{p(b)} p(c)}"},
        {"a\n> b", "p(a) q{p(b)}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(Markdown, ListsFollowTheirMarkersIndentAndBlankLines)
{
    const Case cases[] = {
        {"1. a\n\n2. b", "ol1[{p(a)}] ol2[{p(b)}]"},
        {"1) a\n2) b", "ol1[{p(a)}{p(b)}]"},
        {"1. a\n- b", "ol1[{p(a)}] ul1[{p(b)}]"},
        {"- a\n  - b", "ul1[{p(a) ul1[{p(b)}]}]"},
        {"- a\nlazy", "ul1[{p(a\nlazy)}]"},
        {"- a\n# H", "ul1[{p(a)}] h1(H)"},
        {"- a\n\n  more\n- b", "ul1[{p(a) p(more)}{p(b)}]"},
        {"- [ ] buy\n- [x] sold\n- [X] gone", "ul1[o{p(buy)}x{p(sold)}x{p(gone)}]"},
        {"- [ ]buy", "ul1[{p([ ]buy)}]"},
        {"-", "p(-)"},
        {"1.", "p(1.)"},
        {"- ", "ul1[{}]"},
        {"1. ", "ol1[{}]"},
        {"1234567890. ten digits", "p(1234567890. ten digits)"},
        {"123456789. nine", "ol123456789[{p(nine)}]"},
        {"\t- tab", "p(- tab)"},
        {"\u0663. arabic three", "ol1[{p(arabic three)}]"},
        {"- a\n  ```\n  code\n  ```", "ul1[{p(a) code(code)}]"},
        {"* a\n+ b", "ul1[{p(a)}{p(b)}]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(Markdown, TablesNeedAnAlignmentRow)
{
    const Case cases[] = {
        {"| a | b |\n|---|:-:|\n| 1 |", "table[a|b]LC[1|]"},
        {"a | b\n--: | :--\nx | y | z\nplain", "table[a|b]RL[x|y] p(plain)"},
        {"| a |\n| --- | |", "p(| a |\n| --- | |)"},
        {"a \\| b | c\n| - | - |", "table[a | b|c]LL"},
        {"| a | b | c |\n| - |", "table[a|b|c]LLL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;

    EXPECT_EQ(Markdown::tableCells(u"| a | b |"), QStringList({"a", "b"}));
    EXPECT_EQ(Markdown::tableCells(u"a \\| b"), QStringList({"a | b"}));
    EXPECT_EQ(Markdown::tableCells(u"x \\|"), QStringList({"x |"}));
    EXPECT_FALSE(Markdown::alignmentRow(u"---"));
    EXPECT_TRUE(Markdown::alignmentRow(u":--"));
}

TEST(Markdown, CountsUserPerceivedCharacters)
{
    // A combining mark on a marker makes it another character.
    EXPECT_EQ(describe(QString::fromUtf8("#\u0301 Title")), QString::fromUtf8("p(#\u0301 Title)"));
    EXPECT_EQ(describe(QString::fromUtf8("-\u0301 item")), QString::fromUtf8("p(-\u0301 item)"));
    // Digits from the mathematical block: two units each, one character.
    const auto marker = Markdown::listMarker(QString::fromUtf8("  \U0001D7D0\U0001D7D1. x"));
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->start, 1);
    EXPECT_EQ(marker->indent, 2);
    EXPECT_EQ(marker->contentStart, 6);
    EXPECT_EQ(marker->contentOffset, 8);
    EXPECT_EQ(describe(QString::fromUtf8("# caf\u00e9 \U0001F44D\U0001F3FD #")), QString::fromUtf8("h1(caf\u00e9 \U0001F44D\U0001F3FD)"));
}

TEST(Markdown, DeepNestingStaysOnTheHeap)
{
    const QString quotes(100000, u'>');
    const QList<MarkdownBlock> blocks = Markdown::parse(quotes + u" deep");
    ASSERT_EQ(blocks.size(), 1);
    const MarkdownBlock* b = &blocks[0];
    int depth = 0;
    while (b->kind == MarkdownBlock::Kind::Quote) {
        ASSERT_EQ(b->blocks.size(), 1u);
        b = &b->blocks[0];
        ++depth;
    }
    EXPECT_EQ(depth, MarkdownReader::maxDepth);
    EXPECT_EQ(b->kind, MarkdownBlock::Kind::Paragraph);
    EXPECT_TRUE(b->text.endsWith(u"> deep"));

    QString bullets;
    for (int i = 0; i < 5000; ++i)
        bullets += u"- ";
    EXPECT_FALSE(Markdown::parse(bullets + u"x").isEmpty());
}

TEST(Markdown, WideTablesKeepABoundedNumberOfColumns)
{
    QString text = QStringLiteral("|a").repeated(5000) + u"|\n" + QStringLiteral("|-").repeated(5000) + u"|\n";
    text += QStringLiteral("|\n").repeated(2000);
    const QList<MarkdownBlock> blocks = Markdown::parse(text);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].header.size(), MarkdownReader::maxTableColumns);
    EXPECT_EQ(blocks[0].alignments.size(), MarkdownReader::maxTableColumns);
    EXPECT_EQ(blocks[0].rows.size(), 2000);
    EXPECT_EQ(blocks[0].rows[0].size(), MarkdownReader::maxTableColumns);
}

TEST(Markdown, CachedBlocksEqualAFreshParseFromAnyThread)
{
    const QString text = QStringLiteral("# T\n\n- a\n- b\n\n```\nx\n```");
    const QList<MarkdownBlock> fresh = Markdown::parse(text);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                // Enough distinct texts to pass the bound and empty the cache.
                const QString other = QStringLiteral("p %1 %2").arg(t).arg(i);
                if (Markdown::blocks(other) != Markdown::parse(other) || Markdown::blocks(text) != fresh)
                    ++mismatches;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(qHash(Markdown::blocks(text)[1]), qHash(fresh[1]));
    EXPECT_NE(Markdown::blocks(QStringLiteral("a\r\nb")), QList<MarkdownBlock>()) ;
    EXPECT_EQ(Markdown::blocks(QStringLiteral("a\r\nb")), Markdown::blocks(QStringLiteral("a\nb")));
}

TEST(Markdown, FencedBodyNeedsExactlyOneFence)
{
    const QString lang = QStringLiteral("pelmar-flights");
    EXPECT_EQ(Markdown::fencedBody(QStringLiteral("```pelmar-flights\n{...}\n```"), lang), QStringLiteral("{...}"));
    EXPECT_EQ(Markdown::fencedBody(QStringLiteral("  \n```pelmar-flights \n\n{\"a\":1}\n\n```\n"), lang), QStringLiteral("{\"a\":1}"));
    EXPECT_FALSE(Markdown::fencedBody(QStringLiteral("Here:\n```pelmar-flights\n{...}\n```"), lang));
    EXPECT_FALSE(Markdown::fencedBody(QStringLiteral("```pelmar-flights\n{...}\n```\n```\n"), lang));
    EXPECT_FALSE(Markdown::fencedBody(QStringLiteral("```json\n{...}\n```"), lang));
    EXPECT_FALSE(Markdown::fencedBody(QStringLiteral("```pelmar-flights```"), lang));
}

} // namespace MarkdownTests
