#include "core/agents/Entry.h"
#include "core/localexec/LocalAsk.h"
#include "core/localexec/LocalToolAsk.h"

#include <gtest/gtest.h>

namespace LocalAskTests {

using namespace pelmar;

namespace {

Entry askEntry(const QString& id, JSON ask)
{
    JSON message = JSON::object({{"type", "local-tool-permission"}});
    if (!ask.isNull())
        message = message.setting("ask", ask);
    return *Entry::fromJSON(JSON::object({{"id", id}, {"kind", "send-message"}, {"message", message}}));
}

JSON status(const char* value)
{
    return JSON::object({{"requestId", "r"}, {"action", "run-command"}, {"target", "ls"}, {"status", value}});
}

} // namespace

TEST(LocalAsk, ReadingAsksFromEntries)
{
    EXPECT_EQ(LocalAsk::fromEntry(askEntry("e", JSON())), std::nullopt);
    EXPECT_EQ(LocalAsk::fromEntry(askEntry("e", JSON("odd"))), (LocalAsk{"e", "", "", "", "pending"}));
    EXPECT_EQ(LocalAsk::fromEntry(askEntry("e", status("always"))), (LocalAsk{"e", "r", "run-command", "ls", "always"}));
}

TEST(LocalAsk, FirstPendingSkipsOtherStatusesAndTakesTheEarliest)
{
    const QList<Entry> entries{askEntry("a", status("Pending")), askEntry("b", status("denied")),
                               askEntry("c", status("pending")), askEntry("d", status("pending"))};
    EXPECT_EQ(LocalAsk::firstPending(entries)->entryId, QStringLiteral("c"));
    EXPECT_EQ(LocalAsk::firstPending(entries.mid(0, 2)), std::nullopt);
    // "Pending" is not pending: the chat shows its answered line.
    EXPECT_EQ(LocalToolAsk::resultLine("Pending"), QStringLiteral("Pelmar can run commands on your computer this time."));
    EXPECT_EQ(LocalToolAsk::resultLine("expired"),
              QStringLiteral("Pelmar was not allowed to run commands on your computer."));
    EXPECT_EQ(LocalToolAsk::fromRaw("allow-once"), LocalToolAsk::Resolution::AllowOnce);
    EXPECT_EQ(LocalToolAsk::fromRaw("Allow-once"), std::nullopt);
}

} // namespace LocalAskTests
