/*
 * Checks how the messages between two agents become display rows: time stamps, and messages marked
 * as first or last in a run by one sender. The helpers build entries at fixed Berlin times, and
 * the resulting rows are condensed into a short string, so a whole layout can be compared at once.
 * Separate tests cover which entries are selected, how senders are named, and the ordering of
 * parties by name.
 */
#include "core/agents/ExchangeRow.h"

#include "core/agents/Entry.h"
#include "core/common/ChatCalendar.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace ExchangeRowTests {

using namespace pelmar;

namespace {

// A fixed time zone keeps the day boundary, and with it the stamps, independent of the machine
// running the tests.
const ChatCalendar& berlin()
{
    static const ChatCalendar calendar("gregorian", "Europe/Berlin");
    return calendar;
}

// Milliseconds of a Berlin wall-clock time on 10 March 2026.
double at(int hour, int minute, int second = 0, int dayOffset = 0)
{
    const QDateTime local(QDate(2026, 3, 10).addDays(dayOffset), QTime(hour, minute, second),
                          QTimeZone("Europe/Berlin"));
    return double(local.toMSecsSinceEpoch());
}

// A message to the peer (sent by the own agent) or from it.
Entry message(const QString& id, bool fromPeer, std::optional<double> ms, JSON content = "text")
{
    JSON::Object raw{{"id", id}, {"kind", "message"}, {"content", content}};
    raw.insert(fromPeer ? "fromAgent" : "toAgent", JSON::object({{"id", "peer"}, {"name", "Pia"}}));
    // Without a time the field is left out entirely, which is how an undated entry looks to the
    // code under test.
    if (ms)
        raw.insert("timestampMs", *ms);
    return *Entry::fromJSON(JSON(raw));
}

// "S" for a stamp, else "<id><first ? '[' : ''><last ? ']' : ''>".
QString shape(const QList<ExchangeRow>& rows)
{
    QStringList parts;
    for (const ExchangeRow& row : rows) {
        if (row.stamp()) {
            parts << "S";
        } else {
            // A row that is not a stamp holds a message, so the pointer can be used without a
            // further check.
            const ExchangeRow::Message* m = row.message();
            parts << (m->first ? "[" : "") + m->id + (m->last ? "]" : "");
        }
    }
    return parts.join(' ');
}

QString rowsShape(const QList<Entry>& entries)
{
    return shape(ExchangeRow::rows(entries, "me", "Me", "peer", berlin()));
}

} // namespace

TEST(ExchangeRow, StampsAndRunsFollowSendersAndGaps)
{
    // A stamp precedes the first dated message and any that comes 900 seconds or more later: 10:00
    // to 10:15 gets one, 10:00 to 10:05 does not. A new day forces one even though 23:58 and 00:03
    // are five minutes apart. A stamp also ends the run, hence "[a] S [b]". Undated messages and
    // small steps back in time add no stamp and leave the run whole.
    const struct {
        const char* name;
        QList<Entry> entries;
        QString shape;
    } cases[] = {
        {"none", {}, ""},
        {"single dated", {message("a", true, at(10, 0))}, "S [a]"},
        {"single undated", {message("a", true, std::nullopt)}, "[a]"},
        {"same sender 5 min", {message("a", true, at(10, 0)), message("b", true, at(10, 5))}, "S [a b]"},
        {"exactly 900 s", {message("a", true, at(10, 0)), message("b", true, at(10, 15))}, "S [a] S [b]"},
        {"midnight", {message("a", true, at(23, 58)), message("b", true, at(0, 3, 0, 1))}, "S [a] S [b]"},
        {"alternating",
         {message("a", true, at(10, 0)), message("b", false, at(10, 0, 30)), message("c", true, at(10, 1))},
         "S [a] [b] [c]"},
        {"undated joins the run",
         {message("a", true, at(10, 0)), message("b", true, std::nullopt), message("c", true, at(10, 10))},
         "S [a b c]"},
        {"earlier by less than 15 min", {message("a", true, at(10, 10)), message("b", true, at(10, 0))}, "S [a b]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowsShape(c.entries), c.shape) << c.name;
}

TEST(ExchangeRow, SendersIdsAndSelection)
{
    JSON::Object third{{"id", "x"}, {"kind", "message"}, {"toAgent", JSON::object({{"id", "other"}})}};
    JSON::Object neither{{"id", "y"}, {"kind", "message"}, {"content", "hm"}};
    JSON::Object call{{"id", "z"}, {"kind", "message"}, {"fromAgent", JSON::object({{"id", "voice-call:c:1"}})}};
    // The first two entries are dropped, one addressed to another agent and one naming no agent.
    // The other two remain and share a stamp, which makes three rows.
    const QList<Entry> entries = {*Entry::fromJSON(JSON(third)), *Entry::fromJSON(JSON(neither)),
                                  message("a", false, at(9, 0), 5), message("b", true, at(9, 1))};
    const QList<ExchangeRow> rows = ExchangeRow::rows(entries, "me", "Me", "peer", berlin());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].id(), "stamp-a");
    // Stamps count in seconds while entries carry milliseconds, hence the division.
    EXPECT_EQ(rows[0].stamp()->date, at(9, 0) / 1000);
    // The content was the number 5, which reads as empty text, but the message still gets its row.
    EXPECT_EQ(*rows[1].message(), (ExchangeRow::Message{"a", Party{"me", "Me"}, "", true, true}));
    EXPECT_EQ(rows[2].message()->sender, (Party{"peer", "Pia"}));
    // A voice call's id is excluded even when it is the very peer asked for.
    EXPECT_TRUE(ExchangeRow::rows({*Entry::fromJSON(JSON(call))}, "me", "Me", "voice-call:c:1", berlin()).isEmpty());
}

TEST(ExchangeRow, SortedByNameIgnoresCaseAndIsStable)
{
    // A case-sensitive sort would put "alice" last, after the capitals. The two Sams compare equal
    // and must keep their input order, 1 before 4.
    const QList<Party> sorted =
        ExchangeRow::sortedByName({{"1", "Sam"}, {"2", "Bob"}, {"3", "alice"}, {"4", "Sam"}});
    EXPECT_EQ(sorted, (QList<Party>{{"3", "alice"}, {"2", "Bob"}, {"1", "Sam"}, {"4", "Sam"}}));
}

} // namespace ExchangeRowTests
