/*
 * Holds the fixed data the demo starts from, and the builders that give chat entries their shape.
 * seed() brings it together: it parses the scripted chats, lists the agents and the group, and
 * then works out previews and conversation partners from the parsed entries. Times are ages
 * counted back from the time the caller passes in, so nothing here reads a clock. Several facts
 * are written in more than one place, such as the flight's price and the routine's id, and must be
 * changed together.
 */
#include "core/demo/DemoData.h"

#include "core/agents/Preview.h"

#include <QSet>
#include <QUrl>

#include <cmath>

namespace pelmar::DemoData {

// Turns an age into a point in time, rounding the age to whole milliseconds: 70 minutes is
// 4,200,000 ms before nowMs, and 0 is nowMs itself.
double stamp(double minutes, double nowMs)
{
    return nowMs - double(std::llround(minutes * 60000.0));
}

namespace {

// An object that Entry::fromJSON does not accept is left out without a word, so a mistyped seed
// line shows up only as a gap in the chat.
QList<Entry> entries(const QList<JSON>& objects)
{
    QList<Entry> result;
    result.reserve(objects.size());
    for (const JSON& object : objects) {
        if (auto entry = Entry::fromJSON(object))
            result.append(*entry);
    }
    return result;
}

// The preview of the newest entry that has one.
std::optional<QString> newestPreview(const QList<Entry>& chat)
{
    // Walks back from the end, so "newest" means last in the list and timestamps play no part.
    // Entries without a preview line are passed over.
    for (auto it = chat.crbegin(); it != chat.crend(); ++it) {
        if (auto line = Preview::line(it->kind, it->raw))
            return line;
    }
    return std::nullopt;
}

} // namespace

// The table is built on first use and lives until the program ends, so the reference stays good.
// Its order is the order of the agents in the seed. The last value is the age in minutes of the
// agent's latest activity, and equals the age of the last line in that agent's chat.
const QList<Persona>& personas()
{
    static const QList<Persona> table = {
        {"pelmar", "Pelmar", "Chief of Staff", "Runs your day and hands work to the rest of the team.", "blue", 0},
        {"bookkeeper", "Bookkeeper", "Bookkeeping", "Keeps the books, the runway and the invoices straight.", "green",
         70},
        {"helpdesk", "Helpdesk", "Customer support", "Answers tickets from your help docs and flags the hard ones.",
         "violet", 180},
        {"researcher", "Researcher", "Customer research", "Reads what customers say and brings back what matters.",
         "orange", 1560},
    };
    return table;
}

namespace Sample {
QString firstName()
{
    return QStringLiteral("Jordan");
}
// Begins with what firstName() gives, and the family name is written out again in the flight
// form's prefill, so change all three together.
QString fullName()
{
    return QStringLiteral("Jordan Ellis");
}
QString email()
{
    return QStringLiteral("jordan@quillfen.example");
}
// The same number stands without spaces in the flight form's prefill.
QString phone()
{
    return QStringLiteral("+1 415 555 0134");
}
QString website()
{
    return QStringLiteral("https://pelmar.example");
}
QString password()
{
    return QStringLiteral("demo-password-not-real");
}
} // namespace Sample

// Fills in only what a persona knows. The preview and the partners depend on the chats, so seed()
// adds them once all agents are listed.
Agent personaAgent(const Persona& persona, double nowMs)
{
    Agent agent;
    agent.id = persona.id;
    agent.name = persona.name;
    agent.title = persona.title;
    agent.description = persona.description;
    agent.colour = persona.colour;
    agent.lastActivityAt = stamp(persona.minutes, nowMs);
    agent.notifyOnUpdates = true;
    return agent;
}

JSON withAuthor(const JSON& entry, const QString& agentId)
{
    // The id serves as the name when no persona has it. The group and the gallery's "cards" agent
    // are not in personas(), so they would be shown by id.
    QString name = agentId;
    for (const Persona& persona : personas()) {
        if (persona.id == agentId) {
            name = persona.name;
            break;
        }
    }
    return entry.setting(QStringLiteral("author"), JSON::object({{"id", agentId}, {"name", name}}));
}

const JSON& flightOffer()
{
    // Shared by everyone who asks, so it is handed out as const, and callers add travellers to a
    // copy. The values agree with each other: 2:30 PM to 5:10 PM is the 2h 40m of the duration.
    static const JSON offer = JSON::object({
        {"offerId", "off_0000DemoDeltaSeaLax"},
        {"route", "Seattle to Los Angeles"},
        {"airline", "Delta Air Lines"},
        {"logo", "https://images.example/airlines/DL.png"},
        {"date", "Sat, Oct 10"},
        {"from", "SEA"},
        {"to", "LAX"},
        {"depart", "2:30 PM"},
        {"arrive", "5:10 PM"},
        {"duration", "2h 40m"},
        {"stops", "Nonstop"},
        {"priceNote", "1 adult · Economy · Delta Main Basic · One way"},
        {"total", "$233.40"},
        {"documentsRequired", false},
        {"passengers", JSON::array({JSON::object({{"id", "pas_0000DemoAdult01"}, {"type", "adult"}})})},
        {"test", true},
    });
    return offer;
}

// Gives only the message; the caller wraps it in an entry with an id and a time. The flight member
// makes answerPurchase take its flight path.
JSON flightPurchaseMessage(const JSON& flight, const QString& url)
{
    // Amounts are in cents, so 23340 is the $233.40 of the texts. The price appears in the
    // content, the purchase, its item and its totals, and again in flightOffer(); nothing works
    // one out from another.
    return JSON::object({
        {"type", "purchase"},
        {"content", "Flight Seattle to Los Angeles · Sat, Oct 10 · $233.40"},
        {"purchase", JSON::object({
                         {"merchant", "Delta Air Lines"},
                         {"domain", "delta.example"},
                         {"url", url},
                         {"amount", 23340},
                         {"currency", "usd"},
                         {"total", "$233.40"},
                         {"items", JSON::array({JSON::object({{"name", "Flight Seattle to Los Angeles, Sat, Oct 10"},
                                                              {"quantity", 1},
                                                              {"unitAmount", 23340}})})},
                         {"totals", JSON::array({JSON::object(
                                        {{"type", "total"}, {"label", "Total"}, {"amount", 23340}})})},
                         {"card", JSON::object({{"brand", "Visa"}, {"last4", "1234"}})},
                         {"test", true},
                         {"link", JSON::object({{"credentialType", "card"}, {"context", "Demo"}, {"test", true}})},
                         {"flight", flight},
                     })},
    });
}

// An agent's words to the user sit inside a message object, unlike user and agent-to-agent lines,
// which hold their content at the top of the entry.
JSON textEntry(const QString& id, const QString& text, double minutes, double nowMs)
{
    return JSON::object({
        {"kind", "send-message"},
        {"id", id},
        {"message", JSON::object({{"type", "text"}, {"content", text}})},
        {"timestampMs", stamp(minutes, nowMs)},
    });
}

JSON attachmentEntry(const QString& id, const QString& path, double minutes, double nowMs)
{
    // The characters a URL path may hold as they are; everything else (a
    // space, a "#", a "?") is escaped so the address keeps its meaning.
    const QByteArray encoded = QUrl::toPercentEncoding(path, QByteArrayLiteral("/!$&'()*+,;=:@"));
    return JSON::object({
        {"kind", "send-message"},
        {"id", id},
        {"message", JSON::object({{"type", "attachment"},
                                  {"url", QString(QStringLiteral("file:///home/box/") + QString::fromLatin1(encoded))}})},
        {"timestampMs", stamp(minutes, nowMs)},
    });
}

// The automation id is fixed to the one in seededRoutine(), whatever name is passed, so the name
// should be that routine's.
JSON automationEntry(const QString& id, const QString& routineName, double minutes, double nowMs)
{
    return JSON::object({
        {"kind", "event"},
        {"id", id},
        {"timestampMs", stamp(minutes, nowMs)},
        {"event", JSON::object({{"type", "automation-changed"},
                                {"action", "created"},
                                {"automationId", "demo-monday-launch-check"},
                                {"automationName", routineName}})},
    });
}

// Turns a call into ordinary message entries, one for each line, as if the agent had talked with
// another agent whose id stands for the call. With no lines the result is empty.
QList<JSON> voiceCallEntries(const QString& idPrefix, const QString& callId, qint64 number,
                             const QList<CallLine>& lines, double minutes, double nowMs)
{
    // For example "voice-call:call-demo-bookkeeper:71". All lines of the call carry this same id.
    const QString party = QStringLiteral("voice-call:") + callId + u':' + QString::number(number);
    // Taken once, so the lines share a time and only their order in the list tells which was said
    // first.
    const double time = stamp(minutes, nowMs);
    QList<JSON> result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CallLine& line = lines[i];
        JSON::Object entry{
            {"kind", "message"},
            {"id", QString(idPrefix + QString::number(i))},
            {"role", line.byUser ? "user" : "assistant"},
            {"content", line.text},
            {"isStreaming", false},
            {"timestampMs", time},
        };
        // The direction follows agentExchange: the caller's words come from the party, the agent's
        // go to it. Both use the user's first name, since the user is the one on the call.
        if (line.byUser)
            entry.insert("fromAgent", JSON::object({{"id", party}, {"name", Sample::firstName()}}));
        else
            entry.insert("toAgent", JSON::object({{"id", party}, {"name", Sample::firstName()}, {"kind", "agent"}}));
        result.append(JSON(std::move(entry)));
    }
    return result;
}

