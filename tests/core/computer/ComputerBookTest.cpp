#include "core/computer/ComputerBook.h"

#include <gtest/gtest.h>

namespace ComputerBookTests {

using namespace pelmar;

namespace {

BoxStatus status(const char* state, const char* agentId = nullptr, JSON extra = JSON::object({}))
{
    JSON value = extra.setting("state", state);
    if (agentId)
        value = value.setting("agentId", agentId);
    return *BoxStatus::decode(value);
}

QString id(int n)
{
    return QStringLiteral("agent-%1").arg(n);
}

} // namespace

TEST(ComputerBook, ReadTokensDropStaleAnswers)
{
    ComputerBook book;
    EXPECT_EQ(book.readState(QStringLiteral("a")), ComputerReadState::unknown);
    const auto token = book.beginRead("a");
    ASSERT_EQ(token, 1);
    EXPECT_FALSE(book.beginRead("a")) << "a second read while one is in flight";

    // A pushed status moves the attempt on: the read's answer files nothing.
    book.applyPushedStatus(status("hibernated"), QStringLiteral("a"));
    const ComputerBook pushed = book;
    book.finishRead("a", *token, status("running"));
    EXPECT_EQ(book, pushed);
    EXPECT_EQ(book.status(QStringLiteral("a"))->state, "hibernated");

    // After the read ends, the next one gets the next token.
    const auto next = book.beginRead("a");
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, *token + 2);
    book.endRead("a", *next);
    EXPECT_EQ(book.beginRead("a"), *next + 1);
}

TEST(ComputerBook, ReadOutcomes)
{
    ComputerBook book;
    auto token = book.beginRead("a");
    book.finishRead("a", *token, std::nullopt);
    EXPECT_EQ(book.readState(QStringLiteral("a")), ComputerReadState::known);
    EXPECT_EQ(book.phase(QStringLiteral("a")), ComputerPhase::off);

    // A failure shows as an error until the next read begins.
    token = book.beginRead("b");
    book.failRead("b", *token);
    EXPECT_EQ(book.readState(QStringLiteral("b")), ComputerReadState::error);
    token = book.beginRead("b");
    EXPECT_EQ(book.readState(QStringLiteral("b")), ComputerReadState::unknown);

    // A late answer after a timed-out read still files when nothing newer came.
    book.failRead("b", *token);
    book.lateReadStatus("b", *token, status("running"));
    EXPECT_EQ(book.readState(QStringLiteral("b")), ComputerReadState::known);

    // A failed read keeps the status it had.
    token = book.beginRead("b");
    book.failRead("b", *token);
    EXPECT_EQ(book.readState(QStringLiteral("b")), ComputerReadState::known);
    EXPECT_EQ(book.status(QStringLiteral("b"))->state, "running");
}

TEST(ComputerBook, StatusNamingAnotherAgentIsFiledThere)
{
    ComputerBook book;
    const auto token = book.beginRead("a");
    book.finishRead("a", *token, status("running", "b"));
    EXPECT_EQ(book.status(QStringLiteral("b"))->state, "running");
    EXPECT_FALSE(book.status(QStringLiteral("a")));
    EXPECT_FALSE(book.entry(QStringLiteral("a"))->reading);
    EXPECT_EQ(book.order, (QStringList{"a", "b"}));
}

TEST(ComputerBook, StartsCarryTheGeneration)
{
    ComputerBook book;
    book.watch("a");
    EXPECT_EQ(book.beginEnsure("a"), 0);
    EXPECT_FALSE(book.beginEnsure("a"));
    EXPECT_TRUE(book.demanded.contains("a"));
    EXPECT_EQ(book.phase(QStringLiteral("a")), ComputerPhase::starting);

    book.invalidate(true);
    EXPECT_FALSE(book.isEnsuring(QStringLiteral("a")));
    book.endEnsure("a", 0, status("running"), false);
    EXPECT_FALSE(book.status(QStringLiteral("a"))) << "a start of the old connection files nothing";
    EXPECT_TRUE(book.demanded.contains("a"));

    const auto generation = book.beginEnsure("a");
    ASSERT_EQ(generation, 1);
    book.endEnsure("a", *generation, std::nullopt, true);
    EXPECT_EQ(book.readState(QStringLiteral("a")), ComputerReadState::error);
    book.lateEnsureStatus("a", *generation, status("running"));
    EXPECT_EQ(book.readState(QStringLiteral("a")), ComputerReadState::known);
}

