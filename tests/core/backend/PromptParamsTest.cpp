/*
 * Checks the body that promptParams builds for a prompt, without a backend, gateway or network.
 * One test fixes the members that are present in every case and the drawn nonce; the other shows
 * which options add a member and which are dropped. Tests that send prompts compare against
 * promptParams itself, so the exact shape of the body is pinned here.
 */
#include "core/backend/LiveBackend.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace PromptParamsTests {

using namespace pelmar;

namespace {

// A value that isn't text gives false instead of failing, so it can be used on any member.
bool isNonce(const JSON& value)
{
    static const QRegularExpression pattern(QStringLiteral("\\Aios-[0-9a-f-]{36}\\z"));
    const QString* text = value.stringPtr();
    return text && pattern.match(*text).hasMatch();
}

} // namespace

TEST(PromptParams, HasTheSixMembersAndDrawsANonce)
{
    // Built twice from equal input, because only a second nonce can show that each call draws its
    // own.
    const JSON first = LiveBackend::promptParams("a1", "hello", {}, {}, std::nullopt);
    const JSON second = LiveBackend::promptParams("a1", "hello", {}, {}, std::nullopt);
    // The keys are compared in alphabetical order, so a new member belongs at its sorted place in
    // this list.
    EXPECT_EQ(first.objectPtr()->keys(), QStringList({"agentId", "attachmentNames", "attachmentPaths", "clientNonce",
                                                      "directAddressedAcceptance", "prompt"}));
    EXPECT_EQ(*first.find(u"attachmentPaths"), JSON(JSON::Array{}));
    EXPECT_EQ(*first.find(u"attachmentNames"), JSON(JSON::Array{}));
    EXPECT_EQ(*first.find(u"directAddressedAcceptance"), JSON(true));
    EXPECT_TRUE(isNonce(*first.find(u"clientNonce")));
    EXPECT_TRUE(isNonce(*second.find(u"clientNonce")));
    EXPECT_NE(*first.find(u"clientNonce"), *second.find(u"clientNonce"));
}

TEST(PromptParams, AddsOptionsOnlyWhenTheyMeanSomething)
{
    // The pairs are split into two lists in the same order: position 1 holds /box/b.txt in one and
    // b.txt in the other.
    const QList<AttachmentRef> files = {{"/box/a.png", "a.png"}, {"/box/b.txt", "b.txt"}};
    const JSON full = LiveBackend::promptParams("a1", "hi", files, {"e7", true, "<b>hi</b>", 1234.5}, "n-1");
    EXPECT_EQ(full, JSON::object({{"agentId", "a1"},
                                  {"prompt", "hi"},
                                  {"attachmentPaths", JSON::array({"/box/a.png", "/box/b.txt"})},
                                  {"attachmentNames", JSON::array({"a.png", "b.txt"})},
                                  {"clientNonce", "n-1"},
                                  {"directAddressedAcceptance", true},
                                  {"replyToId", "e7"},
                                  {"isFork", true},
                                  {"richText", "<b>hi</b>"},
                                  {"composedAtMs", 1234.5}}));

    // A fork without a reply target, an empty rich text and a zero time.
    const JSON sparse = LiveBackend::promptParams("a1", "hi", {}, {std::nullopt, true, "", 0.0}, "n-1");
    // A fork needs an entry to fork from, so isFork is dropped along with the missing reply target
    // although it was set to true.
    EXPECT_FALSE(sparse.find(u"replyToId"));
    EXPECT_FALSE(sparse.find(u"isFork"));
    EXPECT_FALSE(sparse.find(u"richText"));
    // Zero is a given time and is sent; only an absent one is left out.
    EXPECT_EQ(*sparse.find(u"composedAtMs"), JSON(0));

    const JSON noFork = LiveBackend::promptParams("a1", "hi", {}, {"e7", false, std::nullopt, std::nullopt}, "n");
    EXPECT_EQ(*noFork.find(u"replyToId"), JSON("e7"));
    EXPECT_FALSE(noFork.find(u"isFork"));
}

} // namespace PromptParamsTests
