/*
 * Covers what the store does for agents beyond chatting: voices, profiles, notifications, new
 * agents, groups, some silent reads and calls. Each test starts with two agents in the roster and
 * an empty list of recorded calls, so counts begin at zero. Changes to an agent show in the roster
 * before the backend has agreed, and whether a refusal undoes them depends on the kind of change.
 * Failures the user should know about end up in the store's problem text, while assignments and
 * background reads stay quiet.
 */
#include "StoreFixture.h"

#include "core/account/PelmarAPIError.h"
#include "core/agents/AgentDraft.h"
#include "core/agents/VoiceChoice.h"
#include "core/gateway/GatewayError.h"
#include "support/Heard.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

const QString voicesPath = QStringLiteral("api:proxy/v1/voice/voices");

class AppStoreProfiles : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Every roster read finds the same two agents unless a test says
        // otherwise.
        backend->setFallback("listAgents", {rosterOf({person("a1", "Ann", "v1"), person("a2", "Bob", "")})});
        // Must come after the fallback, because connecting reads the roster and should already
        // find the two agents. The calls it makes are then cleared, so a later count of listAgents
        // holds only reads caused by the test.
        connect();
        backend->calls.clear();
    }

    // Leaves out voiceId when the voice is empty, so such an agent has no voice at all and not one
    // with an empty id.
    static JSON person(const QString& id, const QString& name, const QString& voice)
    {
        JSON::Object object{{"id", id}, {"name", name}, {"title", "Helper"}, {"description", "Helps"}};
        if (!voice.isEmpty())
            object.insert("voiceId", voice);
        return JSON(object);
    }
    static JSON rosterOf(const JSON::Array& agents) { return JSON::object({{"agents", agents}}); }

    static JSON voices(const QStringList& ids)
    {
        JSON::Array list;
        for (const QString& id : ids)
            list.append(JSON::object({{"id", id}, {"name", QString("Voice " + id)}}));
        return JSON(list);
    }

    // The "updateAgent" calls: agent id to the voice it was given.
    QHash<QString, QString> voiceSaves() const
    {
        QHash<QString, QString> saved;
        for (const JSON& args : backend->argsOf("rpc:updateAgent"))
            saved.insert(*args.value(u"id")->stringValue(), *args.value(u"profile")->value(u"voiceId")->stringValue());
        return saved;
    }
};

TEST_F(AppStoreProfiles, TheVoiceListIsKeptForTenMinutesAndAnEmptyOneIsNotKept)
{
    backend->answer(voicesPath, JSON::array({}));
    EXPECT_TRUE(run(store->loadVoiceChoices()).isEmpty());
    // Four voices go in and three come out, as v3 has no name. FEMALE is taken in lower case and
    // "other" becomes no gender. A sample is kept only for v1: v2 offers plain http and v4 an
    // empty address.
    backend->answer(voicesPath,
                    JSON::array({JSON::object({{"id", "v1"}, {"name", "Ada"}, {"gender", "FEMALE"},
                                               {"preview_url", "https://cdn.example.com/v1.mp3"}}),
                                 JSON::object({{"id", "v2"}, {"name", "Bo"}, {"gender", "other"},
                                               {"preview_url", "http://cdn.example.com/v2.mp3"}}),
                                 JSON::object({{"id", "v3"}, {"name", ""}}),
                                 JSON::object({{"id", "v4"}, {"name", "Cy"}, {"preview_url", ""}})}));
    const QList<VoiceChoice> list = run(store->loadVoiceChoices());
    EXPECT_EQ(backend->count(voicesPath), 2) << "the empty answer was not kept";
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], (VoiceChoice{"v1", "Ada", QUrl("https://cdn.example.com/v1.mp3"), QStringLiteral("female")}));
    EXPECT_EQ(list[1], (VoiceChoice{"v2", "Bo", std::nullopt, std::nullopt})) << "a sample only over https";
    EXPECT_FALSE(list[2].sample);

    // 599 s after the read the list is still served from memory, and one more second makes it due
    // again. The read at that point fails and gives an empty list, not the old one.
    advance(599s);
    EXPECT_EQ(run(store->loadVoiceChoices()), list);
    EXPECT_EQ(backend->count(voicesPath), 2);
    advance(1s);
    backend->fail(voicesPath, PelmarAPIError("down", 503));
    EXPECT_TRUE(run(store->loadVoiceChoices()).isEmpty()) << "read again at 600 s; a failure reads as empty";
    EXPECT_EQ(backend->count(voicesPath), 3);
    EXPECT_FALSE(store->problem());
}

