/*
 * Checks how agents get a face, and how gender, voice and face influence one another. Nearly all
 * tests use the small shared catalogue of three women, three men and one reserved face, so the
 * free faces can be counted by hand. Agents start blank and are given only the fields a test
 * needs, such as a shape naming a face or a version identifying the picture worn. Many calls pass
 * empty lists where existing wearers or voices play no part.
 */
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentVoices.h"

#include "FaceFixtures.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace FaceAssignmentTests {

using namespace pelmar;
using test::makeAgent;
using test::smallCatalogue;
using test::voice;

namespace {

std::optional<QString> faceId(const std::optional<AgentFace>& face)
{
    return face ? std::optional(face->id) : std::nullopt;
}

} // namespace

TEST(FaceAssignment, IndividualsLeaveOutGroupsRoomsAndBlankIdsInAnyOrder)
{
    Agent group = makeAgent("g");
    group.isGroup = true;
    Agent room = makeAgent("r");
    room.isRemoteRoom = true;
    // Results come back sorted by id with capitals before small letters, so "B" precedes "a". The
    // roster deliberately starts in another order.
    QList<Agent> roster = {makeAgent("b"), group, makeAgent(""), room, makeAgent("B"), makeAgent("a")};
    QStringList ids;
    for (const Agent& a : AgentFaces::individuals(roster))
        ids << a.id;
    EXPECT_EQ(ids, (QStringList{"B", "a", "b"}));
    std::reverse(roster.begin(), roster.end());
    EXPECT_EQ(AgentFaces::individuals(roster).size(), 3);
}

TEST(FaceAssignment, PickFacePrefersTheLeastUsedOfTheGender)
{
    const FacesCatalogue& faces = smallCatalogue();
    // f1 is worn twice, f2 and f3 once each, so the seed may choose between the last two but must
    // never reach f1.
    for (const char16_t* seed : {u"a", u"b", u"c", u"d"})
        EXPECT_EQ(faceId(AgentFaces::pickFace(seed, "female", {"f1", "f2", "f3", "f1"}, faces)) != "f1", true);
    // f2 is the one unworn woman, so the seed has no influence.
    EXPECT_EQ(faceId(AgentFaces::pickFace(u"x", "female", {"f1", "f3"}, faces)), "f2");
    // No face of that gender: any pickable face; never the reserved one.
    for (const char16_t* seed : {u"a", u"b", u"c", u"d", u"e", u"f"})
        EXPECT_NE(faceId(AgentFaces::pickFace(seed, "other", {}, faces)), "clay-pelmar");
    EXPECT_EQ(AgentFaces::pickFace(u"x", "female", {}, FacesCatalogue()), std::nullopt);
}

TEST(FaceAssignment, FacesToGiveNeverDoublesWhileAFreeFaceRemains)
{
    // Three women meet exactly three female faces, so a single careless choice would cause a
    // double. The leading space in the chief's title must not hide the role.
    QList<Agent> roster = {makeAgent("w1", "Mary"), makeAgent("w2", "Anna"), makeAgent("w3", "Linda"),
                           makeAgent("m1", "John"), makeAgent("cos", "Zzyx", " Chief of Staff")};
    const auto given = AgentFaces::facesToGive(roster, {}, smallCatalogue());
    // Every order of the roster gives the same faces.
    auto byId = [](const Agent& a, const Agent& b) { return a.id < b.id; };
    // std::next_permutation visits all 120 orders of the five agents only when it starts from the
    // sorted one, and it returns false once it wraps round.
    std::sort(roster.begin(), roster.end(), byId);
    do
        ASSERT_EQ(AgentFaces::facesToGive(roster, {}, smallCatalogue()), given);
    while (std::next_permutation(roster.begin(), roster.end(), byId));
    ASSERT_EQ(given.size(), 5);
    QSet<QString> ids;
    for (const auto& [agent, face] : given) {
        ids.insert(face.id);
        if (agent == "cos")
            EXPECT_EQ(face.id, "clay-pelmar");
        else if (agent == "m1")
            EXPECT_EQ(face.gender, "male");
        else
            EXPECT_EQ(face.gender, "female");
    }
    // Five different ids for five agents show that no face was given twice.
    EXPECT_EQ(ids.size(), 5);
}

TEST(FaceAssignment, FacesToGiveSkipsOwnPicturesAndHonoursShapes)
{
    // The first agent has a picture of its own, the second a version that matches no face, and the
    // fourth already wears f1 by its version "f1-v1". None of them needs a face. The third asks
    // for f1 by shape and gets it, although f1 is already worn.
    Agent own = makeAgent("a", "Mary");
    own.avatarDataURL = "data:image/png;base64,AAAA";
    Agent versioned = makeAgent("b", "Mary");
    versioned.avatarVersion = "x";
    Agent shaped = makeAgent("c", "Mary");
    shaped.avatarShape = "f1";
    Agent wearer = makeAgent("d", "Anna");
    wearer.avatarVersion = "f1-v1";
    const auto given = AgentFaces::facesToGive({own, versioned, shaped, wearer}, {}, smallCatalogue());
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(given[0].first, "c");
    EXPECT_EQ(given[0].second.id, "f1");
    // Without the reserved face the chief of staff gets an ordinary one.
    const FacesCatalogue plain({test::stockFace("m1", "male")});
    EXPECT_EQ(AgentFaces::facesToGive({makeAgent("c", "", "coo")}, {}, plain)[0].second.id, "m1");
}

