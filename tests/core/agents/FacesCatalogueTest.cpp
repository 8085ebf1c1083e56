/*
 * Checks how the face catalogue is decoded, searched by id or version, and used to pick a default
 * face from a hash. Most tests build tiny catalogues in place, and the last one opens the shipped
 * catalogue and its pictures. Decoding tolerates a flawed entry but not a malformed list, a
 * difference the first two tests pin down.
 */
#include "core/agents/FacesCatalogue.h"

#include <gtest/gtest.h>

namespace FacesCatalogueTests {

using pelmar::AgentFace;
using pelmar::FacesCatalogue;
using pelmar::RGB;

namespace {

AgentFace face(const QString& id, const QString& gender = "female", const QString& version = {})
{
    return {id, gender, id + ".webp", version.isEmpty() ? id + "-v" : version, std::nullopt};
}

} // namespace

TEST(FacesCatalogue, DecodesEntriesAndSkipsBrokenOnes)
{
    // The backdrop is optional, so b keeps its place with an unusable one. The version is
    // required, so c is dropped.
    const QList<AgentFace> faces = FacesCatalogue::decode(R"({"faces":[
        {"id":"a","gender":"female","file":"a.webp","version":"a1","backdrop":"#FF0000","x":1},
        {"id":"b","gender":"male","file":"b.webp","version":"b1","backdrop":12},
        {"id":"c","gender":"male","file":"c.webp"}]})");
    ASSERT_EQ(faces.size(), 2);
    EXPECT_EQ(faces[0].backdrop, (RGB{1, 0, 0, 1}));
    EXPECT_EQ(faces[1].id, "b");
    EXPECT_EQ(faces[1].backdrop, std::nullopt);
}

TEST(FacesCatalogue, MalformedFilesGiveNoFaces)
{
    // The first text holds a complete face, yet the bare 3 beside it empties the whole result.
    for (const char* text : {R"({"faces":[{"id":"a","gender":"f","file":"a","version":"1"}, 3]})", R"([])",
                             R"({"faces":{}})", "not json", ""})
        EXPECT_TRUE(FacesCatalogue::decode(text).isEmpty()) << text;
}

TEST(FacesCatalogue, FirstFaceWinsForSharedIdsAndVersions)
{
    const FacesCatalogue catalogue({face("a", "female", "v"), face("a", "male", "w"), face("b", "male", "v")});
    EXPECT_EQ(catalogue.faceWithId("a")->gender, "female");
    EXPECT_EQ(catalogue.faceWithVersion("v")->id, "a");
    // The second "a" can't be found by id, since the first one hides it, but its own version still
    // leads to it.
    EXPECT_EQ(catalogue.faceWithVersion("w")->gender, "male");
    EXPECT_EQ(catalogue.faceWithId(std::nullopt), std::nullopt);
    EXPECT_EQ(catalogue.faceWithVersion("zzz"), std::nullopt);
}

TEST(FacesCatalogue, DefaultFaceHashesOverPickableFacesOnly)
{
    QList<AgentFace> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(face(QStringLiteral("f%1").arg(i)));
    // Placed at index 3 on purpose: if the reserved face were counted, the hash modulo 8 would be
    // 3 and would select it.
    seven.insert(3, face("clay-pelmar", "male"));
    const FacesCatalogue catalogue(seven);
    EXPECT_EQ(catalogue.pickable().size(), 7);
    EXPECT_EQ(catalogue.defaultFace(u"abc")->id, "f5"); // 440920331 % 7 == 5

    const FacesCatalogue onlyBuiltIn({face("clay-pelmar", "male")});
    // With nothing pickable, the reserved face is used rather than none.
    EXPECT_EQ(onlyBuiltIn.defaultFace(u"anyone")->id, "clay-pelmar");
    EXPECT_EQ(FacesCatalogue().defaultFace(u"anyone"), std::nullopt);
}

TEST(FacesCatalogue, ShippedCatalogueHasPicturesForEveryFace)
{
    const FacesCatalogue& shared = FacesCatalogue::shared();
    ASSERT_GE(shared.faces().size(), 24);
    ASSERT_TRUE(shared.builtInFace());
    int female = 0;
    for (const AgentFace& f : shared.faces()) {
        EXPECT_TRUE(f.imageData().has_value()) << f.id.toStdString();
        EXPECT_TRUE(f.standingImageData().has_value()) << f.id.toStdString();
        EXPECT_TRUE(f.backdrop.has_value());
        // The comparison adds 1 for a woman and 0 otherwise.
        female += f.gender == "female";
    }
    EXPECT_GT(female, 8);
    EXPECT_EQ(face("nope").imageData(), std::nullopt);
}

} // namespace FacesCatalogueTests