TEST(ComputerBook, DiskPressureFollowsTheLastFiledStatus)
{
    ComputerBook book;
    book.recordStatus(status("running", nullptr, JSON::object({{"diskPressure", JSON::object({{"level", "hard"}})}})),
                      "a");
    ASSERT_TRUE(book.diskPressure);
    book.recordStatus(status("running"), "b");
    EXPECT_FALSE(book.diskPressure);
    book.setDiskPressure(JSON::object({{"level", "soft"}}));
    EXPECT_TRUE(book.diskPressure);
    book.setDiskPressure(JSON());
    EXPECT_FALSE(book.diskPressure);
}

TEST(ComputerBook, LatestStatusSkipsEntriesWithout)
{
    ComputerBook book;
    book.recordStatus(status("running"), "a");
    book.track("b");
    EXPECT_EQ(book.latestStatus()->state, "running");
    book.recordStatus(status("hibernated"), "c");
    book.recordStatus(status("off"), "a");
    EXPECT_EQ(book.latestStatus()->state, "off");
    EXPECT_EQ(book.order, (QStringList{"b", "c", "a"}));
}

TEST(ComputerBook, WatchersCatchUpAndInvalidation)
{
    ComputerBook book;
    book.watch("a");
    book.watch("b");
    book.unwatch("b");
    book.unwatch("b");
    EXPECT_EQ(book.entry(QStringLiteral("b"))->watchers, 0);
    book.beginEnsure("a");
    book.beginEnsure("b");
    const auto token = book.beginRead("a");
    book.recordStatus(status("running", nullptr, JSON::object({{"diskPressure", 1}})), "b");

    EXPECT_EQ(book.watchedDemanded(), std::make_pair(QStringList{"a"}, QStringList{"a"}));
    EXPECT_EQ(book.catchUp(), std::make_pair(QStringList{"a"}, QStringList{"a"}));
    EXPECT_FALSE(book.entry(QStringLiteral("a"))->reading);
    book.finishRead("a", *token, status("running"));
    EXPECT_FALSE(book.status(QStringLiteral("a"))) << "the caught-up read's answer is stale";

    book.recordStatus(status("running"), "a");
    book.invalidate(false);
    EXPECT_EQ(book.order, QStringList{"a"});
    EXPECT_EQ(book.readState(QStringLiteral("a")), ComputerReadState::unknown);
    EXPECT_EQ(book.entry(QStringLiteral("a"))->watchers, 1);
    EXPECT_FALSE(book.entries.contains("b"));
    EXPECT_TRUE(book.demanded.isEmpty());
    EXPECT_FALSE(book.diskPressure);
    EXPECT_EQ(book.generation, 1);
}

TEST(ComputerBook, EvictsTheOldestUnpinnedEntry)
{
    ComputerBook book;
    book.watch(id(0));
    for (int i = 1; i <= 32; ++i)
        book.track(id(i));
    EXPECT_EQ(book.entries.size(), 32);
    EXPECT_FALSE(book.entries.contains(id(1))) << "the oldest unpinned goes, the watched one stays";
    EXPECT_TRUE(book.entries.contains(id(0)));
    EXPECT_EQ(book.order.size(), 32);
}

TEST(ComputerBook, ANewEntryStaysWhileAllOlderOnesArePinned)
{
    ComputerBook book;
    for (int i = 0; i < 32; ++i)
        book.watch(id(i));
    book.track(QStringLiteral("new"));
    EXPECT_EQ(book.entries.size(), 33);
    book.watch("new");
    ASSERT_TRUE(book.beginRead("new"));
    EXPECT_EQ(book.entry(QStringLiteral("new"))->watchers, 1);

    // Once an older one is let go, the book shrinks back to its capacity.
    book.unwatch(id(3));
    EXPECT_EQ(book.entries.size(), 32);
    EXPECT_FALSE(book.entries.contains(id(3)));
    EXPECT_TRUE(book.entries.contains("new"));
}

} // namespace ComputerBookTests
