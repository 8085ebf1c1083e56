#include "AvatarFixture.h"

#include "core/agents/AgentDraft.h"

#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace AvatarEditorModelTests {

using namespace pelmar;
using namespace pelmar::test;
using Tab = AvatarEditorModel::Tab;

using AvatarEditorModelTest = AvatarFixture;

TEST_F(AvatarEditorModelTest, StartsOnTheTabItsSubjectNeedsAndSelectResets)
{
    EXPECT_EQ(AvatarEditorModel::create(QStringLiteral("team"), true)->tab(), Tab::upload);
    EXPECT_EQ(AvatarEditorModel::create(QStringLiteral("a1"), false)->tab(), Tab::faces);
    EXPECT_EQ(AvatarEditorModel::create(AgentDraft(QStringLiteral("New")))->tab(), Tab::faces);

    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    model->select(Tab::faces);
    EXPECT_EQ(model->generation(), 0) << "the current tab changes nothing";
    model->takePicture(QImage(QSize(10, 10), QImage::Format_RGB32), QStringLiteral("x.png"));
    settleModel(*model);
    ASSERT_TRUE(model->candidate());
    model->setError(QStringLiteral("old"));
    model->select(Tab::generate);
    EXPECT_EQ(model->generation(), 1);
    EXPECT_FALSE(model->candidate());
    EXPECT_FALSE(model->error());
}

TEST_F(AvatarEditorModelTest, DropsAreHeldTo25MegabytesAndTheChooserIsNot)
{
    // A real picture padded after its end to the exact size.
    const QString exact = picture(QStringLiteral("exact.png"), QSize(40, 30));
    QFile file(exact);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray(26'214'400 - file.size(), '\0'));
    file.close();
    ASSERT_EQ(QFileInfo(exact).size(), 26'214'400);

    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    model->loadFile(exact, true);
    settleModel(*model);
    ASSERT_TRUE(model->candidate()) << model->error().value_or(QString()).toStdString();
    EXPECT_EQ(model->candidate()->fileLine, QStringLiteral("exact.png · 40×30"));

    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\0", 1);
    file.close();
    model->restart();
    model->loadFile(exact, true);
    EXPECT_EQ(model->error(), QStringLiteral("Choose an image smaller than 25 MB."));
    settleModel(*model);
    EXPECT_FALSE(model->candidate());

    model->loadFile(exact, false);
    settleModel(*model);
    EXPECT_TRUE(model->candidate());
    EXPECT_FALSE(model->error());
}

TEST_F(AvatarEditorModelTest, PicturesAreReducedTo1024AndNamed)
{
    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    model->loadFile(picture(QStringLiteral("cat.png"), QSize(4000, 3000)), true);
    settleModel(*model);
    ASSERT_TRUE(model->candidate());
    EXPECT_EQ(model->candidate()->image.size(), QSize(1024, 768));
    EXPECT_EQ(model->candidate()->fileLine, QStringLiteral("cat.png · 1024×768"));
    EXPECT_EQ(model->candidate()->crop, AvatarCrop(1, 512, 384, 1024, 768));

    model->loadFile(picture(QStringLiteral("small.jpg"), QSize(500, 500), "JPG"), true);
    settleModel(*model);
    ASSERT_TRUE(model->candidate());
    EXPECT_EQ(model->candidate()->image.size(), QSize(500, 500));
}

