/*
 * Checks the scripted data the demo starts from: the roster, the chats behind it and the builders
 * that shape single entries. The seed takes the present time as an argument and counts its times
 * back from it, so the tests pass a fixed number and compare exact times; with 0 an agent's time
 * is simply its offset in negative milliseconds. Several tests hold two parts of the seed against
 * each other, such as a chat's preview or last activity against its entries.
 */
#include "core/agents/Preview.h"
#include "core/demo/DemoData.h"
#include "core/requests/FlightsCard.h"

#include <gtest/gtest.h>

namespace DemoDataTests {

using namespace pelmar;

namespace {

// Keeps the order of the list, so comparing the result checks the roster's order as well as its
// members.
QStringList ids(const QList<Agent>& agents)
{
    QStringList list;
    for (const Agent& agent : agents)
        list.append(agent.id);
    return list;
}

// Returns a reference into the list, so the list must outlive it: hold the seed in a variable
// first instead of passing a temporary. For an unknown id it records a failure and returns an
// empty static agent, which lets the test go on with a valid reference.
const Agent& find(const QList<Agent>& agents, const QString& id)
{
    for (const Agent& agent : agents) {
        if (agent.id == id)
            return agent;
    }
    static const Agent none;
    ADD_FAILURE() << "no agent " << id.toStdString();
    return none;
}

TEST(DemoData, RosterHasThePersonasThenTheGroupAndTheGalleryBetweenThem)
{
    EXPECT_EQ(ids(DemoData::seed(false, 0).agents),
              QStringList({"pelmar", "bookkeeper", "helpdesk", "researcher", "launch-squad"}));
    const DemoData::Seed seed = DemoData::seed(true, 0);
    EXPECT_EQ(ids(seed.agents), QStringList({"pelmar", "bookkeeper", "helpdesk", "researcher", "cards", "launch-squad"}));

    const Agent& cards = find(seed.agents, "cards");
    EXPECT_EQ(cards.description, "Every card Pelmar draws.");
    EXPECT_EQ(cards.colour, "magenta");
    // This is 77 minutes back, the time of the gallery's last entry.
    EXPECT_EQ(cards.lastActivityAt, -4'620'000);

    const Agent& group = find(seed.agents, "launch-squad");
    EXPECT_TRUE(group.isGroup);
    EXPECT_EQ(group.memberIds, QStringList({"pelmar", "researcher", "helpdesk"}));
    EXPECT_TRUE(group.hasUnread);
    EXPECT_EQ(group.unreadCount, 1);
    EXPECT_EQ(group.lastActivityAt, -2'400'000);
}

TEST(DemoData, ActivityTimesCountBackFromNow)
{
    const QList<Agent> agents = DemoData::seed(false, 0).agents;
    EXPECT_EQ(find(agents, "pelmar").lastActivityAt, 0);
    // In minutes these are 70, then 180 (3 hours) and 1560 (26 hours).
    EXPECT_EQ(find(agents, "bookkeeper").lastActivityAt, -4'200'000);
    EXPECT_EQ(find(agents, "helpdesk").lastActivityAt, -10'800'000);
    EXPECT_EQ(find(agents, "researcher").lastActivityAt, -93'600'000);
    for (const Agent& agent : agents) {
        EXPECT_TRUE(agent.notifyOnUpdates) << agent.id.toStdString();
        EXPECT_EQ(agent.stamp.epoch, "");
    }
}

TEST(DemoData, AgentsWhoExchangedMessagesListEachOther)
{
    const QList<Agent> agents = DemoData::seed(false, 0).agents;
    EXPECT_TRUE(find(agents, "pelmar").conversationPartnerIds.contains("researcher"));
    EXPECT_TRUE(find(agents, "researcher").conversationPartnerIds.contains("pelmar"));
    // Both sides list each other; parties outside the roster (a voice
    // call's caller) are never partners.
    for (const Agent& agent : agents)
        for (const QString& partner : agent.conversationPartnerIds) {
            EXPECT_TRUE(ids(agents).contains(partner)) << partner.toStdString();
            // Checked for each agent's partners in turn, so a partner entered on one side only
            // fails here.
            EXPECT_TRUE(find(agents, partner).conversationPartnerIds.contains(agent.id)) << partner.toStdString();
        }
}

TEST(DemoData, PreviewsComeFromTheNewestEntryThatHasOne)
{
    const DemoData::Seed seed = DemoData::seed(false, 1'000'000);
    // Works out the preview a given entry would have, or none when the chat has no such entry. The
    // checks below thereby name the entry a preview comes from and don't repeat its wording.
    auto previewOf = [&](const QString& chat, const QString& entryId) {
        for (const Entry& entry : seed.transcripts.value(chat)) {
            if (entry.id == entryId)
                return Preview::line(entry.kind, entry.raw);
        }
        return std::optional<QString>();
    };
    EXPECT_EQ(find(seed.agents, "launch-squad").lastMessagePreview, previewOf("launch-squad", "g1m"));
    EXPECT_EQ(find(seed.agents, "pelmar").lastMessagePreview, previewOf("pelmar", "m2a"));
    // Two missing previews would compare equal above; this makes sure there is one.
    EXPECT_TRUE(find(seed.agents, "pelmar").lastMessagePreview.has_value());
}

TEST(DemoData, EveryScriptedEntryIsAnEntryInItsOrder)
{
    const double now = 1'700'000'000'000;
    const DemoData::Seed seed = DemoData::seed(true, now);
    // The lists give the order as well as the ids: an entry that is missing, added or moved fails
    // the comparison.
    const struct {
        const char* chat;
        QStringList ids;
    } chats[] = {
        {"pelmar", {"m0u", "m0a", "m4t", "m4f", "m5t", "m5f", "m1a", "m1f", "m2u", "m7r", "m2a"}},
        {"helpdesk", {"i0u", "i0a", "i0c", "i0b", "i1a"}},
        {"bookkeeper", {"t0u", "t0a", "t0f", "t1c0", "t1c1", "t1c2", "t1c3", "t1a"}},
        {"researcher", {"s0u", "s0a", "s0f", "s0b", "s1c0", "s1c1", "s1c2", "s1c3"}},
        {"launch-squad", {"g0u", "g0y", "g0s", "g0m", "g1u", "g1m"}},
    };
    for (const auto& chat : chats) {
        QStringList got;
        for (const Entry& entry : seed.transcripts.value(chat.chat))
            got.append(entry.id);
        EXPECT_EQ(got, chat.ids) << chat.chat;
    }
    EXPECT_EQ(seed.transcripts.value("cards").size(), 21);
    EXPECT_EQ(DemoData::seededChats(now).value("pelmar").size(), seed.transcripts.value("pelmar").size());

    // The group's lines name who spoke.
    const QList<Entry> group = seed.transcripts.value("launch-squad");
    EXPECT_EQ(group[1].raw.value(u"author"), JSON::object({{"id", "helpdesk"}, {"name", "Helpdesk"}}));
    EXPECT_EQ(group[5].raw.value(u"author"), JSON::object({{"id", "pelmar"}, {"name", "Pelmar"}}));
}

// The sidebar tells each chat's time from its agent's last activity, and
// the chat shows its last entry's: the two are one time.
TEST(DemoData, EachChatWasLastActiveAtItsLastEntry)
{
    const double now = 1'700'000'000'000;
    const DemoData::Seed seed = DemoData::seed(true, now);
    for (const Agent& agent : seed.agents) {
        const QList<Entry> chat = seed.transcripts.value(agent.id);
        if (chat.isEmpty())
            continue;
        const std::optional<double> last = chat.constLast().timestampMs();
        // Stops here if either time is missing, since both are dereferenced next.
        ASSERT_TRUE(last && agent.lastActivityAt) << agent.id.toStdString();
        // In minutes ago, as the script writes them.
        EXPECT_EQ((now - *agent.lastActivityAt) / 60'000, (now - *last) / 60'000) << agent.id.toStdString();
    }
}

TEST(DemoData, BuildersStampAndShapeTheirEntries)
{
    EXPECT_EQ(DemoData::textEntry("a", "hi", 0, 10'000'000).value(u"timestampMs"), JSON(10'000'000));
    // 82.5 minutes are 82.5 × 60,000 = 4,950,000 ms, so part minutes count.
    EXPECT_EQ(DemoData::textEntry("a", "hi", 82.5, 10'000'000).value(u"timestampMs"), JSON(10'000'000 - 4'950'000));
    // The path is taken as relative to /home/box, and its space is percent-encoded.
    EXPECT_EQ(DemoData::attachmentEntry("f", "exports/Payouts September.pdf", 0, 0).value(u"message"),
              JSON::object({{"type", "attachment"}, {"url", "file:///home/box/exports/Payouts%20September.pdf"}}));
    // A "#" or "?" in a name must not cut the address short.
    EXPECT_EQ(DemoData::attachmentEntry("f", "a/b #1?.txt", 0, 0).value(u"message")->value(u"url"),
              JSON("file:///home/box/a/b%20%231%3F.txt"));
    // An id with no known name serves as the name too.
    EXPECT_EQ(DemoData::withAuthor(JSON::object({{"id", "x"}}), "agent-zz").value(u"author"),
              JSON::object({{"id", "agent-zz"}, {"name", "agent-zz"}}));
}

TEST(DemoData, CallLinesGoFromAndToTheCallParty)
{
    const QList<JSON> lines = DemoData::voiceCallEntries(
        "c", "call-demo-bookkeeper", 71, {{true, "One"}, {false, "Two"}, {true, "Three"}}, 10, 1'000'000);
    ASSERT_EQ(lines.size(), 3);
    // The party's id joins the second and third arguments with colons after a fixed prefix.
    const JSON party = JSON::object({{"id", "voice-call:call-demo-bookkeeper:71"}, {"name", "Jordan"}});
    EXPECT_EQ(lines[0].value(u"id"), JSON("c0"));
    EXPECT_EQ(lines[2].value(u"id"), JSON("c2"));
    EXPECT_EQ(lines[0].value(u"role"), JSON("user"));
    // A line flagged true has the role user and comes from the party. One flagged false has the
    // role assistant, goes to the party and carries the extra kind.
    EXPECT_EQ(lines[0].value(u"fromAgent"), party);
    EXPECT_EQ(lines[1].value(u"role"), JSON("assistant"));
    EXPECT_EQ(lines[1].value(u"toAgent"), party.setting("kind", "agent"));
    // All lines share the call's time: 10 minutes before 1,000,000 is 1,000,000 − 600,000 =
    // 400,000.
    for (const JSON& line : lines)
        EXPECT_EQ(line.value(u"timestampMs"), JSON(400'000));
    EXPECT_TRUE(DemoData::voiceCallEntries("c", "x", 1, {}, 0, 0).isEmpty());
}

TEST(DemoData, GalleryRunsFromNinetyToSeventySevenMinutesBack)
{
    const double now = 50'000'000;
    const QList<JSON> gallery = DemoData::cardsTranscript(now);
    ASSERT_EQ(gallery.size(), 21);
    // 90 minutes are 5,400,000 ms and 77 minutes are 4,620,000 ms.
    EXPECT_EQ(gallery.first().value(u"timestampMs"), JSON(now - 5'400'000));
    EXPECT_EQ(gallery.last().value(u"timestampMs"), JSON(now - 4'620'000));
    // Entries 15 to 19 follow in six-second steps from 77.6 minutes back: the fifth is at now −
    // 4,632,000, still 12 seconds before the last entry.
    for (qsizetype i = 15; i < 20; ++i)
        EXPECT_EQ(gallery[i].value(u"timestampMs"), JSON(now - 4'656'000 + double(i - 15) * 6000)) << i;
    for (const JSON& entry : gallery)
        EXPECT_TRUE(Entry::fromJSON(entry)) << entry.encodedData().toStdString();

    // The answered flight's checkout points at the traveller form.
    EXPECT_EQ(gallery[18].value(u"id"), JSON("x12f"));
    EXPECT_EQ(gallery[19].value(u"message")->value(u"purchase")->value(u"flight")->value(u"formEntryId"),
              JSON("x12f"));
    EXPECT_EQ(gallery[17].value(u"purchaseState"), JSON("ordered"));
    EXPECT_FALSE(gallery[16].value(u"purchaseState"));

    // The flight blocks read as the chat's flight cards.
    for (qsizetype i : {7, 8}) {
        // Entries 7 and 8 hold four and two offers. The assert stops the test when a block doesn't
        // parse, as the card is dereferenced after it.
        const auto card = FlightsCard::fromText(*gallery[i].value(u"message")->value(u"content")->stringValue());
        ASSERT_TRUE(card) << i;
        EXPECT_EQ(card->offers.size(), i == 7 ? 4 : 2);
        // The fare rules come as the service sends them, for the wording
        // to word: a fixed value or an amount before " fee".
        for (const FlightOffer& offer : card->offers) {
            // Accepts an exact phrase or a fixed frame around an amount, such as "Refund minus $"
            // with a sum after it, or "$" up to " fee". A rule reworded in the script fails here.
            EXPECT_TRUE(QStringList({"Full refund", "No refund", "Not stated"}).contains(offer.refundable)
                        || offer.refundable.startsWith(u"Refund minus $"))
                << offer.airline.toStdString() << ": " << offer.refundable.toStdString();
            EXPECT_TRUE(QStringList({"Free", "Not allowed", "Not stated"}).contains(offer.changeable)
                        || (offer.changeable.startsWith(u'$') && offer.changeable.endsWith(u" fee")))
                << offer.airline.toStdString() << ": " << offer.changeable.toStdString();
        }
    }
}

TEST(DemoData, FlightOfferIsTheSeattleFlight)
{
    const JSON& offer = DemoData::flightOffer();
    EXPECT_EQ(offer.value(u"offerId"), JSON("off_0000DemoDeltaSeaLax"));
    EXPECT_EQ(offer.value(u"total"), JSON("$233.40"));
    EXPECT_TRUE(offer.value(u"passengers")->element(0)->value(u"id")->stringValue()->startsWith("pas_0000Demo"));
    // Equal addresses, not just equal values: both calls hand out the same object, which is why a
    // reference to it can be kept.
    EXPECT_EQ(&offer, &DemoData::flightOffer());
}

} // namespace

} // namespace DemoDataTests