// The schedule is a cron line: minute 0, hour 9, any day and month, weekday 1, which is Monday.
// The description beside it says the same in words and is not worked out from it.
JSON seededRoutine()
{
    return JSON::object({
        {"id", "demo-monday-launch-check"},
        {"name", "Monday launch check"},
        {"prompt", "Check where Thursday's launch stands and tell me what needs me this week."},
        {"schedule", "0 9 * * 1"},
        {"triggerDescription", "Every Monday at 9:00 AM"},
        {"isEnabled", true},
    });
}

// The two lists are meant to be told apart by their effect: drafting a document is allowed, while
// sending, paying and deleting are blocked.
JSON seededAutoReview()
{
    return JSON::object({
        {"isEnabled", true},
        {"allowInstructions", JSON::array({"Read my calendar and email", "Search the web",
                                           "Draft documents and spreadsheets"})},
        {"blockInstructions", JSON::array({"Send emails or messages for me", "Make purchases or pay for anything",
                                           "Delete files or calendar events"})},
    });
}

// One entry of each kind. The kind decides which other members an entry has: a login has a site
// and a password, a contact an address. The ids are fixed, so they are the same in every run.
QList<JSON> seededCredentials()
{
    return {
        JSON::object({
            {"id", "5d1f9a3e-2b7c-4e8a-9f60-1c2d3e4f5a6b"},
            {"kind", "login"},
            {"name", "GitHub"},
            {"website", "github.example"},
            {"site", "github.example"},
            {"username", Sample::email()},
            {"password", Sample::password()},
            {"hints", "Use for work"},
        }),
        JSON::object({
            {"id", "8a7b6c5d-4e3f-4a2b-8c1d-0e9f8a7b6c5d"},
            {"kind", "contact"},
            {"name", "Home"},
            {"fullName", Sample::fullName()},
            {"email", Sample::email()},
            {"phone", Sample::phone()},
            {"addressLine1", "1 Market Street"},
            {"city", "San Francisco"},
            {"region", "CA"},
            {"postalCode", "94105"},
            {"country", "US"},
        }),
    };
}

