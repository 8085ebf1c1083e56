/*
 * Checks the rules around a call's state: how its duration is counted, which raw phase names are
 * read, when the environment switches voice calls off, and which of several numbered states is
 * kept. Times and environments are passed in as values, so nothing depends on the machine. The
 * last test relies on the order of its calls, since each offer is judged against what
 * LatestCallState already holds.
 */
#include "core/voice/CallEngine.h"

#include <gtest/gtest.h>

namespace CallStateTests {

using namespace pelmar;

namespace {

// Milliseconds are a parameter because the duration tests turn on fractions of a second.
QDateTime at(int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(2025, 3, 1), QTime(hour, minute, second, ms), Qt::UTC);
}

} // namespace

TEST(CallState, SecondsRunFromTheConnectionAndNeverGoNegative)
{
    CallState state;
    EXPECT_EQ(state.seconds(at(10, 0, 5, 0)), 0); // never connected

    state.connectedAt = at(10, 0, 0, 900);
    state.endedAt = at(10, 0, 2, 100);
    // From 0.900 to 2.100 is 1200 ms, which truncates to 1; subtracting the bare second fields
    // would give 2.
    EXPECT_EQ(state.seconds(at(11, 0, 0, 0)), 1); // truncated, and the end wins over now

    // An end before the connection, as after a clock change, counts as 0.
    state.endedAt = at(9, 59, 0, 0);
    EXPECT_EQ(state.seconds(at(11, 0, 0, 0)), 0);

    // With no end the passed time counts again: 75,050 ms gives 75.
    state.endedAt.reset();
    EXPECT_EQ(state.seconds(at(10, 1, 15, 950)), 75);
}

TEST(CallState, PhasesReadOnlyTheirExactRawValues)
{
    EXPECT_EQ(CallState::phaseFromRaw("live"), CallState::Phase::live);
    EXPECT_EQ(CallState::phaseFromRaw("ended"), CallState::Phase::ended);
    EXPECT_EQ(CallState::phaseFromRaw("Live"), std::nullopt);
    EXPECT_EQ(CallState::phaseFromRaw("ringing "), std::nullopt);
}

TEST(CallState, VoiceCallsAreOffOnlyForTheOffWords)
{
    struct Case {
        std::optional<QString> value;
        bool enabled;
    };
    // Case and surrounding whitespace are ignored, but inner spaces are not, so "of f" leaves
    // calls on. An empty value also leaves them on.
    const Case cases[] = {
        {std::nullopt, true}, {" Off", false},   {"off\n", true}, {"\tNO  ", false}, {"false", false},
        {"0", false},         {"1", true},       {"yes", true},   {"", true},        {"of f", true},
    };
    for (const Case& c : cases) {
        QHash<QString, QString> environment{{"HOME", "/root"}};
        // Unset and empty are separate cases, so the variable is added only when the case has a
        // value.
        if (c.value)
            environment.insert("PELMAR_VOICE_CALLS", *c.value);
        EXPECT_EQ(voiceCallsEnabled(environment), c.enabled) << c.value.value_or("(unset)").toStdString();
    }
}

TEST(CallState, TheLatestStateWinsWhateverOrderStatesArriveIn)
{
    CallState live;
    live.phase = CallState::Phase::live;
    CallState ended = live;
    ended.phase = CallState::Phase::ended;

    LatestCallState latest;
    EXPECT_TRUE(latest.offer(std::nullopt, 0)); // the first notification of an idle engine
    EXPECT_TRUE(latest.offer(ended, 7));
    EXPECT_FALSE(latest.offer(live, 6)); // a level tick taken before the end
    EXPECT_EQ(latest.state(), ended);
    EXPECT_TRUE(latest.offer(std::nullopt, 8));
    // The cleared state keeps its number 8, so a late state numbered 5 can't bring the call back.
    EXPECT_FALSE(latest.offer(live, 5));
    EXPECT_EQ(latest.state(), std::nullopt);

    latest.reset(); // a new engine counts from the start again
    // Without the reset, number 1 would lose to the 8 seen before.
    EXPECT_TRUE(latest.offer(live, 1));
    EXPECT_EQ(latest.state(), live);
}

} // namespace CallStateTests
