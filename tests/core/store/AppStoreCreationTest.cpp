/*
 * Checks how the store creates agents and groups and how it changes their faces, voices and
 * pictures, by looking at the arguments the fake backend received and at the roster afterwards.
 * Answers queued for a method are used up in order, so a test lines them up before it calls the
 * store. Failures reach the tests as exceptions, which two helpers turn into optional values that
 * can be compared. Connecting also hands out faces, so the face tests set their catalogue first
 * and then connect.
 */
#include "StoreFixture.h"

#include "core/agents/AgentFace.h"
#include "core/agents/FacesCatalogue.h"
#include "core/diagnostics/Trace.h"
#include "core/gateway/GatewayError.h"
#include "support/Heard.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace AppStoreCreationTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

// Gives a task without a result a value, so that it can be launched and watched through its done
// flag. The task is taken by value and moved into the coroutine, which keeps it alive while
// suspended. An exception passes through the co_await, so true means the task ended normally.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// The failure a creation ended with; none when it gave an id.
template <typename T>
std::optional<AppStore::CreateFailure> failureOf(QCoro::Task<T> task)
{
    // Catches CreateFailure alone. Any other exception leaves the helper and fails the test, so a
    // wrong error type is not mistaken for success.
    try {
        run(std::move(task));
    } catch (const AppStore::CreateFailure& failure) {
        return failure;
    }
    return std::nullopt;
}

// The message of the gateway error a task threw; none when it did not.
template <typename T>
std::optional<GatewayError> gatewayErrorOf(QCoro::Task<T> task)
{
    // Hands back the whole error, so a test can check both its message and whether it counts as
    // refused.
    try {
        run(std::move(task));
    } catch (const GatewayError& error) {
        return error;
    }
    return std::nullopt;
}

// Has to match the store's text character for character, including the curly apostrophe.
const QString fallback = QStringLiteral("Couldn’t create the agent. Try again in a little while.");

class AppStoreCreation : public StoreFixture {
protected:
    // Queues the roster before connecting, for tests whose agents need more than an id.
    void connectWith(const JSON::Array& agents)
    {
        backend->answer("listAgents", JSON::object({{"agents", agents}}));
        connect();
    }

    // The name repeats the id, so a test states just the members it is about.
    static JSON agentWith(const QString& id, JSON::Object extra)
    {
        JSON::Object object{{"id", id}, {"name", id}};
        for (const auto& member : extra)
            object.insert(member.key, member.value);
        return JSON(object);
    }
};

} // namespace