TEST(FaceAssignment, FallbackFaceForTheChiefIsTheReservedFace)
{
    Agent chief = makeAgent("c", "Mary", "Chief of Staff");
    chief.avatarDataURL = "data:image/png;base64,AAAA";
    // The chief has a picture, yet a fallback is still worked out. The shape set next outranks the
    // reserved face.
    EXPECT_EQ(faceId(AgentFaces::fallbackFace(chief, {chief}, {}, smallCatalogue())), "clay-pelmar");
    chief.avatarShape = "f2";
    EXPECT_EQ(faceId(AgentFaces::fallbackFace(chief, {chief}, {}, smallCatalogue())), "f2");
    Agent other = makeAgent("o", "Mary");
    Agent wearer = makeAgent("w", "Anna");
    wearer.avatarShape = "f1";
    Agent wearer2 = makeAgent("w2", "Anna");
    wearer2.avatarShape = "f2";
    // f1 and f2 are worn by others, which leaves f3 as the one free female face.
    EXPECT_EQ(faceId(AgentFaces::fallbackFace(other, {other, wearer, wearer2}, {}, smallCatalogue())), "f3");
}

TEST(FaceAssignment, NextFaceWalksRoundToAFreeFace)
{
    const FacesCatalogue& faces = smallCatalogue();
    const AgentFace f1 = *faces.faceWithId("f1"), f2 = *faces.faceWithId("f2"), f3 = *faces.faceWithId("f3");
    // The walk follows catalogue order within the gender: f1, f2, f3 and back to f1. Without a
    // current face it begins at the first.
    EXPECT_EQ(faceId(AgentFaces::nextFace(f1, "female", "me", {}, faces)), "f2");
    EXPECT_EQ(faceId(AgentFaces::nextFace(f3, "female", "me", {}, faces)), "f1");
    EXPECT_EQ(faceId(AgentFaces::nextFace(std::nullopt, "female", "me", {}, faces)), "f1");
    Agent wearer = makeAgent("w", "Anna");
    wearer.avatarShape = "f1";
    Agent wearer2 = makeAgent("w2", "Anna");
    wearer2.avatarShape = "f2";
    Agent me = makeAgent("me", "Anna");
    me.avatarShape = "f3";
    // Every other face is taken: the one right after the current face.
    EXPECT_EQ(faceId(AgentFaces::nextFace(f3, "female", "me", {wearer, wearer2, me}, faces)), "f1");
    // f2 is worn by another agent and is passed over. f3 is worn by "me", the agent being changed,
    // and its own face does not count as taken.
    EXPECT_EQ(faceId(AgentFaces::nextFace(f1, "female", "me", {wearer2, me}, faces)), "f3");
    const FacesCatalogue one({f1});
    // A lone face leads back to itself, while a gender without faces gives nothing.
    EXPECT_EQ(faceId(AgentFaces::nextFace(f1, "female", "me", {}, one)), "f1");
    EXPECT_EQ(AgentFaces::nextFace(f1, "male", "me", {}, one), std::nullopt);
}

TEST(FaceAssignment, FaceForNameUsesTheNormalisedSeed)
{
    const FacesCatalogue& faces = smallCatalogue();
    // Case, outer spaces and repeated spaces are removed before the name is used, so retyping a
    // name in another style keeps the same face.
    EXPECT_EQ(AgentFaces::faceForName(u"  MARY   Jones\n", {}, faces), AgentFaces::faceForName(u"mary jones", {}, faces));
    EXPECT_EQ(AgentFaces::faceForName(u"Mr Qwxz", {}, faces)->gender, "male");
}

TEST(FaceAssignment, AgentGenderFallsBackToTheIdHash)
{
    // The name "Agent" tells no gender and there is no face or voice, which leaves the id to
    // decide. A face or a known voice takes precedence, as the next two agents with the same id
    // show.
    EXPECT_EQ(AgentFaces::agentGender(makeAgent("abc", "Agent"), {}, smallCatalogue()), "male");
    Agent faced = makeAgent("abc", "Agent");
    faced.avatarShape = "f1";
    EXPECT_EQ(AgentFaces::agentGender(faced, {}, smallCatalogue()), "female");
    Agent voiced = makeAgent("abc", "Agent");
    voiced.voiceId = "XcXEQzuLXRU9RcfWzEJt";
    EXPECT_EQ(AgentFaces::agentGender(voiced, {}, smallCatalogue()), "female");
}

TEST(FaceAssignment, VoiceForFaceSwitchesOnlyAGenderedListedVoice)
{
    const QList<VoiceChoice> voices = {voice("M1", "male"), voice("F1", "female"), voice("X")};
    Agent agent = makeAgent("a", "Sam");
    const AgentFace female = *smallCatalogue().faceWithId("f1");
    agent.voiceId = "M1";
    // The male voice M1 clashes with the female face, so F1 is proposed. No change is proposed
    // when the voice list is empty, when the current voice has no stated gender, or when it is not
    // in the list.
    EXPECT_EQ(AgentFaces::voiceForFace(agent, female, {agent}, voices, smallCatalogue()), "F1");
    EXPECT_EQ(AgentFaces::voiceForFace(agent, female, {agent}, {}, smallCatalogue()), std::nullopt);
    agent.voiceId = "X";
    EXPECT_EQ(AgentFaces::voiceForFace(agent, female, {agent}, voices, smallCatalogue()), std::nullopt);
    agent.voiceId = "Unlisted";
    EXPECT_EQ(AgentFaces::voiceForFace(agent, female, {agent}, voices, smallCatalogue()), std::nullopt);
}

} // namespace FaceAssignmentTests
