#include "core/agents/Markdown.h"

#include <gtest/gtest.h>

namespace InlineMathTests {

using namespace pelmar;

namespace {

// Runs written as "plain|$maths$|plain"; "none" when there is no maths.
QString describe(const QString& text)
{
    const auto runs = Markdown::inlineMath(text);
    if (!runs)
        return QStringLiteral("none");
    QStringList parts;
    for (const Markdown::MathRun& r : *runs)
        parts.append(r.math ? u'$' + r.text + u'$' : r.text);
    return parts.join(u'|');
}

} // namespace

TEST(InlineMath, CutsTextIntoPlainAndMathsRuns)
{
    const std::pair<const char*, const char*> cases[] = {
        {"costs $5 and $10", "none"},
        {"a $$x^2$$ b", "a |$x^2$| b"},
        {"$$ x $$", "$x$"},
        {"$$  x  $$", "$ x $"},
        {"$$ x$$", "$ x$"},
        {"$$a$$$", "none"},
        {"$$a$b$$", "$a$b$"},
        {"$$$a$$$ and $$b$$", "$a$| and |$b$"},
        {"\\(x\\) and \\[y\\]", "$x$| and |$y$"},
        {"\\\\(x\\)", "none"},
        {"\\(\\)", "$$"},
        {"$$ unclosed", "none"},
        {"\\(x", "none"},
        {"cost $5 or $$x$$", "cost $5 or |$x$"},
        {"\u00e9 $$\u00e9\u0301$$ \U0001F44D", "\u00e9 |$\u00e9\u0301$| \U0001F44D"},
        {"$$\u0301x$$", "none"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(describe(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(InlineMath, PaddingAndClosingRuns)
{
    EXPECT_EQ(Markdown::trimMathPadding(u" x "), QStringLiteral("x"));
    EXPECT_EQ(Markdown::trimMathPadding(u"\nx\n"), QStringLiteral("x"));
    EXPECT_EQ(Markdown::trimMathPadding(u"  "), QStringLiteral("  "));
    EXPECT_EQ(Markdown::trimMathPadding(u" x"), QStringLiteral(" x"));
    const QString s = QStringLiteral("a$$b$$$c$$");
    QList<QStringView> chars;
    for (qsizetype i = 0; i < s.size(); ++i)
        chars.append(QStringView(s).sliced(i, 1));
    EXPECT_EQ(Markdown::mathRunEnd(chars, 0, 3), 4);
    EXPECT_EQ(Markdown::mathRunEnd(chars, 4, 2), 8);
    EXPECT_FALSE(Markdown::mathRunEnd(chars, 0, 4));
}

TEST(InlineMath, UnclosedOpenersAreNotRescanned)
{
    // Each opener would otherwise search the rest of the text for a closer.
    const QString openers = QStringLiteral("\\( \\[ ").repeated(50000);
    EXPECT_FALSE(Markdown::inlineMath(openers));
    const auto runs = Markdown::inlineMath(openers + QStringLiteral("$$x$$"));
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2);
    EXPECT_EQ(runs->last(), (Markdown::MathRun{true, QStringLiteral("x")}));
}

} // namespace InlineMathTests
