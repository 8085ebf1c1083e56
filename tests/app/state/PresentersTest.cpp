// The connector and billing presenters over the store on a scripted
// backend, virtual time and a browser that only records what it was asked.

#include "app/state/BrowserSignIn.h"
#include "app/state/DesktopBillingPage.h"
#include "app/state/DesktopConnector.h"

#include "app/shell/AppContext.h"
#include "core/account/LoopbackSignIn.h"
#include "core/store/AccountStore.h"
#include "core/store/ServiceLink.h"

#include "../AppHarness.h"
#include "support/FakeBackend.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace PresentersTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

// A browser the test ends by hand.
struct FakeBrowsers {
    // The record is shared between the browser object and the test, so a test can still read the
    // address and the cancelled flag after the presenter has destroyed its browser.
    struct Opened {
        QUrl url;
        // Emptied as soon as it is used, by cancel() or by end(), so one opening is ended at most
        // once. An empty callback means that the opening is over.
        BrowserSignIn::Ended ended;
        bool cancelled = false;
    };
    std::vector<std::shared_ptr<Opened>> opened;
    bool starts = true;

    std::unique_ptr<BrowserSignIn> make()
    {
        class Browser final : public BrowserSignIn {
        public:
            explicit Browser(FakeBrowsers& owner) : m_owner(owner) {}
            bool start(const QUrl& url, Ended ended) override
            {
                if (!m_owner.starts)
                    return false;
                m_opened = std::make_shared<Opened>(Opened{url, std::move(ended)});
                m_owner.opened.push_back(m_opened);
                return true;
            }
            void cancel() override
            {
                if (m_opened && m_opened->ended) {
                    m_opened->cancelled = true;
                    // The exchange empties the stored callback before calling it, so a cancel() or
                    // end() made from inside the callback finds nothing left to call.
                    std::exchange(m_opened->ended, nullptr)(std::nullopt);
                }
            }

        private:
            FakeBrowsers& m_owner;
            std::shared_ptr<Opened> m_opened;
        };
        return std::make_unique<Browser>(*this);
    }

    // The page sends the browser back, or the user closes it.
    void end(std::size_t index, std::optional<QUrl> callback)
    {
        // Does nothing for an opening that was already cancelled. The index counts openings from 0
        // in the order they were started, and one that does not exist throws.
        if (auto ended = std::exchange(opened.at(index)->ended, nullptr))
            ended(std::move(callback));
    }
};

class PresentersTest : public ::testing::Test {
protected:
    AppHarness app{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&app.time);
    FakeBrowsers browsers;
    DesktopConnector& connector = app.context->connector();
    DesktopBillingPage& billing = app.context->billing();
    int checks = 0;
    bool connectedNow = false;

    void SetUp() override
    {
        launch(app.service().connect(backend));
        drainEvents();
        // Both presenters draw on the same FakeBrowsers, so its list holds the openings of
        // connectors and billing together in one numbering.
        connector.setBrowserMaker([this] { return browsers.make(); });
        billing.setBrowserMaker([this] { return browsers.make(); });
    }

    void TearDown() override
    {
        // Resetting the service and draining the events lets attempts still under way see the end
        // of the session while the fixture is alive.
        app.service().resetAll();
        drainEvents();
    }

    // The outer lambda captures the fixture but is no coroutine; the inner one is a coroutine and
    // takes its answer as a parameter. Nothing in the coroutine frame then depends on a lambda
    // object that may be gone. connectedNow is read when a check is made, so a test can change it
    // between two checks.
    DesktopConnector::Check counting()
    {
        return [this]() -> QCoro::Task<bool> {
            ++checks;
            return [](bool answer) -> QCoro::Task<bool> { co_return answer; }(connectedNow);
        };
    }

    std::shared_ptr<Outcome<SignInEnd>> open(const QString& url, QPointer<QObject> owner = {})
    {
        return launch(connector.openSignIn(QUrl(url), "Notion", &app.store(), counting(), owner));
    }

    // Moves on one check at a time until the attempt ends (or the limit).
    void runOut(const std::shared_ptr<Outcome<SignInEnd>>& attempt, int steps = 400)
    {
        // Stepping by one pause lets the attempt make its checks one by one, and stopping once it
        // is done keeps the clock from running on. The default number of steps must stay above
        // DesktopConnector::checkLimit, or an unanswered attempt would not reach its end here.
        for (int i = 0; i < steps && !attempt->done; ++i)
            app.advance(DesktopConnector::checkPause);
    }
};

} // namespace