TEST_F(AppStoreProfiles, UnusableVoicesAreReassignedAndTheAssignmentIsShared)
{
    // Two voices are unusable: "a-b" has a hyphen and the second is 65 characters long. The third
    // agent has v2, which is in the list, so it keeps it and causes no save.
    backend->answer("listAgents", rosterOf({person("a1", "Ann", "a-b"), person("a2", "Bob", QString(65, u'x')),
                                            person("a3", "Cy", "v2")}));
    run(store->refreshRoster());
    // The list is held until both assignments have started. They then share one read and one
    // result, where separate runs could pick different voices for the same agent.
    auto list = backend->hold(voicesPath);
    auto first = launch(store->assignVoices());
    auto second = launch(store->assignVoices());
    settle();
    list->answer(voices({"v1", "v2", "v3"}));
    settle();
    ASSERT_TRUE(first->done && second->done);
    EXPECT_EQ(*first->value, *second->value);
    EXPECT_EQ(backend->count(voicesPath), 1);
    const QHash<QString, QString> saved = voiceSaves();
    EXPECT_EQ(backend->count("rpc:updateAgent"), 2) << "each pick sent once";
    EXPECT_EQ(QSet<QString>(saved.keyBegin(), saved.keyEnd()), (QSet<QString>{"a1", "a2"}));
    EXPECT_EQ(first->value->value("a3"), "v2");
    EXPECT_EQ(store->agent("a1")->voiceId, saved.value("a1")) << "the roster shows the pick";
    // The save carries the agent's name along with the voice, not the voice by itself.
    EXPECT_EQ(backend->argsOf("rpc:updateAgent")[0].value(u"profile")->value(u"name"), JSON("Ann"));

    // The agent's own usable voice needs no assignment.
    const int saves = backend->count("rpc:updateAgent");
    EXPECT_EQ(run(store->agentVoice("a3")), QStringLiteral("v2"));
    // The voice picked for a1 is now its own in the roster, so asking for it is answered without
    // another save.
    EXPECT_EQ(run(store->agentVoice("a1")), saved.value("a1"));
    EXPECT_EQ(backend->count("rpc:updateAgent"), saves);
}

TEST_F(AppStoreProfiles, AnAgentWithAnUnusableVoiceAsksTheAssignment)
{
    backend->answer("listAgents", rosterOf({person("a1", "Ann", "bad-id")}));
    run(store->refreshRoster());
    // With a single voice in the list there is only one possible pick, which makes the result
    // predictable.
    backend->answer(voicesPath, voices({"v1"}));
    backend->fail("rpc:updateAgent", GatewayError("offline", true));
    EXPECT_EQ(run(store->agentVoice("a1")), QStringLiteral("v1"));
    EXPECT_EQ(store->agent("a1")->voiceId, QStringLiteral("v1")) << "kept on this device although not saved";
    EXPECT_FALSE(store->problem()) << "no banner for assignments";

    // Unknown agents read the roster first.
    EXPECT_EQ(run(store->agentVoice("nobody")), std::nullopt);
    // One read is the refresh above and the other comes from asking for the unknown agent. Asking
    // for a1 needed none, as it was already in the roster.
    EXPECT_EQ(backend->count("listAgents"), 2);
}