TEST_F(AppStoreCreation, NamesAreCleanedAndEachCreationHasItsOwnNonce)
{
    connect();
    backend->answer("rpc:createAgent", JSON::object({{"agent", JSON::object({{"id", "n1"}})}}));
    backend->answer("rpc:createAgent", JSON::object({{"agent", JSON::object({{"id", "n2"}})}}));
    // The outer spaces go and the inner run shrinks to one, so "  Ann   Lee " is sent as "Ann
    // Lee". The first flag asks for the kickstart and the second suppresses the introduction.
    EXPECT_EQ(run(store->createAgent(QStringLiteral("  Ann   Lee "), true, false)), QStringLiteral("n1"));
    EXPECT_EQ(run(store->createAgent(QStringLiteral("Bo"), false, true)), QStringLiteral("n2"));
    const QList<JSON> sent = backend->argsOf("rpc:createAgent");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(*sent[0].find(u"name"), JSON("Ann Lee"));
    EXPECT_EQ(*sent[0].find(u"isKickstartRequested"), JSON(true));
    EXPECT_EQ(*sent[1].find(u"isIntroductionSuppressed"), JSON(true));
    // 36 characters are the length of a UUID written without braces: 32 hex digits and 4 hyphens.
    const QRegularExpression nonce(QStringLiteral("^mac-[0-9a-f-]{36}$"));
    const QString first = *sent[0].find(u"clientNonce")->stringPtr();
    const QString second = *sent[1].find(u"clientNonce")->stringPtr();
    EXPECT_TRUE(nonce.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(nonce.match(second).hasMatch()) << second.toStdString();
    // A nonce shared by two creations would make them impossible to tell apart.
    EXPECT_NE(first, second);
    // One read for connecting and one for each of the two creations.
    EXPECT_EQ(backend->count("listAgents"), 3) << "each id comes after the roster was read again";
}

TEST_F(AppStoreCreation, AnswersWithoutTheirIdFail)
{
    connect();
    // The same answer fails for an agent and works for a group: createAgent wants the id inside
    // "agent", while createGroup takes it from the top level.
    const JSON topLevel = JSON::object({{"id", "g1"}});
    backend->answer("rpc:createAgent", topLevel);
    EXPECT_EQ(failureOf(store->createAgent(QStringLiteral("A"), false, false)),
              AppStore::CreateFailure::other(QStringLiteral("No agent in the answer")));
    // An id that is a number is treated like a missing one.
    backend->answer("rpc:createAgent", JSON::object({{"agent", JSON::object({{"id", 7}})}}));
    EXPECT_EQ(failureOf(store->createAgent(QStringLiteral("A"), false, false)),
              AppStore::CreateFailure::other(QStringLiteral("No agent in the answer")));
    backend->answer("rpc:createGroup", topLevel);
    EXPECT_EQ(run(store->createGroup(QStringLiteral("Team"), {"a", "b", "a"})), QStringLiteral("g1"));
    // The members are sent as given, with the order and the repeated "a" kept.
    EXPECT_EQ(*backend->lastArgs("rpc:createGroup").find(u"memberAgentIds"), JSON::array({"a", "b", "a"}));

    store->resetAll();
    EXPECT_EQ(failureOf(store->createAgent(QStringLiteral("A"), false, false)),
              AppStore::CreateFailure::other(QStringLiteral("Not connected")));
}

TEST_F(AppStoreCreation, FailuresInTheUsersWords)
{
    // 220 characters is the longest message still shown as it is. One more gives the fallback. The
    // padded case has 223 characters but is trimmed to 220 before it is measured, so it passes. A
    // blank message ends up as an empty text and not as the fallback.
    const QString plain220 = QString(QStringLiteral("z")).repeated(220);
    const struct {
        QString message;
        AppStore::CreateFailure expected;
    } cases[] = {
        {QStringLiteral("gateway createAgent failed: 50 is the maximum"), AppStore::CreateFailure::limit()},
        {QStringLiteral("gateway createAgent failed: busy"), AppStore::CreateFailure::other(fallback)},
        {plain220 + QStringLiteral("z"), AppStore::CreateFailure::other(fallback)},
        {QStringLiteral("  ") + plain220 + QStringLiteral("\n"), AppStore::CreateFailure::other(plain220)},
        {QStringLiteral(" \n "), AppStore::CreateFailure::other(QString())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.left(60).toStdString());
        EXPECT_EQ(AppStore::createFailure(std::make_exception_ptr(GatewayError(c.message, true))), c.expected);
    }

    // The table calls the translation directly; this checks that createAgent sends its own errors
    // through it.
    connect();
    backend->fail("rpc:createAgent", GatewayError(QStringLiteral("gateway createAgent failed: busy"), true));
    EXPECT_EQ(failureOf(store->createAgent(QStringLiteral("A"), false, false)), AppStore::CreateFailure::other(fallback));
}

TEST_F(AppStoreCreation, AMissingFaceImageIsShownButNotSaved)
{
    const AgentFace ghost{QStringLiteral("ghost"), QStringLiteral("female"), QStringLiteral("ghost.webp"),
                          QStringLiteral("ghost-v1"), std::nullopt};
    // Set before connecting, because connecting is what gives a1 its face.
    store->setFacesCatalogue(std::make_shared<FacesCatalogue>(QList<AgentFace>{ghost}));
    test::Heard changed(*store, &AgentRoster::onAgentChanged);
    backend->answer("listAgents", roster({"a1"}));
    // The first roster read is answered at once and the second is held, which freezes connecting
    // at the point where the face is already shown.
    auto closingRead = backend->hold("listAgents");
    // Launched and not run: connecting cannot finish until the held read is answered, so waiting
    // for it here would block the test.
    auto connecting = launch(finished(store->connect(backend)));
    settle();
    EXPECT_EQ(Trace::current().label,
              QStringLiteral("face ghost shown on a1, not saved: The face ghost is missing from the app."));
    // Without an image there is nothing to upload, yet the agent below already shows the face.
    EXPECT_EQ(backend->count("rpc:setAgentAvatarBytes"), 0);
    ASSERT_TRUE(store->agent("a1"));
    EXPECT_EQ(store->agent("a1")->avatarShape, QStringLiteral("ghost"));
    EXPECT_TRUE(std::any_of(changed.cbegin(), changed.cend(),
                            [](const QList<QVariant>& args) { return args.at(0).toString() == u"a1"; }));

    // The face stays shown through roster reads until the service has a
    // picture; it is never tried again.
    closingRead->answer(roster({"a1"}));
    settle();
    ASSERT_TRUE(connecting->done);
    EXPECT_EQ(store->agent("a1")->avatarVersion, QStringLiteral("ghost-v1"));
    // Now the service reports a version of its own. It replaces the local one, and the face is no
    // longer pending.
    backend->answer("listAgents", JSON::object({{"agents", JSON::array({agentWith("a1", {{"avatarVersion", "own"}})})}}));
    run(store->refreshRoster());
    EXPECT_EQ(store->agent("a1")->avatarVersion, QStringLiteral("own"));
    EXPECT_TRUE(store->pendingFaces().isEmpty());
}

TEST_F(AppStoreCreation, AShippedFaceIsSavedImageFirst)
{
    const FacesCatalogue& shipped = FacesCatalogue::shared();
    ASSERT_FALSE(shipped.pickable().isEmpty());
    const AgentFace face = shipped.pickable().first();
    store->setFacesCatalogue(std::make_shared<FacesCatalogue>(shipped.faces()));
    // The agent already names its face: the image goes, the profile does not.
    connectWith({agentWith("a1", {{"avatarShape", face.id}})});
    // Waits for the work on faces that connecting began; without it the upload might not have been
    // sent when it is counted.
    run(store->finishGivingFaces());
    ASSERT_EQ(backend->count("rpc:setAgentAvatarBytes"), 1);
    const JSON sent = backend->lastArgs("rpc:setAgentAvatarBytes");
    EXPECT_EQ(*sent.find(u"id"), JSON("a1"));
    // Decoding what was sent must give back the face's image byte for byte.
    EXPECT_EQ(QByteArray::fromBase64(sent.find(u"pngBase64")->stringPtr()->toLatin1()), *face.imageData());
    EXPECT_EQ(backend->count("rpc:updateAgent"), 0);
    EXPECT_EQ(Trace::current().label, QStringLiteral("face for a1: ") + face.id);
}

TEST_F(AppStoreCreation, AFailedVoiceChangePutsTheOldVoiceBack)
{
    connectWith({agentWith("a1", {}), agentWith("a2", {{"voiceId", "v1"}}),
                 agentWith("g1", {{"isGroup", true}, {"title", "Team"}})});
    // a1 starts without a voice and a2 with "v1", so the rollback is checked both to nothing and
    // to a real value.
    for (const QString id : {"a1", "a2"}) {
        SCOPED_TRACE(id.toStdString());
        // Copied before the call, since the store's agent may change while the request is under
        // way.
        const std::optional<QString> before = store->agent(id)->voiceId;
        backend->fail("rpc:updateAgent", GatewayError(QStringLiteral("no"), true));
        EXPECT_TRUE(gatewayErrorOf(store->setAgentVoice(id, QStringLiteral("v9"))));
        EXPECT_EQ(store->agent(id)->voiceId, before);
    }

    // The group does have the title "Team" in the roster, so its absence from the profile shows
    // that it was left out and not merely unknown.
    run(store->setAgentVoice(QStringLiteral("g1"), QStringLiteral("v9")));
    const JSON profile = *backend->lastArgs("rpc:updateAgent").find(u"profile");
    EXPECT_EQ(profile.find(u"title"), nullptr) << "a group has no title to send";
    EXPECT_EQ(*profile.find(u"voiceId"), JSON("v9"));
    EXPECT_EQ(store->agent("g1")->voiceId, QStringLiteral("v9"));
}

TEST_F(AppStoreCreation, PicturesDrawnSetAndCleared)
{
    connectWith({agentWith("a1", {})});
    // A prompt of nothing but white space is refused before any request goes out, as the count of
    // 0 confirms.
    const auto blank = gatewayErrorOf(store->generateAvatarPicture(QStringLiteral("  \n")));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->message(), QStringLiteral("Describe the avatar to generate first."));
    EXPECT_TRUE(blank->refused());
    EXPECT_EQ(backend->count("api:proxy/v1/images/generations"), 0);

    // A successful answer with an empty list is still an error to the caller, with a message of
    // its own.
    backend->answer("api:proxy/v1/images/generations", JSON::object({{"data", JSON::array({})}}));
    const auto none = gatewayErrorOf(store->generateAvatarPicture(QStringLiteral("a fox")));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->message(), QStringLiteral("Image generation returned no picture."));

    backend->answer("api:proxy/v1/images/generations",
                    JSON::object({{"data", JSON::array({JSON::object({{"b64_json", "aGk="}})})}}));
    // The picture comes back as decoded bytes and not as base64 text, and the prompt is trimmed
    // before it is sent.
    EXPECT_EQ(run(store->generateAvatarPicture(QStringLiteral(" a fox "))), QByteArray("hi"));
    EXPECT_EQ(*backend->lastArgs("api:proxy/v1/images/generations").find(u"body")->find(u"prompt"), JSON("a fox"));

    // Clearing sends pngBase64 as an explicit null; the key must stay in the arguments.
    run(store->setAgentAvatarBytes(QStringLiteral("a1"), std::nullopt));
    EXPECT_EQ(backend->lastArgs("rpc:setAgentAvatarBytes"), JSON::object({{"id", "a1"}, {"pngBase64", JSON()}}));
}

} // namespace AppStoreCreationTests
