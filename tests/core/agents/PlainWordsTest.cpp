#include "core/agents/DictatedText.h"
#include "core/agents/PlainWords.h"

#include <gtest/gtest.h>

namespace PlainWordsTests {

namespace PlainWords = pelmar::PlainWords;
using pelmar::DictatedText;

TEST(PlainWords, PlainTextsPassTrimmed)
{
    EXPECT_EQ(PlainWords::orFallback(" \n "), u"");
    EXPECT_EQ(PlainWords::forError(" \n "), u"");
    EXPECT_EQ(PlainWords::orFallback("  The file is too large.  "), u"The file is too large.");
    EXPECT_EQ(PlainWords::forError("  The file is too large.\n"), u"The file is too large.");
}

TEST(PlainWords, TechnicalTextsFallBack)
{
    const QString fallback = PlainWords::serviceUnavailable();
    EXPECT_EQ(fallback, QString::fromUtf8("Pelmar isn’t available at the moment. Try again in a little while."));
    for (const char* text : {"Upload failed: status 413", "Rate limited: try later", "Anthropic is down",
             "OPENAI error", "sendPrompt: boom", "see https://x.test", "bad PELMAR_TOKEN value",
             "failed in index.ts", "Request (502: bad)", "It answered\nwith 404 then answered 500",
             "Unauthorized"})
        EXPECT_TRUE(PlainWords::looksTechnical(text)) << text;
    for (const char* text : {"SendPrompt: boom", "The file is too large.", "Tokenised words", "Only 12 left",
             "It answered\nwith 404"})
        EXPECT_FALSE(PlainWords::looksTechnical(text)) << text;

    EXPECT_EQ(PlainWords::orFallback("Upload failed: status 413"), fallback);
    EXPECT_EQ(PlainWords::forError("Upload failed: status 413"), u"Upload failed. Try again in a little while.");
    EXPECT_EQ(PlainWords::forError("Rate limited: try later"), fallback);
    EXPECT_EQ(PlainWords::forError("Failed.: status 500"), u"Failed. Try again in a little while.");
    EXPECT_EQ(PlainWords::forError("...: status 500"), fallback);
    EXPECT_EQ(PlainWords::forError("Anthropic is down", PlainWords::agentUnavailable()),
        PlainWords::agentUnavailable());
}

TEST(PlainWords, LengthLimits)
{
    const QString fallback = PlainWords::serviceUnavailable();
    const QString long221(221, u'a');
    EXPECT_EQ(PlainWords::orFallback(long221), fallback);
    EXPECT_EQ(PlainWords::orFallback(QString(220, u'a')), QString(220, u'a'));
    EXPECT_EQ(PlainWords::forError(long221), fallback);
    EXPECT_EQ(PlainWords::forError(QStringLiteral("Saving failed: ") + long221),
        u"Saving failed. Try again in a little while.");
    const QString head80(80, u'h');
    EXPECT_EQ(PlainWords::forError(head80 + QStringLiteral(": status 500")),
        head80 + QStringLiteral(". Try again in a little while."));
    EXPECT_EQ(PlainWords::forError(head80 + QStringLiteral("h: status 500")), fallback);
}

TEST(DictatedText, PartialAndFinalResults)
{
    DictatedText d("Hi");
    d.hear("hello", false);
    d.hear("hello there", true);
    EXPECT_EQ(d.text(), u"Hi hello there");
    EXPECT_EQ(d.settled, u"hello there");
    EXPECT_TRUE(d.hearing.isEmpty());

    DictatedText line("Dear Bo,\n");
    line.hear("thanks", false);
    EXPECT_EQ(line.text(), u"Dear Bo,\nthanks");
    EXPECT_EQ(DictatedText("draft").text(), u"draft");
}

TEST(DictatedText, RestartsAndNewPhrases)
{
    DictatedText d("Hi");
    d.settled = "hello there";
    d.hear(" Hello, there friend ", false);
    EXPECT_TRUE(d.settled.isEmpty());
    EXPECT_EQ(d.text(), u"Hi Hello, there friend");

    DictatedText p;
    p.hear("book a table for two", false);
    p.hear("at seven", false);
    EXPECT_EQ(p.settled, u"book a table for two");
    EXPECT_EQ(p.hearing, u"at seven");
    DictatedText same;
    same.hear("book a table for two", false);
    same.hear("book a", false);
    EXPECT_TRUE(same.settled.isEmpty());
    EXPECT_EQ(same.hearing, u"book a");

    same.hear("   ", true);
    EXPECT_EQ(same.settled, u"book a");
    EXPECT_TRUE(same.hearing.isEmpty());

    DictatedText punct;
    punct.settled = "?!";
    punct.hear("anything", false);
    EXPECT_TRUE(punct.settled.isEmpty());
    EXPECT_EQ(DictatedText::wordKey("Ça va, 2 fois!"), u"çava2fois");
    EXPECT_EQ(DictatedText::firstWordKey("  Hello, world"), u"hello");
}

} // namespace PlainWordsTests