TEST_F(AppStoreProfiles, WithoutAVoiceListOnlyAWellFormedOwnVoiceIsUsed)
{
    // Every read of the list now gives an empty one, so a voice can be judged only by its form:
    // "v1" passes and "v-1" does not. With nothing to pick from, no agent is given another voice
    // either.
    backend->setFallback(voicesPath, {JSON::array({}), nullptr, {}, nullptr});
    EXPECT_EQ(run(store->agentVoice("a1")), QStringLiteral("v1"));
    backend->answer("listAgents", rosterOf({person("a1", "Ann", "v-1")}));
    run(store->refreshRoster());
    EXPECT_EQ(run(store->agentVoice("a1")), std::nullopt);
    EXPECT_EQ(backend->count("rpc:updateAgent"), 0);
}

TEST_F(AppStoreProfiles, SavingAProfileShowsAtOnceAndNamesTheOldNameOnFailure)
{
    test::Heard edits(*store, &AgentRoster::onAgentChanged);
    backend->fail("rpc:updateAgent", GatewayError("refused", true));
    // The empty name means keep the present one, so "Ann" stays in the roster and is also what is
    // sent.
    run(store->updateAgent("a1", "", "Boss", "Runs things", QStringLiteral("#ff0000"), QStringLiteral("v9")));
    const Agent* ann = store->agent("a1");
    EXPECT_EQ(ann->name, "Ann");
    EXPECT_EQ(ann->title, "Boss");
    EXPECT_EQ(ann->description, "Runs things");
    EXPECT_EQ(ann->colour, QStringLiteral("#ff0000"));
    EXPECT_EQ(ann->voiceId, QStringLiteral("v9")) << "not undone after the failure";
    // Title, description, colour and voice differ from before, while the name does not, which
    // makes four changes.
    EXPECT_EQ(edits.size(), 4) << "one change per field that changed";
    EXPECT_EQ(backend->lastArgs("rpc:updateAgent"),
              JSON::object({{"id", "a1"},
                            {"profile", JSON::object({{"name", "Ann"}, {"title", "Boss"}, {"description", "Runs things"},
                                                      {"avatarColor", "#ff0000"}, {"voiceId", "v9"}})}}));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't save Ann: refused"));

    // Colour and voice are not given here, so their keys are missing from the request. The empty
    // title and description are sent as they are and clear the old texts; only an empty name is
    // treated as not given.
    run(store->updateAgent("a1", "Annie", "", ""));
    EXPECT_EQ(store->agent("a1")->name, "Annie");
    EXPECT_EQ(backend->lastArgs("rpc:updateAgent").value(u"profile"),
              JSON::object({{"name", "Annie"}, {"title", ""}, {"description", ""}}));

    // An id outside the roster causes no request, so the count has to stay where it was.
    const int sent = backend->count("rpc:updateAgent");
    run(store->updateAgent("nobody", "X", "", ""));
    EXPECT_EQ(backend->count("rpc:updateAgent"), sent);
}

TEST_F(AppStoreProfiles, DetailsAndNotifications)
{
    // This is the direct updateAgent call with flat fields, recorded apart from rpc:updateAgent
    // and its nested profile. Its error text becomes the banner without anything in front, and a
    // failure does not read the roster again.
    backend->fail("updateAgent", GatewayError("not allowed", true));
    run(store->updateAgentDetails("a1", "Ann", "T", "D"));
    EXPECT_EQ(store->problem(), QStringLiteral("not allowed"));
    EXPECT_EQ(backend->count("listAgents"), 0);
    run(store->updateAgentDetails("a1", "Ann B", "T", "D"));
    EXPECT_EQ(backend->lastArgs("updateAgent"), JSON::object({{"agentId", "a1"}, {"name", "Ann B"}, {"title", "T"}, {"description", "D"}}));
    EXPECT_EQ(backend->count("listAgents"), 1) << "the roster is read again";

    // The change shows at once; a refusal puts the old flag back with one
    // more announcement, and the banner says why.
    test::Heard changed(*store, &AgentRoster::onAgentChanged);
    // Holding the answer lets the test see the flag while the request is still open: already off,
    // with one announcement. The refusal then turns it on again and makes the second announcement.
    auto pending = backend->hold("rpc:setAgentNotifyOnUpdates");
    launch(store->setAgentNotifyOnUpdates("a1", false));
    settle();
    EXPECT_FALSE(store->agent("a1")->notifyOnUpdates);
    EXPECT_EQ(changed.count(), 1);
    pending->fail(GatewayError("no", true));
    settle();
    EXPECT_TRUE(store->agent("a1")->notifyOnUpdates);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(backend->lastArgs("rpc:setAgentNotifyOnUpdates"), JSON::object({{"id", "a1"}, {"isEnabled", false}}));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't change notifications: no"));

    // An accepted change stays.
    run(store->setAgentNotifyOnUpdates("a1", false));
    EXPECT_FALSE(store->agent("a1")->notifyOnUpdates);
}

