/*
 * Builds the chats the demo opens with, as raw JSON objects listed oldest first under the id of
 * the agent or group they belong to. Each line states its age in minutes, which stamp() takes off
 * the time passed in, so the chats look equally recent whenever the demo starts. seededChats
 * gathers them, and seed() then parses them and reads previews and conversation partners out of
 * them. Ids, names and ages used here therefore have to agree with personas(), the group and the
 * routine in the seed.
 */
#include "core/demo/DemoData.h"

#include <cmath>

// The scripted chats of the seed: what the four agents and their group have
// been doing for the launch. Shapes, ids, order and times are fixed; the
// words are the demo's own.

namespace pelmar::DemoData {

namespace {

// Carries neither toAgent nor fromAgent. That is what tells the user's own line from another
// agent's answer, as both have the role "user".
JSON userMessage(const QString& id, const QString& text, double minutes, double nowMs)
{
    return JSON::object({
        {"kind", "message"},
        {"id", id},
        {"role", "user"},
        {"content", text},
        {"isStreaming", false},
        {"timestampMs", stamp(minutes, nowMs)},
    });
}

// The chat's agent speaking to another agent, or (`toAgent` false) that
// agent's answer.
JSON agentExchange(const QString& id, const QString& otherId, const QString& otherName, bool toAgent,
                   const QString& text, double minutes, double nowMs)
{
    // The roles are seen from the agent whose chat this is: what it says to the other agent is
    // "assistant", and what comes back is "user".
    JSON::Object entry{
        {"kind", "message"},
        {"id", id},
        {"role", toAgent ? "assistant" : "user"},
        {"content", text},
        {"isStreaming", false},
        {"timestampMs", stamp(minutes, nowMs)},
    };
    // Just one of the two members is set, and it names the other side. seed() reads either one to
    // make the two agents partners, so otherId must be the id of an agent in the roster for that
    // to happen.
    if (toAgent)
        entry.insert("toAgent", JSON::object({{"id", otherId}, {"name", otherName}, {"kind", "agent"}}));
    else
        entry.insert("fromAgent", JSON::object({{"id", otherId}, {"name", otherName}}));
    return JSON(std::move(entry));
}

// All lines have age 0 and so the same timestamp, which leaves the order in the list as the only
// sign of what came first. The ids do not follow that order, so place a new line by where it
// should be read.
QList<JSON> chiefOfStaffChat(double now)
{
    // Built apart from the list because the reaction is added to the finished message. It sits
    // between the document and the routine it asks for, and moving it would break the story.
    JSON approval = userMessage("m2u", "Looks good. Send the agenda, and do this check-in with me every Monday.", 0,
                                now)
                        .setting("reactions", JSON::array({JSON::object({{"emoji", "👍"}, {"by", "pelmar"}})}));
    // The two exchanges make Researcher and Helpdesk partners of this agent. The name given to the
    // automation line matches the one in seededRoutine(), so the chat and the routine show the
    // same thing.
    return {
        userMessage("m0u", "Where does Thursday's launch stand?", 0, now),
        textEntry("m0a",
                  "**14 of 17** launch tickets are done. The three left are the pricing page, the changelog and the "
                  "onboarding email. The launch review is on **Wednesday at 2 PM**.",
                  0, now),
        agentExchange("m4t", "researcher", "Researcher", true,
                      "Can you pull three customer quotes about the new onboarding for Wednesday's review?", 0, now),
        agentExchange("m4f", "researcher", "Researcher", false,
                      "Here are three: “Setup took five minutes instead of an afternoon.”, “I finally found the "
                      "import button.” and “The checklist told me what to do next.”",
                      0, now),
        agentExchange("m5t", "helpdesk", "Helpdesk", true, "What came up in the tickets after the last launch?", 0,
                      now),
        agentExchange("m5f", "helpdesk", "Helpdesk", false,
                      "Mostly billing questions in the first two days, and a few people who couldn't find the new "
                      "export menu.",
                      0, now),
        textEntry("m1a",
                  "The launch review document is ready: where each ticket stands, the three open items, customer "
                  "quotes and what support learned last time.",
                  0, now),
        attachmentEntry("m1f", "docs/Launch review.docx", 0, now),
        approval,
        automationEntry("m7r", "Monday launch check", 0, now),
        textEntry("m2a",
                  "Done. The agenda went out to the launch squad, and I'll check in with you every **Monday at 9 "
                  "AM**.",
                  0, now),
    };
}

// Runs from 2880 minutes ago, two full days, to 180, three hours. The last age equals the one
// Helpdesk has in personas(), so change the two together.
QList<JSON> helpdeskChat(double now)
{
    // The connectors card is written out by hand, since the shared builders make no such message.
    // It has the same age as the text before it, so its place in the list puts it second.
    return {
        userMessage("i0u", "Answer the tickets you're sure about, and hand me refunds and unhappy customers.", 2880,
                    now),
        textEntry("i0a", "Happy to. I need two things first: the support inbox and the help docs.", 2879, now),
        JSON::object({
            {"kind", "send-message"},
            {"id", "i0c"},
            {"message", JSON::object({{"type", "connectors"}, {"connectors", JSON::array({"Gmail", "Notion"})}})},
            {"timestampMs", stamp(2879, now)},
        }),
        textEntry("i0b", "**Gmail** and **Notion** are connected. I'll start with this morning's tickets.", 2877, now),
        textEntry("i1a",
                  "Yesterday I answered **23 tickets** and sent 4 to engineering. One refund request is waiting for "
                  "you: **$960** for the September invoice.",
                  180, now),
    };
}

QList<JSON> bookkeeperChat(double now)
{
    // Kept in a variable and not returned at once, because the call below adds several entries in
    // one go.
    QList<JSON> chat{
        userMessage("t0u", "What's our runway?", 300, now),
        textEntry("t0a",
                  "**14 months** at the current burn. Spend is **$82,400** a month and revenue **$41,300**, up 6% "
                  "on August.",
                  299, now),
        attachmentEntry("t0f", "finance/September close.xlsx", 299, now),
    };
    // The four lines get the ids t1c0 to t1c3 and share one time, 240 minutes ago. No other entry
    // of this chat may start its id with t1c and a digit from that range.
    chat += voiceCallEntries("t1c", "call-demo-bookkeeper", 71,
                             {
                                 {true, "Which invoices are late?"},
                                 {false, "Two: Northwind, $4,200 and twelve days late, and Brightline, $1,850 and "
                                         "five days late."},
                                 {true, "Send them both a polite reminder."},
                                 {false, "Will do. They go out this afternoon, and I'll tell you when they pay."},
                             },
                             240, now);
    // Follows up on the call, so it has to come after it. Its age of 70 minutes is the last
    // activity that personas() gives the Bookkeeper.
    chat.append(textEntry("t1a", "Both reminders are sent, to **Northwind** and **Brightline**.", 70, now));
    return chat;
}

// Goes from 1620 minutes ago, 27 hours, to a call at 1560, 26 hours. The call ends the chat, so
// its age is the one personas() holds for Researcher.
QList<JSON> researcherChat(double now)
{
    QList<JSON> chat{
        userMessage("s0u", "What are customers saying about onboarding since the redesign?", 1620, now),
        textEntry("s0a",
                  "Three things stand out:\n\n"
                  "1. Setup is faster: most people finish in **under ten minutes**.\n"
                  "2. The import step still confuses people who come from spreadsheets.\n"
                  "3. People like the checklist, but want to skip the steps they've already done.",
                  1590, now),
        attachmentEntry("s0f", "research/Onboarding research, September.pdf", 1589, now),
        textEntry("s0b", "The supporting quotes are in the appendix of the report, grouped by finding.", 1589, now),
    };
    // The call's other party is an id made for the call and not an agent of the roster, so these
    // lines add no conversation partner.
    chat += voiceCallEntries("s1c", "call-demo-researcher", 109,
                             {
                                 {true, "What's the top complaint?"},
                                 {false, "The import step. One in four people mention it, mostly when they bring a "
                                         "spreadsheet."},
                                 {true, "Put that first in the review document."},
                                 {false, "Done. It's the first finding now, with two quotes under it."},
                             },
                             1560, now);
    return chat;
}

// Several agents speak in this chat, so each agent's line names its author, while the user's lines
// have none. The authors are the three members seed() gives the group. The last line is 40 minutes
// old, which matches the 2'400'000 ms that seed() sets as the group's last activity.
QList<JSON> groupChat(double now)
{
    return {
        userMessage("g0u", "Does Thursday still hold?", 58, now),
        withAuthor(textEntry("g0y", "Engineering says yes: everything but the pricing page is merged and tested.", 56,
                             now),
                   "helpdesk"),
        withAuthor(textEntry("g0s", "Customers care most about the import fix. The pricing page can wait a week.", 55,
                             now),
                   "researcher"),
        withAuthor(textEntry("g0m",
                             "Then let's keep **Thursday** and move the pricing page to the fast-follow list.", 54,
                             now),
                   "pelmar"),
        userMessage("g1u", "Do it.", 45, now),
        withAuthor(textEntry("g1m", "Done. Thursday stands, and the pricing page moves to next week.", 40, now),
                   "pelmar"),
    };
}

} // namespace

// The keys are agent ids, and seed() looks up each agent's preview by them; a chat under an
// unknown key would belong to no agent in the list. A hash keeps no order, so the order of the
// agents comes from personas() instead.
QHash<QString, QList<JSON>> seededChats(double nowMs)
{
    return {
        {QStringLiteral("pelmar"), chiefOfStaffChat(nowMs)},
        {QStringLiteral("helpdesk"), helpdeskChat(nowMs)},
        {QStringLiteral("bookkeeper"), bookkeeperChat(nowMs)},
        {QStringLiteral("researcher"), researcherChat(nowMs)},
        {QStringLiteral("launch-squad"), groupChat(nowMs)},
    };
}

} // namespace pelmar::DemoData
