/*
 * Checks how a CallState is turned into what the call banner shows, and how a chat message is read
 * back as a call record. The banner tests build a state by hand and pass it, with an explicit time
 * where one is needed, to static functions, so no engine or real clock takes part. The record test
 * runs a table of messages through CallRecord::parse, where nullopt means the text is not a call
 * record.
 */
#include "core/voice/CallBanner.h"

#include <gtest/gtest.h>

namespace CallBannerTests {

using namespace pelmar;
using Look = CallBanner::Look;
using Phase = CallState::Phase;

namespace {

// A fixed UTC instant, so the durations below come from added seconds and not from when the tests
// run.
const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// Everything but the phase keeps its default, so each test sets just the fields it is about.
CallState stateIn(Phase phase)
{
    CallState state;
    state.phase = phase;
    return state;
}

} // namespace

// Precedence is what matters here: a failed call that still says ringing looks failed, and a live
// call with an activity looks working even while the agent speaks.
TEST(CallBanner, LooksFollowFailureThenPhaseThenWork)
{
    CallState failedRinging = stateIn(Phase::ringing);
    failedRinging.failed = true;
    CallState working = stateIn(Phase::live);
    working.activity = "Searching the web…";
    working.agentSpeaking = true;
    CallState speaking = stateIn(Phase::live);
    speaking.agentSpeaking = true;

    EXPECT_EQ(CallBanner::look(failedRinging), Look::failed);
    EXPECT_EQ(CallBanner::look(stateIn(Phase::ringing)), Look::ringing);
    EXPECT_EQ(CallBanner::look(stateIn(Phase::ended)), Look::ended);
    EXPECT_EQ(CallBanner::look(working), Look::working);
    EXPECT_EQ(CallBanner::look(speaking), Look::speaking);
    EXPECT_EQ(CallBanner::look(stateIn(Phase::live)), Look::listening);

    // The agent is speaking in this state too, but the activity wins and hides the wave.
    EXPECT_FALSE(CallBanner::showsWave(working));
    EXPECT_TRUE(CallBanner::showsWave(speaking));
    EXPECT_FALSE(CallBanner::showsWave(stateIn(Phase::ended)));

    EXPECT_EQ(CallBanner::lookFromRaw("working"), Look::working);
    EXPECT_EQ(CallBanner::lookFromRaw("Working"), std::nullopt);
}

TEST(CallBanner, StatusLines)
{
    CallState live = stateIn(Phase::live);
    live.connectedAt = start;
    EXPECT_EQ(CallBanner::statusLine(live, start.addSecs(75)), "1:15");
    // An activity replaces the running time, at the same instant that gave 1:15.
    live.activity = "Searching the web…";
    EXPECT_EQ(CallBanner::statusLine(live, start.addSecs(75)), "Searching the web…");

    CallState ended = stateIn(Phase::ended);
    // Without a connection time there is no duration to append.
    EXPECT_EQ(CallBanner::statusLine(ended, start), "Call ended");
    ended.connectedAt = start;
    ended.endedAt = start.addSecs(200);
    // The length runs from connection to end, 200 s or 3:20. Counting up to the passed time would
    // give 15:00.
    EXPECT_EQ(CallBanner::statusLine(ended, start.addSecs(900)), "Call ended \u00b7 3:20");

    CallState failed = stateIn(Phase::ended);
    failed.failed = true;
    EXPECT_EQ(CallBanner::statusLine(failed, start), "Couldn't connect");
    // A readable reason is shown trimmed; the technical one below falls back to the general line.
    failed.status = "  The line is busy.  ";
    EXPECT_EQ(CallBanner::statusLine(failed, start), "The line is busy.");
    failed.status = "WebSocket closed with code 1006 at wss://example.com";
    EXPECT_EQ(CallBanner::statusLine(failed, start), "Couldn't connect");

    EXPECT_EQ(CallBanner::statusLine(stateIn(Phase::ringing), start), "Calling…");
}

TEST(CallBanner, BarsSpreadTheLevelsOverAWave)
{
    // With no levels each bar rests at the base height of 2, and a bar count of zero gives an
    // empty list.
    EXPECT_EQ(CallBanner::bars({}, false, 3), (QList<double>{2, 2, 2}));
    EXPECT_TRUE(CallBanner::bars({0.5}, true, 0).isEmpty());

    // Two levels over four bars: bars 0 and 1 take 0.5, bars 2 and 3 take the second level. The
    // sine arch is sampled at bar centres, so bar 0 is sin(π/8) * 12 * 0.5 + 2, about 4.30, and
    // bar 2 is about 13.09.
    const QList<double> bars = CallBanner::bars({0.5, 2}, false, 4);
    ASSERT_EQ(bars.size(), 4);
    const auto shape = [](int i) { return std::sin((i + 0.5) * M_PI / 4); };
    EXPECT_DOUBLE_EQ(bars[0], shape(0) * 12 * 0.5 + 2);
    EXPECT_DOUBLE_EQ(bars[1], shape(1) * 12 * 0.5 + 2);
    EXPECT_DOUBLE_EQ(bars[2], shape(2) * 12 * 1 + 2); // 2 is clamped to 1
    EXPECT_DOUBLE_EQ(bars[3], shape(3) * 12 * 1 + 2);
    // The flag raises the wave's height from 12 to 16. A single bar sits at the arch's peak,
    // sin(π/2) = 1, giving 18.
    EXPECT_DOUBLE_EQ(CallBanner::bars({1}, true, 1)[0], 16 + 2);
}

TEST(CallRecord, ReadsTheMessageACallLeavesInTheChat)
{
    struct Case {
        QString text;
        std::optional<CallRecord> record;
    };
    // The header must match exactly, case and middle dot included, though space before it is
    // dropped. Minutes above 59 need an hours part, so 125:00 fails. A recap must follow a blank
    // line made of plain newlines directly after the time; it is trimmed at both ends, keeps its
    // inner spacing, and counts as absent when blank.
    const Case cases[] = {
        {"Voice call \u00b7 3:07", CallRecord{"3:07", std::nullopt}},
        {"Voice call \u00b7 1:02:03\n\nWe moved the review.", CallRecord{"1:02:03", "We moved the review."}},
        {"  Voice call \u00b7 3:07\n\n   ", CallRecord{"3:07", std::nullopt}},
        {"Voice call \u00b7 3:07\n\n  Line one\nline two  ", CallRecord{"3:07", "Line one\nline two"}},
        {"Voice call \u00b7 3:07\nword", std::nullopt},
        {"Voice call \u00b7 125:00", std::nullopt},
        {"voice call \u00b7 3:07", std::nullopt},
        {"Voice call - 3:07", std::nullopt},
        {"Voice call \u00b7 3:07 and more", std::nullopt},
        {"Voice call \u00b7 1:02:33\n\n recap ", CallRecord{"1:02:33", "recap"}},
        {"Voice call \u00b7 3:7", std::nullopt},
        {"Voice call \u00b7 123:45", std::nullopt},
        {"Voice call \u00b7 3:07 \n\nrecap", std::nullopt},
        {"Voice call \u00b7 3:07\r\n\r\nrecap", std::nullopt},
        {"Voice call \u00b7 3:07\n\n\n\nrecap", CallRecord{"3:07", "recap"}},
        {"Voice call \u00b7 3:07\n\nOne.\n\n  Two.", CallRecord{"3:07", "One.\n\n  Two."}},
        // Digits of another script count, kept as written.
        {"Voice call \u00b7 \u0663:\u0660\u0667", CallRecord{"\u0663:\u0660\u0667", std::nullopt}},
        {"VOICE CALL \u00b7 3:07", std::nullopt},
        {"Voice call \u2022 3:07", std::nullopt},
        {"He wrote: Voice call \u00b7 3:07", std::nullopt},
        {"Voice call \u00b7 3:07\n\nrecap\n\nVoice call \u00b7 3:07 ", CallRecord{"3:07", "recap\n\nVoice call \u00b7 3:07"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallRecord::parse(c.text), c.record) << c.text.toStdString();
}

} // namespace CallBannerTests
