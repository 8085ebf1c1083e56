// The code colouriser with highlight.js in the web module's hidden page.
#include "WebPages.h"

#include "app/viewers/private/CodeColours.h"

#include <gtest/gtest.h>

namespace CodeColoursPageTests {

using namespace pelmar;
using namespace pelmar::webtest;

std::optional<CodeColours::Runs> codeColoursPageRuns(const QString& code, const QString& language)
{
    std::optional<CodeColours::Runs> runs;
    bool done = false;
    CodeColours::shared().highlight(code, language, nullptr, [&](std::optional<CodeColours::Runs> got) {
        runs = std::move(got);
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return runs;
}

// The colour of the run that covers `word` in `code`.
std::optional<CodeColours::Token> codeColoursAt(const CodeColours::Runs& runs, const QString& code, const QString& word)
{
    const qsizetype at = code.indexOf(word);
    for (const CodeColours::Run& run : runs)
        if (at >= run.start && at + word.size() <= run.start + run.length)
            return run.colour;
    return std::nullopt;
}

TEST(CodeColoursPage, ColoursTokensOfKnownLanguages)
{
    const QString js = QStringLiteral("function greet(name) {\n  // say it\n  return \"hi \" + name + 42;\n}\n");
    const std::optional<CodeColours::Runs> runs = codeColoursPageRuns(js, QStringLiteral("javascript"));
    ASSERT_TRUE(runs) << "highlight.js did not load";
    qsizetype covered = 0;
    for (const CodeColours::Run& run : *runs)
        covered += run.length;
    EXPECT_EQ(covered, js.size()) << "the runs cover the code";
    EXPECT_EQ(codeColoursAt(*runs, js, "function"), CodeColours::Token::keyword);
    EXPECT_EQ(codeColoursAt(*runs, js, "return"), CodeColours::Token::keyword);
    EXPECT_EQ(codeColoursAt(*runs, js, "\"hi \""), CodeColours::Token::string);
    EXPECT_EQ(codeColoursAt(*runs, js, "42"), CodeColours::Token::number);
    EXPECT_EQ(codeColoursAt(*runs, js, "// say it"), CodeColours::Token::comment);
    EXPECT_EQ(codeColoursAt(*runs, js, "greet"), CodeColours::Token::title);

    const QString diff = QStringLiteral("-old line\n+new line\n");
    const std::optional<CodeColours::Runs> marked = codeColoursPageRuns(diff, QStringLiteral("diff"));
    ASSERT_TRUE(marked);
    EXPECT_EQ(codeColoursAt(*marked, diff, "+new line"), CodeColours::Token::string);
    EXPECT_EQ(codeColoursAt(*marked, diff, "-old line"), CodeColours::Token::deletion);

    // A language highlight.js does not know gives none; the page loaded once.
    EXPECT_FALSE(codeColoursPageRuns(QStringLiteral("x"), QStringLiteral("no-such-language")));
    EXPECT_EQ(CodeColours::shared().loads(), 1);
}

} // namespace CodeColoursPageTests
