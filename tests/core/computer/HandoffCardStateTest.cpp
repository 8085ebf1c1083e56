/*
 * Checks how a handoff card combines its stored request with the live status of the computer, and
 * how reply words map to outcomes. The status counts while it reports the same request id;
 * otherwise the stored words and the reply decide.
 */
#include "core/computer/HandoffCardState.h"

#include <gtest/gtest.h>

namespace HandoffCardStateTests {

using namespace pelmar;

namespace {

std::optional<BoxStatus> reporting(const char* requestId)
{
    return BoxStatus::decode(JSON::object({{"handoff", JSON::object({{"requestId", requestId},
                                                                      {"instruction", "Sign in to the bank"},
                                                                      {"snapshotDataUrl", "data:image/png;base64,AA"}})}}));
}

} // namespace

TEST(HandoffCardState, TheLiveStatusWinsWhileItReportsTheRequest)
{
    // The request still counts as open although a reply exists, because the live status reports
    // the same id.
    EXPECT_EQ(HandoffCardState::make("r1", "old words", QStringLiteral("replied"), reporting("r1")),
              (HandoffCardState{true, "Sign in to the bank", "data:image/png;base64,AA", HandoffOutcome::answered}));
    // A status for another request is ignored: the old words return, no snapshot is shown, and the
    // reply closes the card.
    EXPECT_EQ(HandoffCardState::make("r1", "old words", QStringLiteral("replied"), reporting("r2")),
              (HandoffCardState{false, "old words", std::nullopt, HandoffOutcome::answered}));
    EXPECT_EQ(HandoffCardState::make("r1", "old words", std::nullopt, std::nullopt),
              (HandoffCardState{true, "old words", std::nullopt, HandoffOutcome::done}));
    // A null string inside the optional is still a reply, so the card closes, unlike with nullopt
    // above.
    EXPECT_EQ(HandoffCardState::make("r1", "old words", QString(), std::nullopt),
              (HandoffCardState{false, "old words", std::nullopt, HandoffOutcome::done}));
}

TEST(HandoffCardState, Outcomes)
{
    EXPECT_EQ(handoffOutcome(std::nullopt), HandoffOutcome::done);
    EXPECT_EQ(handoffOutcome(QStringLiteral("dismissed")), HandoffOutcome::skipped);
    EXPECT_EQ(handoffOutcome(QStringLiteral("cancelled")), HandoffOutcome::canceled);
    EXPECT_EQ(handoffOutcome(QStringLiteral("canceled")), HandoffOutcome::canceled);
    // Reply words are case-sensitive, and an unknown one falls back to done instead of failing.
    EXPECT_EQ(handoffOutcome(QStringLiteral("Canceled")), HandoffOutcome::done);
    EXPECT_EQ(label(HandoffOutcome::skipped), "Skipped");
    EXPECT_EQ(handoffOutcomeFromRaw(u"answered"), HandoffOutcome::answered);
    // Unlike the reply mapping, reading a raw outcome has no fallback and gives nothing for an
    // unknown word.
    EXPECT_FALSE(handoffOutcomeFromRaw(u"Answered"));
}

} // namespace HandoffCardStateTests
