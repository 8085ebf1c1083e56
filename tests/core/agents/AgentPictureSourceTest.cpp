/*
 * Pins which picture stands for an agent, and where the faces of a group sit inside a square. One
 * agent is changed step by step so that each source in turn loses to the next, and sources are
 * then compared by key.
 */
#include "core/agents/AgentPictureSource.h"
#include "core/agents/GroupLayout.h"

#include "FaceFixtures.h"

#include <gtest/gtest.h>

namespace AgentPictureSourceTests {

using namespace pelmar;
using test::makeAgent;
using test::smallCatalogue;

TEST(AgentPictureSource, VersionThenOwnPictureThenShapeThenDefault)
{
    const FacesCatalogue& faces = smallCatalogue();
    Agent agent = makeAgent("abc");
    // The version names the stock face "m2", which wins even though a picture of the agent's own
    // is present.
    agent.avatarVersion = "m2-v1";
    agent.avatarDataURL = "data:image/png;base64,AAAA";
    EXPECT_EQ(pictureSource(agent, faces)->key(), "m2");

    agent.avatarVersion = "own-7";
    ASSERT_TRUE(pictureSource(agent, faces)->own());
    EXPECT_EQ(pictureSource(agent, faces)->key(), "own-7");

    agent.avatarVersion.reset();
    // With no version, the key is built from the data itself, its length first.
    agent.avatarDataURL = "data:image/png;a=bcd"; // 20 bytes
    EXPECT_EQ(pictureSource(agent, faces)->key(), "20|data:image/png;a=bcd");

    // A web address is not picture data, so the choice falls through to the default face for the
    // id.
    agent.avatarDataURL = "https://example.com/a.png";
    EXPECT_EQ(pictureSource(agent, faces)->key(), faces.defaultFace(u"abc")->id);
    agent.avatarShape = "f3";
    EXPECT_EQ(pictureSource(agent, faces)->key(), "f3");
    EXPECT_EQ(pictureSource(agent, FacesCatalogue()), std::nullopt);
}

TEST(AgentPictureSource, OwnPicturesCompareByKey)
{
    const AgentPictureSource a(AgentPictureSource::Own{"data:image/png;base64,AAAA", "k"});
    const AgentPictureSource b(AgentPictureSource::Own{"data:image/png;base64,BBBB", "k"});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Same key but another kind of source: equality and hash must both tell them apart.
    const AgentPictureSource face(test::stockFace("k", "male"));
    EXPECT_NE(a, face);
    EXPECT_NE(qHash(a), qHash(face));
}

TEST(GroupLayout, SlotsForEachCount)
{
    using GroupLayout::Slot;
    EXPECT_EQ(GroupLayout::slots(0, 36), (QList<Slot>{{0, 0, 36}}));
    // Two faces take 24 of 36 each, the second starting at 36 - 24 = 12, so they overlap.
    EXPECT_EQ(GroupLayout::slots(2, 36), (QList<Slot>{{0, 0, 24}, {12, 12, 24}}));
    EXPECT_EQ(GroupLayout::slots(3, 36), (QList<Slot>{{8, 0, 20}, {0, 16, 20}, {16, 16, 20}}));
    // Counts above four reuse the layout for four.
    EXPECT_EQ(GroupLayout::slots(7, 36), GroupLayout::slots(4, 36));
    EXPECT_EQ(GroupLayout::slots(4, 36).size(), 4);
    EXPECT_EQ(GroupLayout::gap(36), 2);
}

} // namespace AgentPictureSourceTests
