#include "app/AppHarness.h"

#include "app/state/BrowserSignIn.h"
#include "app/state/DesktopServices.h"
#include "app/state/PluginsState.h"
#include "app/state/SettingsState.h"
#include "app/state/WindowState.h"
#include "core/backend/BackendEvent.h"
#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolSettings.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"
#include "core/store/StoreValues.h"
#include "desktop/DesktopLocalHands.h"
#include "desktop/DesktopLocalPermission.h"
#include "desktop/Notifier.h"
#include "support/FakeBackend.h"
#include "app/shell/ViewParts.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace DesktopServicesTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

class RecordingNotifier final : public Notifier {
public:
    QList<Note> notes;
    QStringList closed;
    void post(const Note& note) override { notes.append(note); }
    void close(const QString& id) override { closed.append(id); }
    void click(const QString& agentId) { Q_EMIT activated(agentId); }
};

class RecordingBadge final : public BadgeSink {
public:
    QList<qint64> counts;
    void setCount(qint64 count) override { counts.append(count); }
};

Agent rosterAgent(const QString& id, bool running = false, qint64 unread = 0, std::optional<QString> last = {})
{
    Agent a;
    a.id = id;
    a.name = id;
    a.isRunning = running;
    a.hasUnread = unread > 0;
    a.unreadCount = unread;
    a.lastMessageId = std::move(last);
    return a;
}

class DesktopServicesTest : public ::testing::Test {
protected:
    AppHarness h{false};
    std::shared_ptr<LocalToolApprovals> approvals = std::make_shared<LocalToolApprovals>(h.dir.filePath(".pelmar"));
    DesktopLocalPermission permission{LocalToolSettings(h.dir.filePath("local.conf")), approvals};
    DesktopLocalHands hands{{approvals, [] { return LocalToolPermission::Ask; }, &h.time, &h.time}};
    RecordingNotifier notifier;
    RecordingBadge badge;
    bool focused = false;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    QWidget window;
    std::unique_ptr<DesktopServices> services;

    void SetUp() override
    {
        DesktopServices::Setup setup;
        setup.permission = &permission;
        setup.hands = &hands;
        setup.notifier = &notifier;
        setup.badge = &badge;
        setup.focused = [this] { return focused; };
        services = std::make_unique<DesktopServices>(desktopServicesModels(*h.context), setup);
        services->setMainWindow(&window);
        services->configure();
    }

    void TearDown() override
    {
        services.reset();
        backend.reset();
    }

    void signIn(const QString& email = QStringLiteral("Ann@Example.com"))
    {
        run(h.service().connect(backend));
        h.service().setAccount(Account{QStringLiteral("Ann"), email, std::nullopt, std::nullopt});
        h.context->session().setPhase(DesktopSession::Phase::signedIn);
        h.advance(0ms);
    }

    void goLive(bool live)
    {
        backend->emit(BackendEvent{BackendEvent::Connection{live}});
        h.advance(0ms);
    }

    QStringList hostSettingKeys() const
    {
        QStringList keys;
        for (const JSON& args : backend->argsOf("rpc:setHostSettings"))
            if (const JSON::Object* object = args.objectPtr())
                keys.append(object->keys());
        return keys;
    }
};

TEST_F(DesktopServicesTest, TheSameLinkWithinTwoSecondsActsOnce)
{
    services->handleURL("pelmar://app/v1/info?topic=deep-links");
    EXPECT_EQ(services->deepLinkInfo(), DeepLink::Source::scheme);
    services->closeDeepLinkInfo();
    h.advance(1999ms);
    services->handleURL("pelmar://app/v1/info?topic=deep-links");
    EXPECT_EQ(services->deepLinkInfo(), std::nullopt);
    h.advance(2000ms);
    // The web form is the same request.
    services->handleURL("https://" + DeepLink::webHost() + "/tarn/link/v1/info?topic=deep-links");
    EXPECT_EQ(services->deepLinkInfo(), DeepLink::Source::https);
    // Refused links change nothing.
    services->closeDeepLinkInfo();
    services->handleURL("pelmar://app/v1/info?topic=other");
    services->handleURL("pelmar://mcp-oauth?state=never-asked&code=1");
    EXPECT_EQ(services->deepLinkInfo(), std::nullopt);
}

