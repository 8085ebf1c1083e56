/*
 * Pins how voices are picked for agents, one at a time and for a whole roster, and how the voice
 * list is read from JSON. A pick weighs the lead role, gender and the voices already in use, with
 * a hash settling what is left. That is why several tests loop over keys, or check only that some
 * voice came back.
 */
#include "core/agents/AgentVoices.h"

#include "FaceFixtures.h"

#include <gtest/gtest.h>

namespace AgentVoicesTests {

using namespace pelmar;
using test::makeAgent;
using test::voice;

TEST(AgentVoices, DefaultVoiceGoesOnlyToTheLead)
{
    const QList<VoiceChoice> onlyDefault = {voice(AgentVoices::defaultVoiceId)};
    EXPECT_EQ(AgentVoices::defaultVoice(u"k", u"John", true, onlyDefault, {}, std::nullopt), AgentVoices::defaultVoiceId);
    // An agent that is not the lead gets no voice at all rather than the reserved one.
    EXPECT_EQ(AgentVoices::defaultVoice(u"k", u"John", false, onlyDefault, {}, std::nullopt), std::nullopt);
    const QList<VoiceChoice> voices = {voice(AgentVoices::defaultVoiceId), voice("Other", "male")};
    // Several keys are tried because the pick can depend on the key; none may reach the lead's
    // voice.
    for (const char16_t* key : {u"a", u"b", u"c", u"d"})
        EXPECT_EQ(AgentVoices::defaultVoice(key, u"John", false, voices, {}, std::nullopt), "Other");
}

TEST(AgentVoices, DefaultVoicePrefersTheGenderAndTheLeastUsed)
{
    const QList<VoiceChoice> voices = {voice("F1", "female"), voice("F2", "female"), voice("M1", "male")};
    // F1 is already in use, so F2 must win for every key. The empty name gives no hint, and the
    // gender comes from the last argument.
    for (const char16_t* key : {u"a", u"b", u"c", u"d", u"e"})
        EXPECT_EQ(AgentVoices::defaultVoice(key, u"", false, voices, {"F1"}, QString("female")), "F2");
    // Known genders stand in for a list that states none.
    const QList<VoiceChoice> unstated = {voice("XcXEQzuLXRU9RcfWzEJt"), voice("ljX1ZrXuDIIRVcmiVSyR")};
    EXPECT_EQ(AgentVoices::defaultVoice(u"a", u"Mary", false, unstated, {}, std::nullopt), "XcXEQzuLXRU9RcfWzEJt");
    // No voice of the gender: any candidate serves.
    const QList<VoiceChoice> genderless = {voice("A"), voice("B")};
    // Only the presence of a voice is checked, since which of the two is chosen is left open here.
    EXPECT_TRUE(AgentVoices::defaultVoice(u"a", u"Mary", false, genderless, {}, std::nullopt).has_value());
}

TEST(AgentVoices, VoiceIdsAndLeadTitles)
{
    // An id of 65 characters is too long, and a hyphen is not accepted.
    EXPECT_EQ(AgentVoices::availableVoice(QString(65, u'a'), {}), std::nullopt);
    EXPECT_EQ(AgentVoices::availableVoice(QString("ab-c"), {}), std::nullopt);
    // With an empty list there is nothing to check against, so a well-formed id passes; once a
    // list is there, the id must be in it.
    EXPECT_EQ(AgentVoices::availableVoice(QString("abc"), {}), "abc");
    EXPECT_EQ(AgentVoices::availableVoice(QString("abc"), {voice("xyz")}), std::nullopt);
    EXPECT_EQ(AgentVoices::availableVoice(std::nullopt, {}), std::nullopt);
    EXPECT_TRUE(AgentVoices::isLeadTitle("  Chief of Staff "));
    EXPECT_TRUE(AgentVoices::isLeadTitle("COO"));
    // Outer spaces are trimmed, but a doubled space inside the title is not collapsed.
    EXPECT_FALSE(AgentVoices::isLeadTitle("Chief  of Staff"));
}

TEST(AgentVoices, AssignVoicesSpreadsOneGenderTwoToOne)
{
    const QList<VoiceChoice> voices = {voice("F1", "female"), voice("F2", "female"), voice("M1", "male")};
    // The roster is deliberately out of id order: the first assignment must go to "a", so the work
    // runs by id and does not depend on how the roster is sorted.
    const QList<Agent> roster = {makeAgent("c", "Mary"), makeAgent("a", "Anna"), makeAgent("b", "Linda"),
                                 makeAgent("z", "John")};
    const AgentVoices::VoiceAssignment result = AgentVoices::assignVoices(roster, voices, test::smallCatalogue());
    ASSERT_EQ(result.assigned.size(), 4);
    EXPECT_EQ(result.assigned[0].first, "a");
    EXPECT_EQ(result.voices.value("z"), "M1");
    const QStringList women = {result.voices.value("a"), result.voices.value("b"), result.voices.value("c")};
    EXPECT_EQ(women.count("F1") + women.count("F2"), 3);
    // Three women share two voices, so the counts must be 2 and 1 in either order.
    EXPECT_EQ(std::abs(women.count("F1") - women.count("F2")), 1);
    // The first two take one each; the third goes where its id hashes.
    EXPECT_NE(women[0], women[1]);
    // By now both voices are used once, so the hash modulo 2 picks the index: 0 for F1, 1 for F2.
    EXPECT_EQ(women[2], (AgentVoices::stableHash(u"c") % 2 ? "F2" : "F1"));
}

TEST(AgentVoices, AssignVoicesKeepsValidVoicesAndSkipsWithoutAList)
{
    QList<Agent> roster = {makeAgent("a", "Mary"), makeAgent("b", "John", "Chief of Staff")};
    // A voice that is already set and still listed is kept. It appears in voices but not in
    // assigned, which holds only new choices.
    roster[0].voiceId = "F2";
    const QList<VoiceChoice> voices = {voice("F1", "female"), voice("F2", "female"),
                                       voice(AgentVoices::defaultVoiceId, "male")};
    const AgentVoices::VoiceAssignment result = AgentVoices::assignVoices(roster, voices, test::smallCatalogue());
    EXPECT_EQ(result.voices.value("a"), "F2");
    EXPECT_EQ(result.assigned, (QList<std::pair<QString, QString>>{{"b", AgentVoices::defaultVoiceId}}));
    // With no list loaded nothing new is chosen, yet the voice already set still shows in voices,
    // hence the size of 1.
    const AgentVoices::VoiceAssignment unloaded = AgentVoices::assignVoices(roster, {}, test::smallCatalogue());
    EXPECT_EQ(unloaded.voices.size(), 1);
    EXPECT_TRUE(unloaded.assigned.isEmpty());
}

TEST(VoiceChoice, ReadsTheVoiceList)
{
    const auto v = VoiceChoice::fromJSON(
        JSON::object({{"id", "v1"}, {"name", "Ada"}, {"gender", "FEMALE"}, {"preview_url", "https://x.example/a.mp3"}}));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->gender, "female");
    EXPECT_EQ(v->sample, QUrl("https://x.example/a.mp3"));
    // An unknown gender is dropped while the voice itself is accepted; an empty id or a name that
    // is not text rejects the voice.
    EXPECT_EQ(VoiceChoice::fromJSON(JSON::object({{"id", "v1"}, {"name", "Ada"}, {"gender", "other"}}))->gender,
              std::nullopt);
    EXPECT_EQ(VoiceChoice::fromJSON(JSON::object({{"id", ""}, {"name", "Ada"}})), std::nullopt);
    EXPECT_EQ(VoiceChoice::fromJSON(JSON::object({{"id", "v"}, {"name", 3}})), std::nullopt);
}

} // namespace AgentVoicesTests