TEST_F(AppStoreProfiles, NewAgentsFromTheDraft)
{
    // Only a voice chosen: the voice goes along, even without a voice list.
    AgentDraft draft(QStringLiteral("Dee"));
    draft.title = QStringLiteral("Writer");
    // No voice list is scripted in this test, so the chosen id has to be passed on without being
    // checked against one.
    draft.voiceId = QStringLiteral("myvoice");
    backend->answer("createAgent", JSON("new1"));
    EXPECT_EQ(run(store->createAgentFromDraft("Dee", draft)), QStringLiteral("new1"));
    const JSON created = backend->lastArgs("createAgent");
    EXPECT_EQ(created.value(u"voiceId"), JSON("myvoice"));
    EXPECT_EQ(created.value(u"title"), JSON("Writer"));
    EXPECT_EQ(backend->count("listAgents"), 1);

    // An own picture is sent after the agent exists.
    AgentDraft pictured(QStringLiteral("Eve"));
    pictured.picture = QByteArray("png!");
    backend->answer("createAgent", JSON("new2"));
    // The picture goes in a call of its own, because it needs the id that createAgent returns.
    EXPECT_EQ(run(store->createAgentFromDraft("Eve", pictured)), QStringLiteral("new2"));
    EXPECT_EQ(backend->lastArgs("rpc:setAgentAvatarBytes"), JSON::object({{"id", "new2"}, {"pngBase64", "cG5nIQ=="}}));

    // A failed picture stays quiet; a failed creation names the agent.
    AgentDraft plain(QStringLiteral("Fay"));
    backend->fail("createAgent", GatewayError("limit reached", true));
    EXPECT_EQ(run(store->createAgentFromDraft("Fay", plain)), std::nullopt);
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't create Fay: limit reached"));
    EXPECT_EQ(backend->lastArgs("createAgent").value(u"voiceId"), std::nullopt) << "no choices: no voice";

    // Without a backend the creation gives nothing back instead of throwing.
    store->resetAll();
    EXPECT_EQ(run(store->createAgentFromDraft("Gus", plain)), std::nullopt);
}

TEST_F(AppStoreProfiles, GroupsAreNamedAfterTheirMembers)
{
    // One member is not enough for a group, so the store stops before any request.
    EXPECT_EQ(run(store->startGroup({"a1"})), std::nullopt);
    EXPECT_EQ(backend->count("createGroup"), 0);

    backend->answer("listAgents", rosterOf({person("a1", QString(40, u'a'), ""), person("a2", QString(40, u'b'), "")}));
    run(store->refreshRoster());
    backend->answer("createGroup", JSON("g1"));
    EXPECT_EQ(run(store->startGroup({"a1", "zz", "a2"})), QStringLiteral("g1"));
    // The two names and the separator would make 40 + 2 + 40 = 82 characters. The name is cut at
    // 60, which leaves 18 of the second. "zz" is not in the roster and adds nothing to the name,
    // but it stays in the member list.
    EXPECT_EQ(backend->lastArgs("createGroup"),
              JSON::object({{"name", QString(QString(40, u'a') + ", " + QString(18, u'b'))},
                            {"memberIds", JSON::array({"a1", "zz", "a2"})}}));

    backend->answer("createGroup", JSON("g2"));
    run(store->startGroup({"x", "y"}));
    EXPECT_EQ(backend->lastArgs("createGroup").value(u"name"), JSON("")) << "members outside the roster give no name";

    backend->fail("createGroup", GatewayError("too many", true));
    EXPECT_EQ(run(store->startGroup({"a1", "a2"})), std::nullopt);
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't start the group: too many"));
}

