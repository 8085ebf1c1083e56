#include "StoreFixture.h"

#include "core/account/ApplePlans.h"
#include "core/account/PelmarAPIError.h"
#include "core/account/UsageLoad.h"
#include "core/account/UsageSummary.h"
#include "core/gateway/GatewayError.h"

namespace AppStoreAccountTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

class AppStoreAccount : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        connect();
    }

    static JSON quota(double usedCents)
    {
        return JSON::object({{"plan", JSON::object({{"name", "Pro"}, {"tier", "pro"}})},
                             {"onDemand", JSON::object({{"usedCents", usedCents}})}});
    }

    UsageLoad readyWith(double usedCents) const
    {
        return UsageLoad::ready(UsageSummary::decode(quota(usedCents), time.now()));
    }
};

} // namespace

TEST_F(AppStoreAccount, UsageIsReadAgainOnlyOnceThirtySecondsOld)
{
    backend->answer("api:user/quota", quota(1));
    run(store->refreshUsageIfStale(time.now()));
    ASSERT_EQ(store->usage(), readyWith(1));
    const QDateTime readAt = *store->usageReadAt();

    run(store->refreshUsageIfStale(readAt.addMSecs(29'999)));
    EXPECT_EQ(backend->count("api:user/quota"), 1);
    backend->answer("api:user/quota", quota(2));
    run(store->refreshUsageIfStale(readAt.addSecs(30)));
    EXPECT_EQ(backend->count("api:user/quota"), 2);

    // A failure keeps the last figures as the previous ones, and the next
    // display reads again at once.
    backend->fail("api:user/quota", PelmarAPIError(QStringLiteral("down"), 503));
    run(store->refreshUsage());
    EXPECT_TRUE(store->usage().isFailed());
    EXPECT_EQ(store->usage().summary(), readyWith(2).summary());
    backend->answer("api:user/quota", quota(3));
    run(store->refreshUsageIfStale(time.now()));
    EXPECT_EQ(backend->count("api:user/quota"), 4);
}

TEST_F(AppStoreAccount, OnlyTheNewestOfOverlappingUsageReadsApplies)
{
    for (const bool firstFails : {false, true}) {
        SCOPED_TRACE(firstFails ? "the older read fails" : "the older read answers");
        auto first = backend->hold("api:user/quota");
        auto second = backend->hold("api:user/quota");
        auto older = launch(finished(store->refreshUsage()));
        auto newer = launch(finished(store->refreshUsage()));
        settle();
        second->answer(quota(20));
        settle();
        if (firstFails)
            first->fail(PelmarAPIError(QStringLiteral("late"), 500));
        else
            first->answer(quota(10));
        settle();
        ASSERT_TRUE(older->done && newer->done);
        EXPECT_EQ(store->usage(), readyWith(20));
    }
}

TEST_F(AppStoreAccount, NameChangesSendTheCleanedNameAndKeepIt)
{
    Account ann;
    ann.name = QStringLiteral("Ann");
    ann.email = QStringLiteral("ann@example.com");
    store->setAccount(ann);
    const QString seventy = QString(QStringLiteral("Abcdefghij")).repeated(7);
    EXPECT_EQ(run(store->changeUserName(QStringLiteral("  ") + seventy)), std::nullopt);
    EXPECT_EQ(backend->lastArgs("api:user/name"),
              JSON::object({{"method", "POST"}, {"body", JSON::object({{"name", seventy.left(60)}})}}));
    EXPECT_EQ(store->account()->name, seventy.left(60));
    EXPECT_EQ(backend->count("rpcIfAwake:refreshUserName"), 1);

    run(store->changeUserName(QStringLiteral(" Ann \n\t  Lee ")));
    EXPECT_EQ(store->account()->name, QStringLiteral("Ann Lee"));

    // A refusal's own words are shown, whatever its status; else the
    // fixed text.
    backend->fail("api:user/name", PelmarAPIError(QStringLiteral("That name is taken."), 500));
    EXPECT_EQ(run(store->changeUserName(QStringLiteral("Bo"))), QStringLiteral("That name is taken."));
    backend->fail("api:user/name", PelmarAPIError(QString(), 400));
    EXPECT_EQ(run(store->changeUserName(QStringLiteral("Bo"))), QStringLiteral("Couldn't change it"));
    EXPECT_EQ(store->account()->name, QStringLiteral("Ann Lee"));
}

TEST_F(AppStoreAccount, TrialCancellationShowsOnlyARefusalsOwnWords)
{
    backend->fail("dashboard:CancelTarnTrial", PelmarAPIError(QStringLiteral("No trial to cancel."), 409));
    EXPECT_EQ(run(store->cancelTrial()), QStringLiteral("No trial to cancel."));
    backend->fail("dashboard:CancelTarnTrial", PelmarAPIError(QStringLiteral("internal"), 500));
    EXPECT_EQ(run(store->cancelTrial()), QStringLiteral("Couldn’t cancel the trial. Try again."));
    EXPECT_EQ(backend->count("api:user/quota"), 0) << "usage is refreshed only after a cancellation";

    backend->answer("dashboard:CancelTarnTrial", JSON::object({}));
    EXPECT_EQ(run(store->cancelTrial()), std::nullopt);
    EXPECT_EQ(backend->count("api:user/quota"), 1);
}

TEST_F(AppStoreAccount, PasswordsAreSentAsTypedAndAnsweredPlainly)
{
    backend->answer("api:account/password", JSON::object({{"set", "true"}}));
    EXPECT_EQ(run(store->passwordIsSet()), std::nullopt) << "a string is no answer";
    backend->answer("api:account/password", JSON::object({{"set", false}}));
    EXPECT_EQ(run(store->passwordIsSet()), false);

    EXPECT_EQ(run(store->setPassword(QStringLiteral(" s3cret "))), std::nullopt);
    EXPECT_EQ(backend->lastArgs("api:account/password"),
              JSON::object({{"method", "PUT"}, {"body", JSON::object({{"password", " s3cret "}})}}));
    backend->fail("api:account/password", GatewayError(QStringLiteral("offline"), false));
    EXPECT_EQ(run(store->setPassword(QStringLiteral("x"))), QStringLiteral("The password wasn't saved. Try again."));
}

TEST_F(AppStoreAccount, TheBillingPageOpensOnlyOverHttps)
{
    const struct {
        JSON answer;
        std::optional<QUrl> url;
    } cases[] = {
        {JSON::object({{"portalUrl", "https://billing.example.com/s/1"}}), QUrl(QStringLiteral("https://billing.example.com/s/1"))},
        {JSON::object({{"portalUrl", "http://billing.example.com/s/1"}}), std::nullopt},
        {JSON::object({{"portalUrl", "javascript:alert(1)"}}), std::nullopt},
        {JSON::object({{"portalUrl", 7}}), std::nullopt},
        {JSON::object({}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.encodedData().toStdString());
        backend->answer("api:billing/portal", c.answer);
        const AppStore::BillingPortal portal = run(store->requestBillingPortal(std::nullopt, std::nullopt, std::nullopt));
        EXPECT_EQ(portal.url, c.url);
        EXPECT_EQ(portal.message, c.url ? std::nullopt : std::optional(QStringLiteral("Couldn’t open billing. Try again.")));
    }

    // The body carries only the flows the page knows, a tier only with a
    // confirmed update.
    const struct {
        std::optional<QString> flow, tier, back;
        JSON body;
    } bodies[] = {
        {QStringLiteral("update_confirm"), std::nullopt, std::nullopt, JSON::object({})},
        {QStringLiteral("update_confirm"), QStringLiteral("max"), std::nullopt,
         JSON::object({{"flow", "update_confirm"}, {"tier", "max"}})},
        {QStringLiteral("credits"), QStringLiteral("max"), std::nullopt, JSON::object({{"flow", "credits"}})},
        {QStringLiteral("refund"), std::nullopt, QStringLiteral("pelmar"), JSON::object({{"back", "pelmar"}})},
    };
    for (const auto& b : bodies) {
        run(store->requestBillingPortal(b.flow, b.tier, b.back));
        EXPECT_EQ(backend->lastArgs("api:billing/portal"), JSON::object({{"method", "POST"}, {"body", b.body}}));
    }
}

TEST_F(AppStoreAccount, PurchasesSettleOnlyOnADefiniteAnswer)
{
    backend->fail("api:billing/apple/transactions", PelmarAPIError(QStringLiteral("Already refunded."), 409));
    EXPECT_EQ(run(store->confirmApplePurchase({"t1"}, {})),
              (AppStore::ApplePurchaseAnswer{QStringLiteral("Already refunded."), true}));
    EXPECT_EQ(backend->lastArgs("api:billing/apple/transactions"),
              JSON::object({{"method", "POST"},
                            {"body", JSON::object({{"signedTransactions", JSON::array({"t1"})},
                                                   {"signedRenewalInfo", JSON::array({})}})}}));
    backend->fail("api:billing/apple/transactions", PelmarAPIError(QString(), 400));
    EXPECT_FALSE(run(store->confirmApplePurchase({"t1"}, {})).finish);
    backend->answer("api:billing/apple/transactions", JSON::object({}));
    EXPECT_EQ(run(store->confirmApplePurchase({"t1"}, {"r1"})), (AppStore::ApplePurchaseAnswer{std::nullopt, true}));

    backend->answer("api:billing/apple/products", JSON::object({{"products", JSON::array({})}}));
    EXPECT_FALSE(run(store->loadApplePlans()));

    const int reads = backend->count("api:user/quota");
    run(store->settleBilling(false));
    EXPECT_EQ(backend->count("api:billing/settle"), 0);
    EXPECT_EQ(backend->count("api:user/quota"), reads + 1);
}

TEST_F(AppStoreAccount, ASettingIsConfirmedByReadingItBack)
{
    // Read back as another kind, then as an equal number.
    backend->answer("rpc:getHostSettings", JSON::object({{"limit", true}}));
    backend->answer("rpc:getHostSettings", JSON::object({{"limit", 1.0}}));
    auto write = launch(store->setHostSetting(QStringLiteral("limit"), JSON(1)));
    settle();
    EXPECT_FALSE(write->done);
    advance(249ms);
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 1);
    advance(1ms);
    ASSERT_TRUE(write->done);
    EXPECT_TRUE(*write->value);
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 2);
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::object({{"limit", 1}}));
}

TEST_F(AppStoreAccount, ASettingSignedOutFailsAfterTwoWaits)
{
    store->resetAll();
    auto write = launch(store->setHostSetting(QStringLiteral("limit"), JSON(1)));
    settle();
    advance(249ms);
    advance(1ms);
    advance(499ms);
    EXPECT_FALSE(write->done) << "250 ms, then 500 ms";
    advance(1ms);
    ASSERT_TRUE(write->done);
    EXPECT_FALSE(*write->value);
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 0);
}

