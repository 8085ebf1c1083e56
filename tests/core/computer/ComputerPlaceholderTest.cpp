/*
 * Checks which wording, progress and flags stand in for a computer's screen, and how a list of
 * running helpers is read and stepped through. The preview and full variants start from a read
 * state and a phase, while make takes conditions already worked out, so its cases pin down which
 * one wins when several hold. Placeholders are compared as whole values or by message, so a
 * changed word fails here too. The helper cases go from raw JSON to a list, then to picking,
 * cycling and splitting it.
 */
#include "core/computer/ComputerHelper.h"
#include "core/computer/ComputerPlaceholder.h"

#include <gtest/gtest.h>

namespace ComputerPlaceholderTests {

using namespace pelmar;

using RS = ComputerReadState;
using Phase = ComputerPhase;

TEST(ComputerPlaceholder, Preview)
{
    EXPECT_FALSE(ComputerPlaceholder::preview("Researcher", RS::known, Phase::running, std::nullopt));
    EXPECT_EQ(ComputerPlaceholder::preview("Researcher", RS::known, Phase::starting, std::nullopt),
              (ComputerPlaceholder{"Booting up the computer", std::nullopt, true, false}));
    // The phase does not count until the state has been read: running with an unknown state still
    // gives the booting text.
    EXPECT_EQ(ComputerPlaceholder::preview("Researcher", RS::unknown, Phase::running, std::nullopt)->message,
              "Booting up the computer");
    // An error outranks the phase and drops the progress of 40; compare the known case below,
    // which keeps it.
    EXPECT_EQ(ComputerPlaceholder::preview("Researcher", RS::error, Phase::pulling, 40),
              (ComputerPlaceholder{"Can't reach Researcher's screen", std::nullopt, false, true}));
    EXPECT_EQ(ComputerPlaceholder::preview("Researcher", RS::known, Phase::pulling, 40),
              (ComputerPlaceholder{"Setting up the computer", 40, true, false}));
}

TEST(ComputerPlaceholder, Full)
{
    const ComputerPlaceholder switching{QStringLiteral("Switching to Researcher's screen\u2026"), std::nullopt, true,
                                        false};
    // With an unknown state and a false last argument, off and local give the same switching text,
    // so the phase has no say yet.
    EXPECT_EQ(ComputerPlaceholder::full("Researcher", RS::unknown, Phase::off, std::nullopt, false), switching);
    EXPECT_EQ(ComputerPlaceholder::full("Researcher", RS::unknown, Phase::local, std::nullopt, false), switching);
    EXPECT_EQ(ComputerPlaceholder::full("Researcher", RS::unknown, Phase::off, std::nullopt, true).message,
              "Booting up the computer");
    EXPECT_EQ(ComputerPlaceholder::full("Researcher", RS::error, Phase::off, std::nullopt, false),
              (ComputerPlaceholder{"Can't reach Researcher's screen", std::nullopt, false, true}));
    EXPECT_EQ(ComputerPlaceholder::full("Researcher", RS::known, Phase::local, std::nullopt, false),
              (ComputerPlaceholder{ComputerPlaceholder::localText(), std::nullopt, false, false}));
    // A true last argument also beats the pulling phase and discards its progress of 42; the same
    // call with false keeps both.
    EXPECT_EQ(ComputerPlaceholder::full("Researcher", RS::known, Phase::pulling, 42, true),
              (ComputerPlaceholder{"Booting up the computer", std::nullopt, true, false}));
    EXPECT_EQ(ComputerPlaceholder::full("Researcher", RS::known, Phase::pulling, 42, false),
              (ComputerPlaceholder{"Setting up the computer", 42, true, false}));
}

TEST(ComputerPlaceholder, Make)
{
    // Both leading flags are set here, and the first wins over the second, the given text and the
    // progress of 3.
    EXPECT_EQ(ComputerPlaceholder::make(true, true, "R", "x", false, 3).message, "Switching to R's screen\u2026");
    EXPECT_EQ(ComputerPlaceholder::make(false, true, "R", "x", true, 3),
              (ComputerPlaceholder{"Can't reach R's screen", std::nullopt, false, true}));
    EXPECT_EQ(ComputerPlaceholder::make(false, false, "R", "Waiting", false, std::nullopt),
              (ComputerPlaceholder{"Waiting", std::nullopt, false, false}));
    EXPECT_EQ(ComputerPlaceholder::make(false, false, "R", std::nullopt, true, std::nullopt).message,
              "Booting up the computer");
    // Progress outranks the given text: a value of 5 replaces "Waiting" with the setting-up
    // message and turns the first flag on.
    EXPECT_EQ(ComputerPlaceholder::make(false, false, "R", "Waiting", false, 5),
              (ComputerPlaceholder{"Setting up the computer", 5, true, false}));
}

TEST(ComputerPlaceholder, FailureTextShowsOnlyPlainShortDetails)
{
    const QString headline = ComputerPlaceholder::screenNotConnecting();
    const QString fallback = headline + QStringLiteral(" Try again in a little while.");
    // The detail is trimmed at both ends before it is joined to the headline with a single space.
    EXPECT_EQ(ComputerPlaceholder::failureText(headline, QStringLiteral("  The desktop closed the connection.\n")),
              headline + QStringLiteral(" The desktop closed the connection."));
    EXPECT_EQ(ComputerPlaceholder::failureText(headline, QStringLiteral("Could not open port 5900.")), fallback);
    // The length limit is inclusive: 221 characters give the fallback, while 220 are shown in
    // full.
    EXPECT_EQ(ComputerPlaceholder::failureText(headline, QString(221, u'a')), fallback);
    EXPECT_EQ(ComputerPlaceholder::failureText(headline, QString(220, u'a')), headline + u' ' + QString(220, u'a'));
    // A detail that is blank after trimming counts as no detail at all.
    EXPECT_EQ(ComputerPlaceholder::failureText(headline, QStringLiteral(" \n\t")), fallback);
    EXPECT_EQ(ComputerPlaceholder::failureText(headline, std::nullopt), fallback);
}

TEST(ComputerHelper, DecodesRunningComputerUseSubagents)
{
    const JSON good = JSON::object(
        {{"status", "running"}, {"subagentType", "computerUse"}, {"subagentId", "s1"}, {"title", "  Browser \n"}});
    // Three of the seven survive: s1 with its title trimmed, and s3 and s4, whose blank or numeric
    // title becomes "Subagent". A finished status, a missing type, an empty id and a bare string
    // each drop the element without failing the rest.
    const QList<JSON> elements{
        good,
        good.setting("status", "done"),
        JSON::object({{"status", "running"}, {"subagentId", "s2"}}),
        good.setting("subagentId", ""),
        good.setting("subagentId", "s3").setting("title", "   "),
        good.setting("subagentId", "s4").setting("title", 4),
        JSON("s5"),
    };
    EXPECT_EQ(ComputerHelper::list(elements),
              (QList<ComputerHelper>{{"s1", "Browser"}, {"s3", "Subagent"}, {"s4", "Subagent"}}));
}

TEST(ComputerHelper, ChoosingAndCycling)
{
    const QList<ComputerHelper> helpers{{"a", "A"}, {"b", "B"}, {"c", "C"}};
    EXPECT_EQ(ComputerHelper::activeId(helpers, QStringLiteral("b")), "b");
    // An id that is no longer in the list falls back to the first helper; an empty list has
    // nothing to fall back to.
    EXPECT_EQ(ComputerHelper::activeId(helpers, QStringLiteral("gone")), "a");
    EXPECT_FALSE(ComputerHelper::activeId({}, QStringLiteral("a")));

    EXPECT_EQ(ComputerHelper::cycle(helpers, QStringLiteral("b"), 1), "c");
    EXPECT_EQ(ComputerHelper::cycle(helpers, QStringLiteral("c"), 1), "a");
    EXPECT_EQ(ComputerHelper::cycle(helpers, QStringLiteral("a"), -1), "c");
    // No current id counts as standing on the first helper, so one step forward lands on b, not a.
    EXPECT_EQ(ComputerHelper::cycle(helpers, std::nullopt, 1), "b");
    EXPECT_FALSE(ComputerHelper::cycle({{"a", "A"}}, QStringLiteral("a"), 1));

    EXPECT_EQ(ComputerHelper::strip(4), (ComputerHelper::Strip{4, 0, true}));
    // Four entries fit whole, but five give 3 shown and 2 left over; the flag is true when nothing
    // is left over.
    EXPECT_EQ(ComputerHelper::strip(5), (ComputerHelper::Strip{3, 2, false}));
    EXPECT_EQ(ComputerHelper::strip(0), (ComputerHelper::Strip{0, 0, true}));
}

} // namespace ComputerPlaceholderTests