TEST_F(AvatarEditorModelTest, FilesThatAreNoPicturesSayWhy)
{
    const QString text = h.dir.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just words");
    file.close();
    const struct {
        QString path;
        bool checkSize;
        QString error;
    } cases[] = {
        {text, true, QStringLiteral("That image could not be loaded.")},
        {text, false, QStringLiteral("Selected file is not a valid image.")},
        {h.dir.filePath(QStringLiteral("missing.png")), false, QStringLiteral("That file could not be read.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
        model->loadFile(c.path, c.checkSize);
        settleModel(*model);
        EXPECT_FALSE(model->candidate());
        EXPECT_EQ(model->error(), c.error);
    }
}

TEST_F(AvatarEditorModelTest, ALateGenerationChangesNothing)
{
    for (const bool bySwitch : {false, true}) {
        SCOPED_TRACE(bySwitch ? "tab switch" : "restart");
        auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
        model->select(Tab::generate);
        model->setPrompt(QStringLiteral("  a red fox \n"));
        auto held = backend->hold("api:proxy/v1/images/generations");
        model->generate(h.edits());
        EXPECT_TRUE(model->generating());
        settle([&] { return held->reached(); });
        if (bySwitch)
            model->select(Tab::upload);
        else
            model->restart();
        const bool generatingBefore = model->generating();
        held->answer(generatedAnswer(pngBytes(QSize(64, 64))));
        h.advance(std::chrono::milliseconds(1));
        settleModel(*model);
        EXPECT_FALSE(model->candidate());
        EXPECT_FALSE(model->error());
        EXPECT_EQ(model->generating(), generatingBefore);
        EXPECT_EQ(*backend->lastArgs("api:proxy/v1/images/generations").find(u"body")->find(u"prompt"),
                  JSON("a red fox"));
    }
}

TEST_F(AvatarEditorModelTest, AGenerationBecomesTheCandidateOrItsFailureTheError)
{
    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    model->setPrompt(QStringLiteral("fox"));
    auto held = backend->hold("api:proxy/v1/images/generations");
    model->generate(h.edits());
    model->generate(h.edits());
    held->answer(generatedAnswer(pngBytes(QSize(300, 200))));
    settle([&] { return model->candidate().has_value(); });
    EXPECT_EQ(backend->count("api:proxy/v1/images/generations"), 1) << "one generation at a time";
    EXPECT_FALSE(model->generating());
    EXPECT_FALSE(model->candidate()->fileLine);

    model->restart();
    backend->fail("api:proxy/v1/images/generations", GatewayError(QStringLiteral("The picture was refused."), true));
    model->generate(h.edits());
    settle([&] { return !model->generating(); });
    EXPECT_EQ(model->error(), QStringLiteral("The picture was refused."));

    backend->answer("api:proxy/v1/images/generations", generatedAnswer("not a picture"));
    model->generate(h.edits());
    settle([&] { return !model->generating() && !model->loading(); });
    settleModel(*model);
    EXPECT_EQ(model->error(), QStringLiteral("Image generation returned no picture."));
}

TEST_F(AvatarEditorModelTest, AGenerationAfterClosingIsSavedAsItIs)
{
    auto agentModel = AvatarEditorModel::create(QStringLiteral("a1"), false);
    auto draftModel = AvatarEditorModel::create(AgentDraft(QStringLiteral("New")));
    for (const auto& model : {agentModel, draftModel}) {
        model->setPrompt(QStringLiteral("fox"));
        auto held = backend->hold("api:proxy/v1/images/generations");
        model->generate(h.edits());
        settle([&] { return held->reached(); });
        model->setClosed();
        held->answer(generatedAnswer(pngBytes(QSize(400, 200))));
    }
    settle([&] { return backend->count("rpc:setAgentAvatarBytes") == 1 && draftModel->draft()->picture; });
    const JSON sent = backend->lastArgs("rpc:setAgentAvatarBytes");
    EXPECT_EQ(*sent.find(u"id"), JSON("a1"));
    const QImage saved = QImage::fromData(QByteArray::fromBase64(sent.find(u"pngBase64")->stringPtr()->toLatin1()));
    EXPECT_EQ(saved.size(), QSize(256, 256));
    EXPECT_EQ(QImage::fromData(*draftModel->draft()->picture).size(), QSize(256, 256));
    EXPECT_FALSE(agentModel->candidate());
    EXPECT_FALSE(draftModel->candidate());
    EXPECT_FALSE(agentModel->error());
}

TEST_F(AvatarEditorModelTest, SavingSetsThePictureOrTheDraftsAndCloses)
{
    const QString path = picture(QStringLiteral("p.png"), QSize(300, 100));
    auto draftModel = AvatarEditorModel::create(AgentDraft(QStringLiteral("New")));
    draftModel->loadFile(path, true);
    settleModel(*draftModel);
    int closes = 0;
    draftModel->save(h.edits(), [&] { ++closes; });
    settle([&] { return closes == 1; });
    EXPECT_EQ(QImage::fromData(*draftModel->draft()->picture).size(), QSize(256, 256));
    EXPECT_FALSE(draftModel->candidate());
    EXPECT_EQ(backend->count("rpc:setAgentAvatarBytes"), 0) << "nothing goes before the agent exists";

    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    model->loadFile(path, true);
    settleModel(*model);
    backend->fail("rpc:setAgentAvatarBytes", GatewayError(QStringLiteral("Not now."), false));
    model->save(h.edits(), [&] { ++closes; });
    settle([&] { return backend->count("rpc:setAgentAvatarBytes") == 1 && !model->saving(); });
    EXPECT_EQ(model->error(), QStringLiteral("Not now."));
    EXPECT_TRUE(model->candidate()) << "kept for another try";
    EXPECT_EQ(closes, 1);

    model->save(h.edits(), [&] { ++closes; });
    settle([&] { return closes == 2; });
    EXPECT_FALSE(model->saving());
    EXPECT_FALSE(model->error());
}

TEST_F(AvatarEditorModelTest, TheExportIsTheCropSquareAt256)
{
    // Left half red, right half blue: the centred square of a 200 × 100
    // picture straddles both; moved right at zoom 2 it is all blue.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    AvatarEditorModel::Candidate candidate = AvatarEditorModel::Candidate::of(image, std::nullopt);
    QImage out = QImage::fromData(*candidate.pngData());
    ASSERT_EQ(out.size(), QSize(256, 256));
    EXPECT_EQ(QColor(out.pixel(20, 128)), QColor(Qt::red));
    EXPECT_EQ(QColor(out.pixel(236, 128)), QColor(Qt::blue));

    candidate.crop = AvatarCrop(2, 180, 50, 200, 100);
    out = QImage::fromData(*candidate.pngData());
    EXPECT_EQ(QColor(out.pixel(5, 5)), QColor(Qt::blue));
}

TEST_F(AvatarEditorModelTest, PastingSwitchesToUploadAndTakesAPicture)
{
    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* words = new QMimeData;
    words->setText(QStringLiteral("hello"));
    clipboard->setMimeData(words);
    model->paste();
    settleModel(*model);
    EXPECT_EQ(model->tab(), Tab::upload);
    EXPECT_FALSE(model->candidate());
    EXPECT_FALSE(model->error());

    QMimeData picture;
    picture.setImageData(QImage(QSize(30, 20), QImage::Format_RGB32));
    model->pasteFrom(&picture);
    settleModel(*model);
    ASSERT_TRUE(model->candidate());
    EXPECT_EQ(model->candidate()->fileLine, QStringLiteral("Pasted image · 30×20"));

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(this->picture(QStringLiteral("dog.png"), QSize(12, 8)))});
    model->pasteFrom(&file);
    settleModel(*model);
    EXPECT_EQ(model->candidate()->fileLine, QStringLiteral("dog.png · 12×8"));
}

