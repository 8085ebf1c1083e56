/*
 * Checks the short line that says what an agent is doing and the hold that stops it from changing
 * too fast. ActivityLine derives a verb, a text and an icon from an agent's fields and keeps no
 * state. ActivityHold keeps the line shown, since when, and a line waiting to replace it. It takes
 * the time in seconds from its caller, so these tests need no real waiting, and a due line appears
 * when update is called again.
 */
#include "core/agents/ActivityHold.h"
#include "core/agents/ActivityLine.h"
#include "core/agents/Agent.h"
#include "core/base/Clock.h"

#include <gtest/gtest.h>

namespace ActivityLineTests {

using pelmar::ActivityHold;
using pelmar::ActivityLine;
using pelmar::Agent;
using Icon = pelmar::ActivityLine::Icon;

namespace {

// Returns the optional itself, so a conditional expression with std::nullopt on its other side
// still has a common type.
std::optional<QString> some(const char* text)
{
    return QString::fromUtf8(text);
}

// Leaves out the target and its name, the last two arguments. The kind defaults to "tool", which
// lets the tool name decide the line.
ActivityLine activity(std::optional<QString> tool, std::optional<QString> detail = std::nullopt,
    std::optional<QString> kind = some("tool"))
{
    return ActivityLine::forActivity(kind, tool, detail, std::nullopt, std::nullopt);
}

Agent running(const char* name)
{
    Agent a;
    a.id = "a";
    a.name = QString::fromUtf8(name);
    a.isRunning = true;
    return a;
}

const ActivityLine::NameFor noNames = [](const QString&) { return std::optional<QString>(); };

} // namespace

TEST(ActivityLine, ForAgent)
{
    // Composing outranks the tool: a web search is set as well, yet the line says typing.
    Agent composing = running("Ann");
    composing.isComposing = true;
    composing.activityKind = "tool";
    composing.activityTool = "WebSearch";
    const auto typing = ActivityLine::forAgent(composing, noNames);
    EXPECT_EQ(typing->verb, u"typing");
    EXPECT_EQ(typing->text, u"Typing…");

    // Waiting for the user gives no line even though the agent is still marked as running.
    Agent waiting = running("Ann");
    waiting.awaitingUserResponse = true;
    EXPECT_FALSE(ActivityLine::forAgent(waiting, noNames));
    Agent idle;
    EXPECT_FALSE(ActivityLine::forAgent(idle, noNames));

    // The name is trimmed before use, and a blank one gives the wording without a name.
    const auto named = ActivityLine::forAgent(running("  Ann \n"), noNames);
    EXPECT_EQ(named->text, u"Ann is working");
    EXPECT_EQ(named->icon, Icon::glyph("working"));
    EXPECT_EQ(ActivityLine::forAgent(running(" "), noNames)->text, u"Working…");

    Agent messaging = running("Ann");
    messaging.activityKind = "";
    messaging.activityTool = "SendToAgent";
    messaging.activityTarget = "b1";
    // Counts the lookups, because the name should be asked for once per line. The later call uses
    // noNames and does not touch the count.
    int calls = 0;
    const auto line = ActivityLine::forAgent(messaging, [&](const QString& id) {
        ++calls;
        return id == u"b1" ? some(" Bo ") : std::nullopt;
    });
    EXPECT_EQ(line->text, u"Messaging Bo");
    EXPECT_EQ(line->icon, Icon::agent("b1"));
    // Without a target there is no agent to picture, so the icon falls back to the tool's glyph.
    messaging.activityTarget.reset();
    EXPECT_EQ(ActivityLine::forAgent(messaging, noNames)->icon, Icon::glyph("person-chat-bubble"));
    EXPECT_EQ(calls, 1);
}

TEST(ActivityLine, ToolTable)
{
    struct Case {
        std::optional<QString> kind, tool, detail;
        const char* verb;
        const char* text;
        Icon icon;
    };
    // The kind "thinking" hides the tool, while "reading" lets it through. A detail of blanks
    // counts as none, but a real one turns BoxShell into drafting a file. The connector detail "
    // linear " is trimmed for the icon and also capitalised for the text. The browser_ prefix is
    // matched by case, so Browser_click is an unknown tool and reads as Working.
    const Case cases[] = {
        {"thinking", "WebSearch", {}, "thinking", "Thinking", Icon::glyph("thinking-medium")},
        {"reading", "WebSearch", {}, "searching", "Searching the web", Icon::glyph("magnifying-glass")},
        {"tool", "", {}, "working", "Working", Icon::glyph("wrench")},
        {"tool", {}, {}, "working", "Working", Icon::glyph("wrench")},
        {"tool", "Shell", "   ", "running-commands", "Running commands", Icon::glyph("terminal")},
        {"tool", "BoxShell", "notes.md", "writing", "Drafting the file", Icon::glyph("pencil")},
        {"tool", "ExternalShell", {}, "on-your-computer", "On your computer", Icon::glyph("laptop")},
        {"tool", "CopyFromBox", {}, "on-your-computer", "Organizing files", Icon::glyph("laptop")},
        {"tool", "AwaitShell", {}, "waiting", "Waiting on a command", Icon::glyph("hourglass")},
        {"tool", "CloudAgent", {}, "coding", "Coding", Icon::glyph("cursor-logo")},
        {"tool", "request_box_help", {}, "on-its-computer", "On its computer", Icon::glyph("device-desktop")},
        {"tool", "CallMcpTool", " linear ", "connecting", "Connecting to Linear", Icon::connector("linear")},
        {"tool", "McpAuth", {}, "connecting", "Connecting to a third party app", Icon::glyph("plug")},
        {"tool", "StopSubagent", {}, "waiting", "Waiting on another agent", Icon::glyph("hourglass")},
        {"tool", "browser_click", {}, "browsing", "Browsing the web", Icon::glyph("globe")},
        {"tool", "Browser_click", {}, "working", "Working", Icon::glyph("wrench")},
        {"tool", "SendToAgent", {}, "messaging", "Messaging another assistant", Icon::glyph("person-chat-bubble")},
    };
    for (const Case& c : cases) {
        const ActivityLine line = activity(c.tool, c.detail, c.kind);
        EXPECT_EQ(line, (ActivityLine{c.verb, c.text, c.icon})) << c.tool.value_or("-").toStdString();
    }
    // The target's id is known but its name is not, so the text stays general while the icon still
    // points at the agent. The key joins the verb with the icon's type and value.
    const auto unresolved = ActivityLine::forActivity("tool", "UpdateAgent", {}, "b1", std::nullopt);
    EXPECT_EQ(unresolved.text, u"Messaging another assistant");
    EXPECT_EQ(unresolved.icon, Icon::agent("b1"));
    EXPECT_EQ(unresolved.key(), u"messaging:agent:b1");
}

TEST(ActivityLine, TidyCollapsesAndCuts)
{
    EXPECT_EQ(ActivityLine::tidy(" one \n\n  two\t"), u"one two");
    const QString sixty(60, u'x');
    EXPECT_EQ(ActivityLine::tidy(sixty), sixty);
    // These 62 characters are over the limit of 60. The cut falls in the last word, and the space
    // before it is dropped too, so the ellipsis follows the text directly.
    const QString sixtyOne = QString(58, u'x') + QStringLiteral(" yyy");
    EXPECT_EQ(ActivityLine::tidy(sixtyOne), QString(58, u'x') + u'…');
    // Characters as seen: sixty flags stay whole.
    QString flags;
    for (int i = 0; i < 60; ++i)
        flags += QString::fromUtf8("🇫🇷");
    EXPECT_EQ(ActivityLine::tidy(flags), flags);
}

TEST(ActivityLine, ElapsedWords)
{
    // Seconds are dropped, not rounded, so 3599 is 59m, and less than a minute gives no words.
    // Hours do not turn into days: 91800 is 25 times 3600 plus 1800. A huge value is capped.
    const std::pair<double, std::optional<QString>> cases[] = {
        {59.9, std::nullopt}, {std::nan(""), std::nullopt}, {60, "1m"}, {3599, "59m"}, {3600, "1h"},
        {3660, "1h 1m"}, {7200, "2h"}, {91800, "25h 30m"}, {1e300, "277777777777h 46m"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(ActivityLine::elapsedWords(seconds), expected) << seconds;
}

TEST(ActivityHold, HoldsALineForTheMinimumTime)
{
    const ActivityLine a = activity("WebSearch");
    const ActivityLine b = activity("WebFetch");

    // Line a is shown from 0 and must stay for 0.8 seconds. Line b arrives at 0.3 and waits, then
    // takes over at 0.8, which becomes its own start.
    ActivityHold hold(a, 0);
    hold.update(b, 0.3);
    EXPECT_EQ(hold.shown, a);
    EXPECT_EQ(hold.queued, b);
    EXPECT_EQ(hold.queuedDueAt(), 0.8);
    hold.update(b, 0.8);
    EXPECT_EQ(hold, ActivityHold(b, 0.8));

    ActivityHold back(a, 0);
    back.update(b, 0.3);
    // Returning to the line already shown drops the waiting one and keeps the original start, so
    // its elapsed time does not begin again.
    back.update(a, 0.5);
    EXPECT_EQ(back, ActivityHold(a, 0));
    EXPECT_FALSE(back.queuedDueAt());

    ActivityHold none(a, 0);
    // Having no activity is held back as well: at 0.3 line a stays as it was, at 1.0 it is
    // cleared, and then no minute ticks follow.
    none.update(std::nullopt, 0.3);
    EXPECT_EQ(none, ActivityHold(a, 0));
    none.update(std::nullopt, 1.0);
    EXPECT_FALSE(none.shown);
    EXPECT_FALSE(none.nextMinuteTick(5));
}

TEST(ActivityHold, MinuteTicksAndElapsedWords)
{
    // Ticks fall on whole minutes after the start at 100 and lie strictly after the given time, so
    // asking at 160 gives 220. A time before the start gives the first tick.
    const ActivityHold hold(activity("Task"), 100);
    EXPECT_EQ(hold.nextMinuteTick(100), 160);
    EXPECT_EQ(hold.nextMinuteTick(159.9), 160);
    EXPECT_EQ(hold.nextMinuteTick(160), 220);
    EXPECT_EQ(hold.nextMinuteTick(40), 160);
    EXPECT_EQ(hold.elapsedWords(230), u"2m");
    EXPECT_FALSE(hold.elapsedWords(150));
}

TEST(ActivityHold, RunsOnAnInjectedClock)
{
    // The steps of 500 and 300 ms add up to the 0.8-second minimum. The due time is compared with
    // a tolerance because it is a sum of fractions in floating point.
    pelmar::VirtualTime time;
    ActivityHold hold(activity("WebSearch"), ActivityHold::now(time));
    time.advance(std::chrono::milliseconds(500));
    hold.update(activity("WebFetch"), ActivityHold::now(time));
    ASSERT_TRUE(hold.queued);
    time.advance(std::chrono::milliseconds(300));
    EXPECT_DOUBLE_EQ(*hold.queuedDueAt(), ActivityHold::now(time));
    hold.update(activity("WebFetch"), ActivityHold::now(time));
    EXPECT_EQ(hold.shown, activity("WebFetch"));
}

} // namespace ActivityLineTests