TEST_F(DesktopServicesTest, AConnectorReturnEndsTheSignInOpenInTheBrowser)
{
    BrowserSignIns& browsers = h.context->browserSignIns();
    browsers.setOpener([](const QUrl&) { return true; });
    std::unique_ptr<BrowserSignIn> open = browsers.make();
    std::optional<std::optional<QUrl>> ended;
    ASSERT_TRUE(open->start(QUrl("https://auth.example/authorize"), [&](std::optional<QUrl> url) { ended = url; }));
    // A deep link of another kind leaves it open.
    services->handleURL("pelmar://app/v1/info?topic=deep-links");
    EXPECT_FALSE(ended);
    services->closeDeepLinkInfo();
    services->handleURL("pelmar://mcp-oauth?state=s&code=1");
    ASSERT_TRUE(ended && *ended);
    EXPECT_EQ(**ended, QUrl("pelmar://mcp-oauth?state=s&code=1"));
    EXPECT_FALSE(browsers.isOpen());
}

TEST_F(DesktopServicesTest, LinksBeforeSignInWaitAndTheLaterWins)
{
    h.context->session().setPhase(DesktopSession::Phase::signedOut);
    services->handleURL("pelmar://app/v1/pack/add?id=one");
    services->handleURL("pelmar://app/v1/pack/add?id=two");
    services->handleURL("pelmar://app/v1/plugin/add?id=42");
    EXPECT_EQ(services->packAsk(), std::nullopt);
    EXPECT_FALSE(h.context->plugins().isOpen());
    signIn();
    ASSERT_TRUE(services->packAsk());
    EXPECT_EQ(services->packAsk()->id, "two");
    EXPECT_EQ(backend->count("api:packs/one"), 0);
    EXPECT_TRUE(h.context->plugins().isOpen());
    const QList<PluginsModel::Page> page{{PluginsModel::Page::Kind::plugin, QStringLiteral("42")}};
    EXPECT_EQ(h.context->plugins().model().path(), page);
}

TEST_F(DesktopServicesTest, EveryConnectionSendsTheHostSettingsThenAFocusReport)
{
    signIn();
    goLive(true);
    EXPECT_EQ(hostSettingKeys(),
              (QStringList{"notifications", "userTimeZone", "localToolPermission", "webauthnProxyEnabled"}));
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::object({{"webauthnProxyEnabled", true}}));
    const QStringList names = backend->callNames();
    const qsizetype lastSetting = names.lastIndexOf("rpc:setHostSettings");
    EXPECT_GT(names.lastIndexOf("rpcIfAwake:setWindowFocused"), lastSetting);

    backend->calls.clear();
    h.settings.setValue("pelmar.webauthnProxyEnabled", false);
    goLive(false);
    EXPECT_TRUE(hostSettingKeys().isEmpty());
    goLive(true);
    EXPECT_EQ(hostSettingKeys(),
              (QStringList{"notifications", "userTimeZone", "localToolPermission", "webauthnProxyEnabled"}));
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::object({{"webauthnProxyEnabled", false}}));
    // Not the live service: no local-execution provider.
    EXPECT_FALSE(hands.isRunning());
}

TEST_F(DesktopServicesTest, SignOutStartsNotificationsAndBadgeAfresh)
{
    signIn();
    services->handleRosterNews(RosterNews{RosterNews::Kind::roster, {rosterAgent("a", true), rosterAgent("b", false, 3)}});
    services->handleRosterNews(RosterNews{RosterNews::Kind::update, {rosterAgent("a", false, 0, "m1")}});
    ASSERT_EQ(notifier.notes.size(), 1);
    EXPECT_EQ(notifier.notes.front().title, "a");
    EXPECT_FALSE(notifier.notes.front().withSound);
    EXPECT_EQ(services->badgeCount(), 3);
    EXPECT_EQ(badge.counts.last(), 3);
    permission.applyCeiling(LocalToolPermission::Ask);

    h.service().resetAll();
    h.advance(0ms);
    EXPECT_EQ(notifier.closed, QStringList{notifier.notes.front().id});
    EXPECT_TRUE(services->posted().isEmpty());
    EXPECT_EQ(services->badgeCount(), 0);
    EXPECT_EQ(badge.counts.last(), 0);
    EXPECT_FALSE(permission.ceilingKnown());
    // The feed starts over: its first roster is a baseline again.
    services->handleRosterNews(RosterNews{RosterNews::Kind::roster, {rosterAgent("a", false, 0, "m2")}});
    EXPECT_EQ(notifier.notes.size(), 1);
}

TEST_F(DesktopServicesTest, SigningOutWithoutAnAccountStillClearsTheBadge)
{
    // The demo signs in with a backend and no account.
    run(h.service().connect(backend));
    h.advance(0ms);
    services->handleRosterNews(RosterNews{RosterNews::Kind::roster, {rosterAgent("b", false, 2)}});
    EXPECT_EQ(services->badgeCount(), 2);
    h.service().resetAll();
    h.advance(0ms);
    EXPECT_EQ(services->badgeCount(), 0);
}