TEST_F(AppStoreProfiles, SettingsDictationQuotaAndCalls)
{
    backend->answer("rpc:getHostSettings", JSON::object({{"userLang", "de"}}));
    EXPECT_EQ(run(store->readHostSettings()), JSON::object({{"userLang", "de"}}));
    backend->fail("rpc:getHostSettings", GatewayError("no", true));
    EXPECT_EQ(run(store->readHostSettings()), std::nullopt);
    backend->answer("api:user/quota", JSON::object({{"left", 3}}));
    EXPECT_EQ(run(store->fetchQuota()), JSON::object({{"left", 3}}));
    backend->fail("api:user/quota", PelmarAPIError("no", 500));
    EXPECT_EQ(run(store->fetchQuota()), std::nullopt);
    EXPECT_FALSE(store->problem()) << "these reads are silent";

    backend->answer("transcribeAudio", JSON("\n  hello there \n\n"));
    EXPECT_EQ(run(store->transcribe("audio", "audio/mp4")), QStringLiteral("hello there"));
    EXPECT_EQ(backend->lastArgs("transcribeAudio").value(u"mimeType"), JSON("audio/mp4"));
    // A recording with nothing but blanks gives an empty text, which is a valid result and not a
    // failure.
    backend->answer("transcribeAudio", JSON(" \n "));
    EXPECT_EQ(run(store->transcribe("audio", "audio/mp4")), QString());

    EXPECT_FALSE(store->canCall());
    store->startCall(*store->agent("a1")); // no engine: nothing happens

    store->resetAll();
    EXPECT_EQ(run(store->readHostSettings()), std::nullopt);
    // Unlike the reads above, transcribing without a backend throws. ADD_FAILURE covers the case
    // where nothing is thrown, which would otherwise pass unnoticed, and the catch lets the
    // message and the status be checked.
    try {
        run(store->transcribe("audio", "audio/mp4"));
        ADD_FAILURE() << "no transcription without a backend";
    } catch (const PelmarAPIError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Voice transcription source is unavailable."));
        EXPECT_EQ(error.status(), 0);
    }
}

// A call engine that records what it is asked.
class RecordingEngine : public CountingCallEngine {
public:
    QStringList started;
    QList<bool> mutes;
    int dismissals = 0;
    // Adds three items per call, in the order id, name, colour, so one started call makes a list
    // of three.
    void start(const QString& id, const QString& name, const QString& colour) override
    {
        started << id << name << colour;
    }
    void setMuted(bool muted) override { mutes.append(muted); }
    void dismiss() override { ++dismissals; }
};

TEST_F(AppStoreProfiles, CallControlsReachTheEngine)
{
    auto engine = std::make_shared<RecordingEngine>();
    // A second backend is needed here, because the test has to connect to one that has a call
    // engine. Engine and roster are set before connecting, and the fallback from SetUp belongs to
    // the first backend, so this one gets its own agents.
    auto withCalls = std::make_shared<FakeBackend>(&time);
    withCalls->engine = engine;
    withCalls->answer("listAgents", rosterOf({person("a1", "Ann", "")}));
    connect(withCalls);
    EXPECT_TRUE(store->canCall());
    store->startCall(*store->agent("a1"));
    EXPECT_EQ(engine->started, (QStringList{"a1", "Ann", ""})) << "no colour: the empty text";
    store->setCallMuted(true);
    store->hangUp();
    store->dismissCall();
    EXPECT_EQ(engine->mutes, QList<bool>{true});
    // Hanging up is counted by the base class; the recording class adds only start, mute and
    // dismiss.
    EXPECT_EQ(engine->hangUps, 1);
    EXPECT_EQ(engine->dismissals, 1);
}

} // namespace