TEST_F(AppStoreAccount, HostSettingWrites)
{
    EXPECT_TRUE(run(store->setTimeZone(std::nullopt, QStringLiteral("Europe/Oslo"))));
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"),
              JSON::object({{"userTimeZone", "Europe/Oslo"}, {"userTimeZoneOverride", ""}}));

    QStringList allow{QStringLiteral(" read files "), QStringLiteral("read files"), QStringLiteral("  \n")};
    for (int i = 0; i < 25; ++i)
        allow.append(QStringLiteral("rule %1").arg(i));
    EXPECT_TRUE(run(store->setAutoReviewInstructions(true, allow, {})));
    const JSON sent = backend->lastArgs("rpc:setHostSettings");
    const JSON::Array kept = *sent.find(u"autoReviewInstructions")->find(u"allowInstructions")->arrayPtr();
    ASSERT_EQ(kept.size(), 20);
    EXPECT_EQ(kept.first(), JSON("read files"));
    EXPECT_EQ(kept.last(), JSON("rule 18"));

    backend->fail("rpc:setHostSettings", GatewayError(QStringLiteral("gateway setHostSettings failed: no"), true));
    EXPECT_FALSE(run(store->writeHostSettings(JSON::object({{"a", 1}}))));
}

TEST_F(AppStoreAccount, TheLanguageGoesToBothPlacesEvenWhileResting)
{
    backend->fail("rpcIfAwake:setHostSettings", GatewayError(QStringLiteral("resting"), true));
    run(store->sendUserLanguage(QStringLiteral("nb")));
    EXPECT_EQ(backend->lastArgs("rpcIfAwake:setHostSettings"), JSON::object({{"userLanguage", "nb"}}));
    EXPECT_EQ(backend->lastArgs("api:user/profile"),
              JSON::object({{"method", "POST"}, {"body", JSON::object({{"language", "nb"}})}}));
}

} // namespace AppStoreAccountTests