TEST_F(DesktopServicesTest, ComingToTheFrontMarksTheOpenChatRead)
{
    // Every read of the roster answers the same.
    backend->setFallback("listAgents",
                         FakeBackend::Reply{JSON::object({{"agents", JSON::array({JSON::object(
                                                              {{"id", "a1"},
                                                               {"name", "a1"},
                                                               {"hasUnread", true},
                                                               {"unreadCount", 2}})})}}),
                                            nullptr, {}, nullptr});
    signIn();
    ASSERT_TRUE(h.roster().agent("a1") && h.roster().agent("a1")->hasUnread);
    h.chats().setOpenChat(QString("a1"));
    const int marks = backend->count("setAgentUnread");
    focused = true;
    services->focusChanged();
    h.advance(0ms);
    // The service hears the chat was read.
    EXPECT_EQ(backend->count("setAgentUnread"), marks + 1);
    EXPECT_TRUE(h.service().isForeground());
}

TEST_F(DesktopServicesTest, AnAccountMissingForAMomentIsNoChange)
{
    signIn();
    services->handleRosterNews(RosterNews{RosterNews::Kind::roster, {rosterAgent("b", false, 2)}});
    h.service().setAccount(std::nullopt);
    h.advance(0ms);
    EXPECT_EQ(services->badgeCount(), 2);
    h.service().setAccount(Account{QStringLiteral("Bo"), QStringLiteral("bo@example.com"), std::nullopt, std::nullopt});
    h.advance(0ms);
    EXPECT_EQ(services->badgeCount(), 0);
}

TEST_F(DesktopServicesTest, FocusReportsGoOutOneAtATimeInOrder)
{
    signIn();
    backend->calls.clear();
    auto first = backend->hold("rpcIfAwake:setWindowFocused");
    auto second = backend->hold("rpcIfAwake:setWindowFocused");
    for (const bool now : {true, false, true}) {
        focused = now;
        services->focusChanged();
    }
    h.advance(0ms);
    EXPECT_EQ(backend->count("rpcIfAwake:setWindowFocused"), 1);
    EXPECT_TRUE(h.service().isForeground());
    first->answer();
    h.advance(0ms);
    EXPECT_EQ(backend->count("rpcIfAwake:setWindowFocused"), 2);
    second->fail(std::runtime_error("asleep"));
    h.advance(0ms);
    const QList<JSON> reports = backend->argsOf("rpcIfAwake:setWindowFocused");
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports.at(0), JSON::object({{"isFocused", true}}));
    // Each says the focus when it leaves: the last one matches the end.
    EXPECT_EQ(reports.at(2), JSON::object({{"isFocused", true}}));
}

TEST_F(DesktopServicesTest, ANotificationClickSelectsTheAgentOnceTheRosterIsKnown)
{
    const qint64 opened = h.context->window().opened();
    // Before the roster is known: the window comes, the agent waits.
    notifier.click("a2");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(h.context->window().selected(), std::nullopt);
    // An update never selects.
    services->handleRosterNews(RosterNews{RosterNews::Kind::update, {rosterAgent("a2")}});
    EXPECT_EQ(h.context->window().selected(), std::nullopt);
    backend->answer("listAgents",
                    JSON::object({{"agents", JSON::array({JSON::object({{"id", "a1"}, {"name", "a1"}}),
                                                          JSON::object({{"id", "a2"}, {"name", "a2"}})})}}));
    signIn();
    EXPECT_EQ(h.context->window().selected(), QString("a2"));
    EXPECT_EQ(h.context->window().opened(), opened + 1);
    // With a roster that lacks the id, nothing is selected.
    notifier.click("gone");
    EXPECT_EQ(h.context->window().selected(), QString("a2"));
    EXPECT_EQ(h.context->window().opened(), opened + 1);
}

TEST_F(DesktopServicesTest, NotificationsAreSuppressedWhileFocused)
{
    signIn();
    services->handleRosterNews(RosterNews{RosterNews::Kind::roster, {rosterAgent("a")}});
    focused = true;
    Agent waiting = rosterAgent("a");
    waiting.waitingReason = "Pick a date";
    services->handleRosterNews(RosterNews{RosterNews::Kind::update, {waiting}});
    EXPECT_TRUE(notifier.notes.isEmpty());
    focused = false;
    services->handleRosterNews(RosterNews{RosterNews::Kind::update, {rosterAgent("a")}});
    services->handleRosterNews(RosterNews{RosterNews::Kind::update, {waiting}});
    ASSERT_EQ(notifier.notes.size(), 1);
    EXPECT_EQ(notifier.notes.front().title, "a needs you");
    EXPECT_EQ(notifier.notes.front().body, "Pick a date");
    EXPECT_TRUE(notifier.notes.front().withSound);
    EXPECT_EQ(notifier.notes.front().agentId, "a");
}

} // namespace DesktopServicesTests