TEST_F(PresentersTest, TheConsentQuestionRunsItsActionOnlyOnConnect)
{
    int ran = 0;
    auto go = [&ran]() -> QCoro::Task<> {
        ++ran;
        return []() -> QCoro::Task<> { co_return; }();
    };
    connector.confirm(); // nothing asked: nothing happens
    connector.askConsent("notion", &app.store(), go);
    ASSERT_TRUE(connector.asking());
    EXPECT_EQ(connector.asking()->consent.id, "notion");
    connector.dismiss();
    EXPECT_FALSE(connector.asking());
    connector.confirm();
    EXPECT_EQ(ran, 0) << "dismiss never runs the action";

    // Asked without a store this time: the question and its action must work all the same.
    connector.askConsent("notion", nullptr, go);
    connector.confirm();
    drainEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(connector.asking());
    connector.confirm();
    EXPECT_EQ(ran, 1) << "a second Connect finds no question";
}

TEST_F(PresentersTest, AnAttemptOpensTheStartAddressWithOneWayBackAndASecondRoadWaits)
{
    auto attempt = open("https://api.test/desktop/apps/start?a=1&back=x&b=2");
    drainEvents();
    ASSERT_EQ(browsers.opened.size(), 1u);
    // A way back already in the address is removed and the connector's own is added at the end.
    // The other parameters keep their order, so "a=1&back=x&b=2" becomes "a=1&b=2&back=pelmar".
    EXPECT_EQ(browsers.opened[0]->url.query(QUrl::FullyDecoded), "a=1&b=2&back=pelmar");
    EXPECT_EQ(connector.connecting(), "Notion");

    // Another road while this one runs does nothing at all.
    connector.connect("slack", "Slack", app.store());
    drainEvents();
    EXPECT_EQ(backend->count("api:apps/slack/accounts"), 0);

    connectedNow = true;
    // The answer changed while the attempt was pausing, so a single pause is enough for the next
    // check to see it. The browser did not send anything back; the check alone ends the attempt.
    app.advance(DesktopConnector::checkPause);
    ASSERT_TRUE(attempt->done);
    EXPECT_EQ(attempt->value, SignInEnd::connected);
    EXPECT_TRUE(browsers.opened[0]->cancelled) << "the page closes once connected";
    EXPECT_FALSE(connector.connecting());
}

TEST_F(PresentersTest, ABrowserClosedByTheUserGetsThreeMoreChecks)
{
    auto attempt = open("https://auth.test/authorize");
    app.advance(DesktopConnector::checkPause * 3);
    // Earlier checks are subtracted, because the limit of three counts from the moment the browser
    // closed and not from the start of the attempt.
    const int before = checks;
    browsers.end(0, std::nullopt);
    runOut(attempt);
    ASSERT_TRUE(attempt->done);
    EXPECT_EQ(attempt->value, SignInEnd::cancelled);
    EXPECT_EQ(checks - before, 3);

    // A connection that shows up in those checks still counts.
    checks = 0;
    auto second = open("https://auth.test/authorize");
    app.advance(DesktopConnector::checkPause);
    // Index 1, since the first attempt's opening stays in the list. One pause passes with the
    // answer still no, so the connection turns up within the three remaining checks and the result
    // is connected, not cancelled.
    browsers.end(1, std::nullopt);
    app.advance(DesktopConnector::checkPause);
    connectedNow = true;
    runOut(second);
    EXPECT_EQ(second->value, SignInEnd::connected);
}

TEST_F(PresentersTest, NoAnswerGivesUpAfterOneHundredFiftyChecks)
{
    auto attempt = open("https://auth.test/authorize");
    runOut(attempt);
    ASSERT_TRUE(attempt->done);
    EXPECT_EQ(attempt->value, SignInEnd::unconfirmed);
    EXPECT_EQ(checks, DesktopConnector::checkLimit);
    EXPECT_TRUE(browsers.opened[0]->cancelled);
}