// Works in an order that matters: chats first, then all agents, then previews, then partners, as
// each stage reads what the ones before it made.
Seed seed(bool gallery, double nowMs)
{
    QHash<QString, QList<JSON>> chats = seededChats(nowMs);
    // Added before the parsing below, so the gallery's cards go through the same step as the
    // scripted chats.
    if (gallery)
        chats.insert(QStringLiteral("cards"), cardsTranscript(nowMs));

    Seed result;
    for (auto it = chats.cbegin(); it != chats.cend(); ++it)
        result.transcripts.insert(it.key(), entries(it.value()));

    for (const Persona& persona : personas())
        result.agents.append(personaAgent(persona, nowMs));
    if (gallery) {
        Persona cards{"cards", "Cards", "Every card", "Every card Pelmar draws.", "magenta", 0};
        Agent agent = personaAgent(cards, nowMs);
        // Replaces the time that came from the persona's age of 0: 4'620'000 ms is 77 minutes.
        agent.lastActivityAt = nowMs - 4'620'000;
        result.agents.append(agent);
    }
    Agent group;
    group.id = QStringLiteral("launch-squad");
    group.name = QStringLiteral("Launch squad");
    group.description = QStringLiteral("Thursday's launch, with Pelmar, Researcher and Helpdesk.");
    group.colour = QStringLiteral("blue");
    group.isGroup = true;
    // Ids of agents in personas(), and the same three that speak in the group's chat.
    group.memberIds = {QStringLiteral("pelmar"), QStringLiteral("researcher"), QStringLiteral("helpdesk")};
    group.lastActivityAt = nowMs - 2'400'000;
    // The flag and the count are separate members, so both have to be set to show one unread
    // message.
    group.hasUnread = true;
    group.unreadCount = 1;
    group.notifyOnUpdates = true;
    result.agents.append(group);

    // Runs after the last agent is added, so the group and the gallery get a preview too. An agent
    // without a chat has none.
    for (Agent& agent : result.agents) {
        auto chat = result.transcripts.constFind(agent.id);
        agent.lastMessagePreview = chat == result.transcripts.cend() ? std::nullopt : newestPreview(*chat);
    }
    // The service lists, for each agent, the agents it has exchanged
    // messages with: both sides of every agent-to-agent line.
    QSet<QString> rosterIds;
    for (const Agent& agent : result.agents)
        rosterIds.insert(agent.id);
    // Adds one direction of a partnership. It skips an agent paired with itself, an id outside the
    // roster, such as a voice call's, and a partner already listed, so repeated exchanges count
    // once.
    auto partner = [&](const QString& agentId, const QString& otherId) {
        if (agentId == otherId || !rosterIds.contains(otherId))
            return;
        for (Agent& agent : result.agents)
            if (agent.id == agentId && !agent.conversationPartnerIds.contains(otherId))
                agent.conversationPartnerIds.append(otherId);
    };
    for (auto it = result.transcripts.cbegin(); it != result.transcripts.cend(); ++it) {
        for (const Entry& entry : it.value()) {
            for (const char16_t* side : {u"toAgent", u"fromAgent"}) {
                const JSON* party = entry.raw.find(QStringView(side));
                const JSON* idValue = party ? party->find(u"id") : nullptr;
                const std::optional<QString> id = idValue ? idValue->nonEmptyString() : std::nullopt;
                if (!id)
                    continue;
                // One line serves both agents: the question to Researcher in Pelmar's chat lists
                // each as the other's partner, though Researcher's own chat does not mention it.
                partner(it.key(), *id);
                partner(*id, it.key());
            }
        }
    }
    // Sorting makes the lists independent of the order in which the chats and their lines were
    // read: Pelmar meets Researcher first but gets Helpdesk before it.
    for (Agent& agent : result.agents)
        agent.conversationPartnerIds.sort();
    return result;
}

} // namespace pelmar::DemoData
