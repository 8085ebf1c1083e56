#include "core/agents/JoinedCard.h"

#include "core/wire/JSON.h"

#include "FaceFixtures.h"

#include <gtest/gtest.h>

namespace JoinedCardTests {

using namespace pelmar;
using test::makeAgent;

namespace {

void expectNear(const RGB& actual, const RGB& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-12);
    EXPECT_NEAR(actual.g, expected.g, 1e-12);
    EXPECT_NEAR(actual.b, expected.b, 1e-12);
    EXPECT_EQ(actual.a, expected.a);
}

} // namespace

TEST(JoinedCard, ParsesThePayload)
{
    EXPECT_EQ(JoinedCard::parse(JSON::object({{"agentId", "a1"}, {"name", "  Mia \n"}})),
              (JoinedCard{"a1", "Mia", ""}));
    EXPECT_EQ(JoinedCard::parse(JSON::object({{"agentId", " a1"}, {"name", "Mia"}, {"line", " Hi!\n"}})),
              (JoinedCard{" a1", "Mia", "Hi!"}));
    EXPECT_EQ(JoinedCard::parse(JSON::object({{"agentId", "a1"}, {"name", "Mia"}, {"line", 3}}))->line, "");
    EXPECT_EQ(JoinedCard::parse(JSON::object({{"agentId", "a1"}, {"name", "Mia"}, {"line", "   "}}))->line, "");
    for (const JSON& bad : {JSON::object({{"agentId", "a1"}, {"name", "   "}}), JSON::object({{"agentId", ""}, {"name", "Mia"}}),
                            JSON::object({{"agentId", 1}, {"name", "Mia"}}), JSON::object({{"agentId", "a1"}}),
                            JSON::array({"a1", "Mia"}), JSON::object({})})
        EXPECT_EQ(JoinedCard::parse(bad), std::nullopt) << bad.encodedData().toStdString();
}

TEST(JoinedCard, TitleUsesTheRosterName)
{
    const JoinedCard card{"a1", "Mia", ""};
    EXPECT_EQ(card.title({makeAgent("a1", "Mia Rossi")}), "Mia Rossi just joined your team");
    EXPECT_EQ(card.title({makeAgent("b", "Other")}), "Mia just joined your team");
    EXPECT_EQ(card.agent({makeAgent("a1", "First"), makeAgent("a1", "Second")})->name, "First");
}

TEST(JoinedCard, ColoursComeFromTheShownFaceBackdrop)
{
    const JoinedCard::Colours colours(RGB{1, 0, 0.5, 0.9});
    expectNear(colours.top, {1, 0.16, 0.58, 0.9});
    expectNear(colours.bottom, {0.76, 0, 0.38, 0.9});
    expectNear(colours.deep, {0.45, 0, 0.225, 0.9});

    const FacesCatalogue faces({test::stockFace("f1", "female"), {"bare", "male", "bare.webp", "bare-v1", std::nullopt}});
    const JoinedCard card{"a1", "Mia", ""};
    Agent agent = makeAgent("a1", "Mia");
    agent.avatarShape = "f1";
    ASSERT_TRUE(card.colours({agent}, faces));
    EXPECT_EQ(*card.colours({agent}, faces), JoinedCard::Colours(RGB{0.5, 0.25, 1, 1}));
    agent.avatarShape = "bare";
    EXPECT_EQ(card.colours({agent}, faces), std::nullopt);
    agent.avatarDataURL = "data:image/png;base64,AAAA";
    agent.avatarShape = "f1";
    EXPECT_EQ(card.colours({agent}, faces), std::nullopt);
    EXPECT_EQ(card.colours({}, faces), std::nullopt);
    EXPECT_EQ(JoinedCard::Colours::forFace(std::nullopt), std::nullopt);
    EXPECT_EQ(JoinedCard::white22, (RGB{1, 1, 1, 0.22}));
    EXPECT_EQ(JoinedCard::goToChatLabel(), "Go to Chat");
}

} // namespace JoinedCardTests