TEST_F(PresentersTest, ANewerAttemptReplacesTheOlderAndAClosedWindowEndsItsOwn)
{
    auto first = open("https://auth.test/one");
    app.advance(DesktopConnector::checkPause);
    // Launched directly and not through open(), which would name it "Notion" like the first. The
    // different name shows whose attempt connecting() reports once the older one has ended.
    auto second = launch(connector.openSignIn(QUrl("https://auth.test/two"), "Linear", &app.store(), counting()));
    app.advance(DesktopConnector::checkPause);
    ASSERT_TRUE(first->done);
    EXPECT_EQ(first->value, SignInEnd::replaced);
    EXPECT_TRUE(browsers.opened[0]->cancelled);
    EXPECT_FALSE(second->done);
    EXPECT_EQ(connector.connecting(), "Linear") << "the older attempt leaves the newer one alone";

    // The connectors window that asked goes away: nobody is left to tell.
    auto window = std::make_unique<QObject>();
    auto third = open("https://auth.test/three", window.get());
    app.advance(DesktopConnector::checkPause);
    ASSERT_TRUE(second->done);
    // Destroying the owner clears the QPointer the attempt was given. The attempt sees that at its
    // next step and ends as replaced, with no newer attempt involved.
    window.reset();
    app.advance(DesktopConnector::checkPause);
    ASSERT_TRUE(third->done);
    EXPECT_EQ(third->value, SignInEnd::replaced);
    EXPECT_FALSE(connector.connecting());
}

TEST_F(PresentersTest, ABusyLoopbackPortIsToldAndEndsTheAttempt)
{
    // Taken here, or already by another program on this machine: busy
    // either way.
    QTcpServer busy;
    // A failed listen is accepted for one reason, that the port is already in use, because that is
    // the state the test needs. Any other error stops the test.
    if (!busy.listen(QHostAddress::LocalHost, LoopbackSignIn::port)) {
        ASSERT_EQ(busy.serverError(), QAbstractSocket::AddressInUseError) << busy.errorString().toStdString();
    }
    auto attempt = open("https://auth.test/authorize?redirect_uri=http%3A%2F%2Flocalhost%3A8787%2Fcallback&state=s1");
    runOut(attempt, 10);
    ASSERT_TRUE(attempt->done);
    EXPECT_EQ(attempt->value, SignInEnd::cancelled);
    EXPECT_EQ(app.service().problem(), LoopbackSignIn::portBusyMessage("Notion"));
    // The port is tried before the browser opens. Otherwise the user would sign in on a page whose
    // way back could not be received.
    EXPECT_TRUE(browsers.opened.empty());
    EXPECT_FALSE(connector.connecting());
}

TEST_F(PresentersTest, BillingOpensOnePortalAndSettlesAFailedPaymentOnReturn)
{
    backend->answer("api:user/quota", JSON::object({{"paymentFailed", true}}));
    // The failed payment has to be in the store before the portal opens, since it is the reason
    // for a settle call on return.
    run(app.accountStore().refreshUsage());
    backend->setFallback("api:billing/portal", {JSON::object({{"portalUrl", "https://billing.test/p"}})});

    auto first = launch(billing.open(QStringLiteral("credits"), std::nullopt, app.store()));
    drainEvents();
    ASSERT_EQ(browsers.opened.size(), 1u);
    EXPECT_EQ(backend->lastArgs("api:billing/portal").find(u"body")->find(u"back")->stringValue(), "pelmar");

    auto second = launch(billing.open(std::nullopt, std::nullopt, app.store()));
    drainEvents();
    ASSERT_TRUE(second->done);
    // The value is an optional inside an optional. With value_or, a task that did not end would
    // give "not done" and fail the check, so passing means that it ended and had no error text to
    // show.
    EXPECT_FALSE(second->value.value_or(QStringLiteral("not done")));
    EXPECT_EQ(backend->count("api:billing/portal"), 1);
    EXPECT_EQ(browsers.opened.size(), 1u);

    browsers.end(0, QUrl("pelmar://billing/done"));
    drainEvents();
    ASSERT_TRUE(first->done);
    EXPECT_FALSE(first->value.value_or(QStringLiteral("not done")));
    EXPECT_EQ(backend->count("api:billing/settle"), 1);

    // A portal closed without coming back settles nothing; no address gives
    // the failure words.
    auto third = launch(billing.open(std::nullopt, std::nullopt, app.store()));
    drainEvents();
    browsers.end(1, std::nullopt);
    drainEvents();
    EXPECT_EQ(backend->count("api:billing/settle"), 1);
    // A plain http portal address is treated like a missing one: the answer is the failure text.
    backend->answer("api:billing/portal", JSON::object({{"portalUrl", "http://billing.test/p"}}));
    EXPECT_EQ(run(billing.open(std::nullopt, std::nullopt, app.store())), DesktopBillingPage::failedText());
}