TEST_F(AvatarEditorModelTest, FaceChangesRunOneAtATime)
{
    auto model = AvatarEditorModel::create(QStringLiteral("a2"), false);
    AgentFace face;
    for (const AgentFace& candidate : AgentFaces::pickable()) {
        if (candidate.gender == u"male" && candidate != firstFace(QStringLiteral("male")))
            face = candidate;
    }
    auto held = backend->hold("rpc:setAgentAvatarBytes");
    model->pickFace(face, h.edits(), h.roster());
    EXPECT_TRUE(model->saving());
    settle([&] { return held->reached(); });
    model->pickFace(firstFace(QStringLiteral("female")), h.edits(), h.roster());
    model->setGender(QStringLiteral("male"));
    model->resetFace(h.edits(), h.roster());
    EXPECT_FALSE(model->gender()) << "reset clears the filter even when it does nothing else";
    held->fail(GatewayError(QStringLiteral("The face was refused."), false));
    settle([&] { return !model->saving(); });
    EXPECT_EQ(backend->count("rpc:setAgentAvatarBytes"), 1);
    EXPECT_EQ(model->error(), QStringLiteral("The face was refused."));

    // A draft's face changes only the draft.
    auto draft = AvatarEditorModel::create(AgentDraft(QStringLiteral("Zoe")));
    draft->pickFace(face, h.edits(), h.roster());
    settle([&] { return draft->draft()->face.has_value(); });
    EXPECT_EQ(draft->draft()->face, face);
    EXPECT_FALSE(draft->saving());
    EXPECT_EQ(backend->count("rpc:setAgentAvatarBytes"), 1);
}

} // namespace AvatarEditorModelTests
