/*
 * Checks how two request cards are read from JSON. Each reader takes the request itself and the
 * entry carrying it: the request says what is asked, while the entry's top-level members hold the
 * state, outcomes or account. The credential card may be refused, so its tests deal with an
 * optional; the connect card is returned directly, whatever the input.
 */
#include "core/agents/Entry.h"
#include "core/requests/CredentialRequestCard.h"
#include "core/requests/OnePasswordConnectCard.h"
#include "core/wire/JSON.h"

#include <gtest/gtest.h>

namespace CredentialCardsTests {

using namespace pelmar;

namespace {

// The id and kind are fixed because these tests vary only the top-level members.
Entry entryWith(JSON top)
{
    return Entry(QStringLiteral("e1"), QStringLiteral("send-message"), top);
}

JSON ask(JSON credential)
{
    return JSON::object({{"type", "credential-request"}, {"credential", credential}});
}

TEST(CredentialRequestCard, ReadsTitleSiteStateAndOutcomes)
{
    const JSON credential = JSON::object({{"title", " Bank\n"}, {"site", " bank.com "}});
    // A blank title or a missing site means no card, as does a request that is not an object.
    EXPECT_FALSE(CredentialRequestCard::fromJSON(ask(JSON::object({{"title", "  "}, {"site", "bank.com"}})), entryWith(JSON::object({}))));
    EXPECT_FALSE(CredentialRequestCard::fromJSON(ask(JSON::object({{"title", "Bank"}})), entryWith(JSON::object({}))));
    EXPECT_FALSE(CredentialRequestCard::fromJSON(JSON("x"), entryWith(JSON::object({}))));

    // Outcomes are filtered without trimming: " filled", the number 3 and the empty string are
    // dropped. Keys keep their case, so "Username" and "username" both survive.
    const JSON outcomes = JSON::object({{"username", "filled"}, {"password", "fillFailed"}, {"otp", "filled"},
                                        {"Username", "filled"}, {"pin", " filled"}, {"code", 3}, {"x", ""}});
    const auto card = CredentialRequestCard::fromJSON(
        ask(credential), entryWith(JSON::object({{"credentialState", " filled\n"}, {"credentialOutcomes", outcomes},
                                                 {"credentialNote", "   "}})));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Bank");
    EXPECT_EQ(card->site, "bank.com");
    EXPECT_EQ(card->state, CredentialRequestCard::State::Filled);
    EXPECT_EQ(card->outcomes.keys(), (QStringList{"Username", "otp", "password", "username"}));
    EXPECT_EQ(card->note, std::nullopt);
    // "otp" was filled too, but the username takes the line; the code is named only when it stands
    // alone, as at the end of this test.
    EXPECT_EQ(card->filledLine(), "Username filled");
    EXPECT_EQ(card->heading(), "Fill your Bank login on bank.com");
    EXPECT_EQ(card->stateLabel(), "Filled");

    // States are trimmed but compared by exact case, so "Filled" falls back to Open, and an open
    // card shows no filled line even though the outcomes are there.
    const auto filling = CredentialRequestCard::fromJSON(
        ask(credential), entryWith(JSON::object({{"credentialState", "Filled"}, {"credentialOutcomes", outcomes}})));
    EXPECT_EQ(filling->state, CredentialRequestCard::State::Open);
    EXPECT_EQ(filling->filledLine(), std::nullopt);

    const auto code = CredentialRequestCard::fromJSON(
        ask(credential), entryWith(JSON::object({{"credentialState", "filled"},
                                                 {"credentialOutcomes", JSON::object({{"otp", "filled"}})}})));
    EXPECT_EQ(code->filledLine(), "Code filled");
}

TEST(OnePasswordConnectCard, AlwaysACard)
{
    // A reason that is not a string is treated as absent instead of spoiling the card.
    const auto plain = OnePasswordConnectCard::fromJSON(JSON::object({{"reason", 4}}), entryWith(JSON::object({})));
    EXPECT_EQ(plain, (OnePasswordConnectCard{std::nullopt, OnePasswordConnectCard::State::Open, std::nullopt}));
    // An unrecognised state, here only by its case, leaves the card open.
    const auto shouting = OnePasswordConnectCard::fromJSON(JSON::object({}), entryWith(JSON::object({{"connectState", "CONNECTED"}})));
    EXPECT_EQ(shouting.state, OnePasswordConnectCard::State::Open);
    const auto connected = OnePasswordConnectCard::fromJSON(
        JSON::object({{"reason", " To sign in "}}),
        entryWith(JSON::object({{"connectState", " connected "}, {"connectAccount", " ann@1password "}})));
    EXPECT_EQ(connected, (OnePasswordConnectCard{"To sign in", OnePasswordConnectCard::State::Connected, "ann@1password"}));
    EXPECT_EQ(connected.stateLabel(), "Connected");
}

} // namespace

} // namespace CredentialCardsTests