// A billing portal opened first and a connector's sign-in after it, both in
// the browser: each "pelmar:" link ends the sign-in it answers, not simply
// the oldest one.
TEST_F(PresentersTest, APelmarLinkEndsTheSignInItAnswersNotTheOldest)
{
    BrowserSignIns real([](const QUrl&) { return true; });
    connector.setBrowserMaker([&real] { return real.make(); });
    billing.setBrowserMaker([&real] { return real.make(); });
    backend->answer("api:user/quota", JSON::object({{"paymentFailed", true}}));
    run(app.accountStore().refreshUsage());
    backend->setFallback("api:billing/portal", {JSON::object({{"portalUrl", "https://billing.test/p"}})});

    auto portal = launch(billing.open(std::nullopt, std::nullopt, app.store()));
    drainEvents();
    // The state in this address is what ties a returning link to this sign-in. The hosted way
    // back, unlike the localhost one, brings the answer in through a "pelmar:" link.
    auto attempt = open("https://auth.test/authorize?redirect_uri=https%3A%2F%2Fapi.test%2Fdesktop%2Fmcp-oauth%2Fcallback"
                        "&state=s1");
    drainEvents();
    ASSERT_FALSE(portal->done);
    ASSERT_TRUE(real.isOpen());

    // Another sign-in's app return is none of theirs: the store finishes it.
    EXPECT_FALSE(real.deliver(QUrl("pelmar://mcp-oauth?state=other&code=c0")));
    EXPECT_TRUE(real.deliver(QUrl("pelmar://mcp-oauth?state=s1&code=c1")));
    drainEvents();
    EXPECT_FALSE(portal->done) << "the connector's return leaves the billing wait alone";
    EXPECT_EQ(backend->count("rpc:completeMcpOAuth"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:completeMcpOAuth").find(u"stateId")->stringValue(), "s1");

    // The connector's own finish link no longer finds an open sign-in of it.
    EXPECT_FALSE(real.deliver(QUrl("pelmar://connected")));
    EXPECT_TRUE(real.deliver(QUrl("pelmar://billing/done")));
    drainEvents();
    ASSERT_TRUE(portal->done);
    EXPECT_EQ(backend->count("api:billing/settle"), 1) << "a portal that came back settles the failed payment";
    // The connector's attempt may still be checking after its browser has ended. It is run to its
    // end here, while the local browser collection it uses still exists.
    runOut(attempt);
    EXPECT_TRUE(attempt->done);
}

TEST_F(PresentersTest, PelmarLinksEndTheOldestOpenBrowserSignIn)
{
    QList<QUrl> shown;
    BrowserSignIns real([&shown](const QUrl& url) {
        shown.append(url);
        return true;
    });
    std::optional<std::optional<QUrl>> ended;
    std::unique_ptr<BrowserSignIn> browser = real.make();
    ASSERT_TRUE(browser->start(QUrl("https://auth.test/a"), [&](std::optional<QUrl> url) { ended = url; }));
    EXPECT_TRUE(real.isOpen());
    // An address with another scheme is refused even though a sign-in is open, and that sign-in
    // goes on waiting.
    EXPECT_FALSE(real.deliver(QUrl("https://elsewhere.test/x")));
    EXPECT_TRUE(real.deliver(QUrl("pelmar://mcp-oauth?state=s")));
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, QUrl("pelmar://mcp-oauth?state=s"));
    EXPECT_FALSE(real.isOpen());
    // The same link a second time finds nobody waiting, so a repeated delivery cannot end a later
    // sign-in.
    EXPECT_FALSE(real.deliver(QUrl("pelmar://mcp-oauth?state=s")));

    ended.reset();
    ASSERT_TRUE(browser->start(QUrl("https://auth.test/b"), [&](std::optional<QUrl> url) { ended = url; }));
    real.cancelAll();
    // Here the outer optional says that the callback ran and the inner one holds the address.
    // Cancelling must call back with no address, which differs from not calling back at all.
    ASSERT_TRUE(ended);
    EXPECT_FALSE(*ended);
}

} // namespace PresentersTests
