/*
 * Checks how the name, face, voice and picture of an agent draft affect one another, and a few
 * words the avatar editor shows. The draft keeps the face it was given from its name apart from
 * one the user picked, so a suggestion does not count as a choice. The face and voice calls change
 * the draft in place, so the steps within a test build on each other. The catalogue and the list
 * of voices are passed in with the calls that need them.
 */
#include "core/agents/AgentDraft.h"
#include "core/agents/AgentVoices.h"
#include "core/agents/AvatarEditorWords.h"

#include "FaceFixtures.h"

#include <gtest/gtest.h>

namespace AgentDraftTests {

using namespace pelmar;
using test::makeAgent;
using test::smallCatalogue;
using test::voice;

TEST(AgentDraft, GivenFaceFollowsTheHonorific)
{
    const FacesCatalogue& faces = smallCatalogue();
    AgentDraft draft("Mr Qwxzy");
    draft.matchFaceToName({}, faces);
    ASSERT_TRUE(draft.given);
    EXPECT_EQ(draft.given->gender, "male");
    draft.name = "Mrs Qwxzy";
    draft.matchFaceToName({}, faces);
    EXPECT_EQ(draft.given->gender, "female");
    const AgentFace kept = *draft.given;
    // Without the honorific the name says nothing about gender, so the face given earlier stays
    // instead of being drawn again.
    draft.name = "Qwxzy";
    draft.matchFaceToName({}, faces);
    EXPECT_EQ(draft.given, kept);
    EXPECT_FALSE(draft.hasChoices());
}

TEST(AgentDraft, PickingAFaceOfTheOtherGenderReplacesTheVoice)
{
    const FacesCatalogue& faces = smallCatalogue();
    const AgentFace female = *faces.faceWithId("f1");
    const QList<VoiceChoice> voices = {voice("M1", "male"), voice("F1", "female")};
    AgentDraft draft("Sam");
    draft.voiceId = "M1";
    draft.picture = QByteArray("png");
    // The face is female and M1 is male, so the listed female voice F1 takes its place. Picking a
    // face also removes the picture, which would otherwise cover it.
    draft.pickFace(female, {}, voices, faces);
    EXPECT_EQ(draft.voiceId, "F1");
    EXPECT_EQ(draft.picture, std::nullopt);

    // With no list loaded, a known voice of the other gender has no
    // replacement and is cleared; an unknown one stays.
    draft.voiceId = "ljX1ZrXuDIIRVcmiVSyR";
    draft.pickFace(female, {}, {}, faces);
    EXPECT_EQ(draft.voiceId, std::nullopt);
    draft.voiceId = "SomeVoice";
    draft.pickFace(female, {}, {}, faces);
    EXPECT_EQ(draft.voiceId, "SomeVoice");
}

TEST(AgentDraft, ResolvedVoiceIgnoresUnlistedVoices)
{
    const FacesCatalogue& faces = smallCatalogue();
    AgentDraft draft("Mary");
    draft.voiceId = "Unlisted";
    const QList<VoiceChoice> voices = {voice("F1", "female"), voice("M1", "male")};
    // A voice missing from the list is left alone here, although the face is male. resolvedVoiceId
    // then passes over it and answers F1 without changing the draft. With an empty list there is
    // nothing to check against, so the stored id is returned as it is.
    draft.matchVoiceToFace(*faces.faceWithId("m1"), {}, voices, faces);
    EXPECT_EQ(draft.voiceId, "Unlisted");
    EXPECT_EQ(draft.resolvedVoiceId({}, voices, faces), "F1");
    EXPECT_EQ(draft.resolvedVoiceId({}, {}, faces), "Unlisted");
    draft.voiceId.reset();
    EXPECT_EQ(draft.resolvedVoiceId({}, {}, faces), std::nullopt);
    // Writes the resolved voice into the draft, which resolvedVoiceId by itself does not do.
    draft.settleVoice({}, voices, faces);
    EXPECT_EQ(draft.voiceId, "F1");
}

TEST(AgentDraft, PreviewAgentDrawsThePictureOverTheFace)
{
    const FacesCatalogue& faces = smallCatalogue();
    AgentDraft draft("Mary");
    draft.title = "Analyst";
    draft.face = *faces.faceWithId("f2");
    // The four bytes 89 50 4E 47 encode to iVBORw==, which the data URL below must contain.
    draft.picture = QByteArray("\x89PNG");
    draft.voiceId = "Unlisted";
    // The title is left empty in the preview although the draft has one. With a picture set there
    // is no avatar version, but the shape still names the chosen face.
    const Agent preview = draft.previewAgent({}, faces);
    EXPECT_EQ(preview.name, "Mary");
    EXPECT_EQ(preview.title, "");
    EXPECT_EQ(preview.id, "");
    EXPECT_EQ(preview.avatarShape, "f2");
    EXPECT_EQ(preview.avatarDataURL, "data:image/png;base64,iVBORw==");
    EXPECT_EQ(preview.avatarVersion, std::nullopt);
    EXPECT_EQ(preview.voiceId, "Unlisted");
    EXPECT_TRUE(preview.notifyOnUpdates);

    // Without a picture the version comes from the catalogue entry of the given face. An empty
    // catalogue has no face to give, so the shape stays empty.
    const Agent plain = AgentDraft("Mary").previewAgent({}, faces);
    ASSERT_TRUE(plain.avatarShape);
    EXPECT_EQ(plain.avatarVersion, faces.faceWithId(plain.avatarShape)->version);
    EXPECT_EQ(AgentDraft("Mary").previewAgent({}, FacesCatalogue()).avatarShape, std::nullopt);
}

TEST(AgentDraft, ShuffleWithAPictureStartsFromNoFace)
{
    const FacesCatalogue& faces = smallCatalogue();
    AgentDraft draft("Mary");
    draft.face = *faces.faceWithId("f2");
    draft.picture = QByteArray("png");
    // The picture hides f2, so the shuffle does not step on from it but starts over at f1 and
    // removes the picture. The second shuffle has no picture and moves from f1 to f2.
    draft.shuffleFace("female", {}, {}, faces);
    EXPECT_EQ(draft.face->id, "f1");
    EXPECT_EQ(draft.picture, std::nullopt);
    draft.shuffleFace("female", {}, {}, faces);
    EXPECT_EQ(draft.face->id, "f2");
    // Takes back the choices made above, so nothing is left to reset and the editor offers no
    // words for it.
    draft.resetFace({}, {}, faces);
    EXPECT_FALSE(draft.hasOwnPicture());
    EXPECT_EQ(AvatarEditorWords::resetFaceForDraft(draft), std::nullopt);
}

TEST(AgentDraft, VoicesInUseAreValidListedVoicesOfIndividuals)
{
    Agent a = makeAgent("b");
    a.voiceId = "F1";
    Agent bad = makeAgent("a");
    bad.voiceId = "no-good";
    Agent group = makeAgent("c");
    group.isGroup = true;
    group.voiceId = "F1";
    Agent unlisted = makeAgent("d");
    unlisted.voiceId = "Zed";
    // The group is skipped although it has a voice, and the id "no-good" is dropped as malformed.
    // Zed is well formed, so it counts while no list is loaded and drops out once a list lacks it.
    const QList<Agent> roster = {a, bad, group, unlisted};
    EXPECT_EQ(AgentDraft::voicesInUse(roster, {}), (QStringList{"F1", "Zed"}));
    EXPECT_EQ(AgentDraft::voicesInUse(roster, {voice("F1")}), (QStringList{"F1"}));
}

TEST(AvatarEditorWords, ResetFaceAndStartingGender)
{
    const FacesCatalogue& faces = smallCatalogue();
    Agent group = makeAgent("g");
    group.isGroup = true;
    EXPECT_EQ(AvatarEditorWords::resetFaceForAgent(group, faces), std::nullopt);
    Agent own = makeAgent("o");
    own.avatarShape = "f1";
    // With this version the agent wears the plain face f1, so there is nothing to reset. A version
    // of "picture-3" marks a picture over the same face, and the reset is offered.
    own.avatarVersion = "f1-v1";
    EXPECT_EQ(AvatarEditorWords::resetFaceForAgent(own, faces), std::nullopt);
    own.avatarVersion = "picture-3";
    EXPECT_EQ(AvatarEditorWords::resetFaceForAgent(own, faces), "Reset face");

    // The agent's own face decides first. Without a shape the name matters: the same id gives male
    // for "Agent" and female for "Mary".
    EXPECT_EQ(AvatarEditorWords::facesGender(own, faces), "female");
    EXPECT_EQ(AvatarEditorWords::facesGender(makeAgent("abc", "Agent"), faces), "male");
    EXPECT_EQ(AvatarEditorWords::facesGender(makeAgent("abc", "Mary"), faces), "female");
    EXPECT_EQ(AvatarEditorWords::voicesUnavailable(), QString::fromUtf8("Voices aren\u2019t available right now."));
    EXPECT_EQ(AvatarEditorWords::imageExtensions().size(), 6);
}

} // namespace AgentDraftTests
