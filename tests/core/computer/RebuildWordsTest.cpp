/*
 * Pins the wording shown while the shared computer is updated, reset or reconnected to. The
 * functions under test take plain flags, names and lock values and return text, so the cases share
 * no state and can run in any order. Where several conditions hold at once, the cases fix which
 * one decides the text.
 */
#include "core/computer/RebuildWords.h"

#include <gtest/gtest.h>

namespace RebuildWordsTests {

using namespace pelmar;
namespace Words = RebuildWords;
using Kind = RebuildLock::Kind;

TEST(RebuildWords, ByKind)
{
    EXPECT_EQ(Words::title(Kind::reconnecting), "Recovering Pelmar's Computer");
    EXPECT_EQ(Words::retryAction(Kind::reset), "Retry Reset");
    EXPECT_EQ(Words::failedTitle(Kind::update), "Update failed");
}

TEST(RebuildWords, BlockedReasons)
{
    // A rebuild is also running here, yet the session-wide block is what gets reported, so the
    // second flag outranks the running kind.
    EXPECT_EQ(Words::blockedReason(true, true, Kind::update, true, true),
              "Further computer updates and resets are disabled for this session. Restart Pelmar after the "
              "computer is available again.");
    EXPECT_EQ(Words::blockedReason(true, false, Kind::reset, true, true), "The computer is already being rebuilt.");
    // The first flag picks update or reset. An update is held back by a false fifth flag and a
    // reset by a false fourth one, so the next case, with only the fourth false, gives no reason
    // for an update.
    EXPECT_EQ(Words::blockedReason(true, false, std::nullopt, true, false),
              "Open an agent to update the shared computer.");
    EXPECT_FALSE(Words::blockedReason(true, false, std::nullopt, false, true));
    EXPECT_EQ(Words::blockedReason(false, false, std::nullopt, false, true),
              "Open an agent to reset the shared computer.");
}

TEST(RebuildWords, Availability)
{
    // A false first flag decides alone, although the second and fourth are true.
    EXPECT_EQ(Words::availability(false, true, false, true), Words::Availability::unavailable);
    EXPECT_EQ(Words::availability(true, true, true, true), Words::Availability::queued);
    EXPECT_EQ(Words::availability(true, false, false, false), Words::Availability::busyOverride);
    EXPECT_EQ(Words::rawValue(Words::Availability::upToDate), "up-to-date");
}

TEST(RebuildWords, AgentList)
{
    struct Case {
        QStringList names;
        const char* phrase;
    };
    // At most two names are spelled out and the rest are counted. Blank names cannot be shown but
    // still count: "A", "" and " " give one name and 2 others, while two blanks leave just "2
    // agents".
    const Case cases[] = {
        {{"A", "B"}, "A and B"},
        {{"A", "B", "C"}, "A, B, and 1 other agent"},
        {{"A", "B", "C", "D"}, "A, B, and 2 other agents"},
        {{"A", " "}, "A and 1 other agent"},
        {{"A", "", " "}, "A and 2 other agents"},
        {{"", ""}, "2 agents"},
        {{" A "}, "A"},
        // Names are inserted once: a name never fills in a later slot.
        {{"%2", "x", "y", "z"}, "%2, x, and 2 other agents"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words::agentList(c.names), c.phrase) << c.phrase;
}

TEST(RebuildWords, BusyConfirmation)
{
    EXPECT_EQ(Words::busyMessage({"  Ada \n"}),
              "Ada is working right now. Waiting lets its current turn finish. Updating now recreates the computer "
              "and interrupts it. Files and logins are kept either way.");
    // A blank name and an empty list share this text, so the sentence never starts with a gap.
    const QString anonymous = QStringLiteral("An agent is working right now. Waiting lets its current turn finish. "
                                             "Updating now recreates the computer and interrupts it. Files and logins "
                                             "are kept either way.");
    EXPECT_EQ(Words::busyMessage({" "}), anonymous);
    EXPECT_EQ(Words::busyMessage({}), anonymous);

    const Words::Confirmation several = Words::busyConfirmation({"A", "B"});
    EXPECT_EQ(several.title, "Update while agents are working?");
    EXPECT_EQ(several.confirm, "Update when agents are done");
    EXPECT_EQ(several.secondary, "Update anyway");
    EXPECT_EQ(several.description, "A and B are working on Pelmar's computer right now. Updating recreates the "
                                   "computer and interrupts their current turns. Files and logins are kept.");
    // The title for one agent leaves the name out, unlike the message text.
    EXPECT_EQ(Words::busyConfirmation({"A"}).title, "An agent is working");
}

TEST(RebuildWords, ReconnectLines)
{
    using Stage = RebuildLock::Stage;
    EXPECT_EQ(Words::reconnectLines(Stage::starting, false),
              std::make_pair(QStringLiteral("Pelmar's computer restarting"),
                             std::optional<QString>(QStringLiteral("Starting Pelmar's computer"))));
    // Without a stage, the flag alone decides whether there is a second line.
    EXPECT_EQ(Words::reconnectLines(std::nullopt, true).second, "Reconnecting");
    EXPECT_EQ(Words::reconnectLines(std::nullopt, false),
              std::make_pair(QStringLiteral("Reconnecting"), std::optional<QString>()));
}

} // namespace RebuildWordsTests
