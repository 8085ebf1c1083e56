#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/requests/OwnerAuthenticator.h"
#include "core/requests/PurchaseApproval.h"
#include "core/requests/PurchaseCard.h"
#include "core/requests/RequestStore.h"
#include "core/wire/JSON.h"
#include "core/wire/TransportError.h"

#include "support/EventLoop.h"
#include "support/FakeBackend.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

#include <deque>

#include <gtest/gtest.h>

namespace PurchaseTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

using Outcome = OwnerAuthenticator::Outcome;
using Kind = Outcome::Kind;
using Policy = OwnerAuthenticator::Policy;

Entry purchaseEntry(JSON top = JSON::object({}))
{
    return Entry(QStringLiteral("e1"), QStringLiteral("send-message"), top);
}

JSON purchaseMessage(JSON purchase)
{
    return JSON::object({{"type", "purchase"}, {"purchase", purchase}});
}

JSON basicPurchase()
{
    return JSON::object({{"domain", " acme.com "}, {"total", "$42.00"}});
}

TEST(PurchaseCard, ReadsOnlyWithADomainAndATotal)
{
    const auto card = PurchaseCard::fromJSON(purchaseMessage(basicPurchase()), purchaseEntry());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->domain, "acme.com");
    EXPECT_EQ(card->merchant, "acme.com");
    EXPECT_EQ(card->state, PurchaseCard::State::Review);
    EXPECT_EQ(card->approvalReason(), "Approve $42.00 at acme.com");
    EXPECT_FALSE(PurchaseCard::fromJSON(purchaseMessage(basicPurchase().setting("total", "   ")), purchaseEntry()));
    EXPECT_FALSE(PurchaseCard::fromJSON(purchaseMessage(basicPurchase().setting("domain", 3)), purchaseEntry()));
    EXPECT_FALSE(PurchaseCard::fromJSON(JSON::object({{"purchase", "x"}}), purchaseEntry()));
}

TEST(PurchaseCard, Wording)
{
    const JSON flight = JSON::object({{"offerId", "off_9"}, {"route", "SEA → DEN"}});
    const auto verifying = PurchaseCard::fromJSON(
        purchaseMessage(basicPurchase().setting("flight", flight)),
        purchaseEntry(JSON::object({{"purchaseState", "approved"}, {"purchaseStep", "verify"}})));
    ASSERT_TRUE(verifying && verifying->flight);
    ASSERT_TRUE(verifying->status());
    EXPECT_EQ(verifying->status()->text, "Your bank wants to confirm it's you");
    EXPECT_TRUE(verifying->needsBankCheck());

    const auto denied = PurchaseCard::fromJSON(
        purchaseMessage(basicPurchase()),
        purchaseEntry(JSON::object({{"purchaseState", "denied"}, {"purchaseNote", "The user said no."}})));
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->detail(), "Nothing was paid.");
    EXPECT_EQ(denied->reviewNote(), std::nullopt);

    const auto unknown = PurchaseCard::fromJSON(purchaseMessage(basicPurchase()),
                                                purchaseEntry(JSON::object({{"purchaseState", "Ordered"}})));
    EXPECT_EQ(unknown->state, PurchaseCard::State::Review);
}

TEST(PurchaseCard, LocalPicturesOnlyFromTheAppsOwnFolders)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    ASSERT_TRUE(QDir().mkpath(cache));
    const QString inside = cache + QStringLiteral("/shot.png");
    {
        QFile file(inside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    TempDir elsewhere;
    const QString outside = elsewhere.filePath("shot.png");
    QFile::copy(inside, outside);
    // A link from the cache to a file outside it is judged by where it leads.
    const QString sneaky = cache + QStringLiteral("/sneaky.png");
    QFile::remove(sneaky);
    ASSERT_TRUE(QFile::link(outside, sneaky));

    auto previewOf = [](const QString& url) {
        const auto card = PurchaseCard::fromJSON(purchaseMessage(basicPurchase().setting("preview", url)), purchaseEntry());
        return card ? card->preview : std::nullopt;
    };
    EXPECT_FALSE(previewOf("/etc/passwd"));
    EXPECT_FALSE(previewOf("file:///etc/passwd"));
    EXPECT_FALSE(previewOf(outside));
    EXPECT_FALSE(previewOf(sneaky));
    EXPECT_FALSE(previewOf(cache + QStringLiteral("/../../etc/passwd")));
    EXPECT_FALSE(previewOf("http://shop.example/a.png"));
    EXPECT_TRUE(previewOf(inside));
    EXPECT_TRUE(previewOf(QStringLiteral("file://") + inside));
    EXPECT_TRUE(previewOf("https://shop.example/a.png"));
    QFile::remove(sneaky);
    QFile::remove(inside);
    QStandardPaths::setTestModeEnabled(false);
}

// An owner check that answers from a script, one outcome per evaluation.
class ScriptedOwner : public OwnerAuthenticator {
public:
    bool biometrics = true;
    bool owner = true;
    std::deque<Outcome> outcomes;
    QList<Policy> asked;
    QString lastReason;

    bool canEvaluate(Policy policy) override { return policy == Policy::Biometrics ? biometrics : owner; }
    QCoro::Task<Outcome> evaluate(Policy policy, QString reason, QString) override
    {
        asked.append(policy);
        lastReason = reason;
        Outcome outcome = outcomes.empty() ? Outcome::of(Kind::Failed) : outcomes.front();
        if (!outcomes.empty())
            outcomes.pop_front();
        co_return outcome;
    }
};

TEST(PurchaseApproval, AuthenticateBiometricsThenThePassword)
{
    using With = OwnerAuthenticator::PassedWith;
    using Confirmed = PurchaseApproval::Confirmed;
    const struct {
        const char* name;
        bool biometrics;
        bool owner;
        std::deque<Outcome> outcomes;
        std::optional<Confirmed> confirmed;
        QList<Policy> asked;
    } cases[] = {
        {"fingerprint", true, true, {Outcome::passed(With::Fingerprint)}, Confirmed{"biometric_fingerprint", {}}, {Policy::Biometrics}},
        {"face", true, true, {Outcome::passed(With::Face)}, Confirmed{"biometric_face", {}}, {Policy::Biometrics}},
        {"other biometric", true, true, {Outcome::passed(With::OtherBiometric)}, Confirmed{}, {Policy::Biometrics}},
        {"fallback then password", true, true, {Outcome::of(Kind::Fallback), Outcome::passed(With::Password)}, Confirmed{},
         {Policy::Biometrics, Policy::Owner}},
        {"fallback then wrong password", true, true, {Outcome::of(Kind::Fallback), Outcome::of(Kind::Failed)},
         std::nullopt, {Policy::Biometrics, Policy::Owner}},
        {"lockout", true, true, {Outcome::of(Kind::Lockout), Outcome::passed(With::Password)}, Confirmed{},
         {Policy::Biometrics, Policy::Owner}},
        {"cancel", true, true, {Outcome::of(Kind::Cancelled)}, std::nullopt, {Policy::Biometrics}},
        {"failed", true, true, {Outcome::of(Kind::Failed)}, std::nullopt, {Policy::Biometrics}},
        {"password only", false, true, {Outcome::passed(With::Password)}, Confirmed{}, {Policy::Owner}},
        {"neither", false, false, {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        auto owner = std::make_shared<ScriptedOwner>();
        owner->biometrics = c.biometrics;
        owner->owner = c.owner;
        owner->outcomes = c.outcomes;
        EXPECT_EQ(run(PurchaseApproval::authenticate(owner, "Approve $5 at acme.com")), c.confirmed) << c.name;
        EXPECT_EQ(owner->asked, c.asked) << c.name;
    }
    EXPECT_EQ(run(PurchaseApproval::authenticate(nullptr, "x")), std::nullopt);
}

TEST(PurchaseApproval, WireForm)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'500);
    EXPECT_EQ((PurchaseApproval{at, std::nullopt, std::nullopt, "u1", std::nullopt}).json(),
              JSON::object({{"approvedAt", 1'700'000'001}, {"userId", "u1"}}));
    EXPECT_EQ((PurchaseApproval{at.addMSecs(-1), "biometric_face", std::nullopt, "u1", QString()}).json(),
              JSON::object({{"approvedAt", 1'700'000'000}, {"userId", "u1"}, {"authenticationMethod", "biometric_face"}}));
}

// The store's side of the card answers, kept in plain maps.
class CardsStore : public RequestStore {
public:
    explicit CardsStore(const Clock* clock) : RequestStore(clock) {}

    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::optional<Account> account = Account{"Ann Lee", " ann@example.com ", std::nullopt, std::nullopt};
    QStringList problems;
    QHash<QString, qint64> pressed;
    QHash<QString, PurchaseCard::State> answered;
    QHash<QString, QString> picked;

    std::shared_ptr<AgentBackend> requestBackend() const override { return backend; }
    std::optional<Account> requestAccount() const override { return account; }
    void showProblem(const QString& text) override { problems.append(text); }
    std::optional<qint64> pressedProductIndex(const QString& id) const override
    {
        return pressed.contains(id) ? std::optional(pressed.value(id)) : std::nullopt;
    }
    void setPressedProductIndex(const QString& id, std::optional<qint64> index) override
    {
        if (index)
            pressed.insert(id, *index);
        else
            pressed.remove(id);
    }
    std::optional<PurchaseCard::State> localPurchaseAnswer(const QString& id) const override
    {
        return answered.contains(id) ? std::optional(answered.value(id)) : std::nullopt;
    }
    void setLocalPurchaseAnswer(const QString& id, std::optional<PurchaseCard::State> state) override
    {
        if (state)
            answered.insert(id, *state);
        else
            answered.remove(id);
    }
    std::optional<QString> pickedPurchaseCardId(const QString& id) const override
    {
        return picked.contains(id) ? std::optional(picked.value(id)) : std::nullopt;
    }
};

class CardAnswers : public ::testing::Test {
protected:
    VirtualTime time{QDateTime::fromMSecsSinceEpoch(1'700'000'000'500)};
    CardsStore store{&time};
    PurchaseCard card = *PurchaseCard::fromJSON(purchaseMessage(basicPurchase()), purchaseEntry());
};

TEST_F(CardAnswers, AllowingSendsTheApprovalOnlyAfterTheOwnerPassed)
{
    auto owner = std::make_shared<ScriptedOwner>();
    owner->outcomes = {Outcome::passed(OwnerAuthenticator::PassedWith::Fingerprint)};
    store.picked.insert("e1", "pm_2");
    store.backend->answer("rpc:answerPurchase", JSON::object({{"purchaseState", "approving"}}));
    EXPECT_TRUE(run(store.allowPurchase("e1", "a1", card, owner)));
    EXPECT_EQ(owner->lastReason, "Approve $42.00 at acme.com");
    EXPECT_EQ(store.backend->lastArgs("rpc:answerPurchase"),
              JSON::object({{"agentId", "a1"}, {"entryId", "e1"}, {"allow", true}, {"paymentMethodId", "pm_2"},
                            {"approval", JSON::object({{"approvedAt", 1'700'000'001}, {"userId", "ann@example.com"},
                                                       {"authenticationMethod", "biometric_fingerprint"},
                                                       {"userName", "Ann Lee"}})}}));
    EXPECT_EQ(store.answered.value("e1"), PurchaseCard::State::Sending);

    // Neither check can run: nothing is sent.
    auto none = std::make_shared<ScriptedOwner>();
    none->biometrics = none->owner = false;
    EXPECT_FALSE(run(store.allowPurchase("e2", "a1", card, none)));
    auto cancelled = std::make_shared<ScriptedOwner>();
    cancelled->outcomes = {Outcome::of(Kind::Cancelled)};
    EXPECT_FALSE(run(store.allowPurchase("e3", "a1", card, cancelled)));
    EXPECT_EQ(store.backend->count("rpc:answerPurchase"), 1);
    EXPECT_FALSE(store.answered.contains("e2"));
}

TEST_F(CardAnswers, AnAnswerThatDidNothingIsTakenBack)
{
    store.backend->answer("rpc:answerPurchase", JSON::object({{"purchaseState", "review"}}));
    run(store.answerPurchase("e1", "a1", false, std::nullopt));
    EXPECT_FALSE(store.answered.contains("e1"));
    EXPECT_EQ(store.backend->lastArgs("rpc:answerPurchase"),
              JSON::object({{"agentId", "a1"}, {"entryId", "e1"}, {"allow", false}}));

    store.backend->fail("rpc:answerPurchase", TransportError(TransportError::Kind::Other, "offline"));
    run(store.answerPurchase("e1", "a1", false, std::nullopt));
    EXPECT_FALSE(store.answered.contains("e1"));
    ASSERT_EQ(store.problems.size(), 1);
    EXPECT_TRUE(store.problems[0].startsWith("Couldn't deny the purchase: "));

    // An answer already on its way is not sent twice.
    store.answered.insert("e1", PurchaseCard::State::Sending);
    run(store.answerPurchase("e1", "a1", true, PurchaseApproval::Confirmed{}));
    EXPECT_EQ(store.backend->count("rpc:answerPurchase"), 2);
}

TEST_F(CardAnswers, ProductsAndFlightBookings)
{
    store.backend->fail("rpc:buyProduct", TransportError(TransportError::Kind::Other, "offline"));
    run(store.buyProduct("a1", "e1", 2));
    EXPECT_FALSE(store.pressed.contains("e1"));
    store.backend->answer("rpc:buyProduct", JSON::object({}));
    run(store.buyProduct("a1", "e1", 2));
    EXPECT_EQ(store.pressed.value("e1"), 2);
    run(store.buyProduct("a1", "e1", 2));
    EXPECT_EQ(store.backend->count("rpc:buyProduct"), 2);

    store.backend->answer("rpc:startFlightBooking", JSON::object({{"ok", true}, {"entryId", "fp1"}}));
    EXPECT_EQ(run(store.startFlightBooking("a1", "f1", 0)).entryId, "fp1");
    EXPECT_EQ(store.backend->lastArgs("rpc:startFlightBooking"),
              JSON::object({{"agentId", "a1"}, {"entryId", "f1"}, {"offerIndex", 0}}));
    store.backend->answer("rpc:submitFlightPassengers", JSON());
    EXPECT_EQ(run(store.submitFlightPassengers("a1", "fp1", {Traveller::blank("p1")})).message,
              "The computer didn't answer. Try again in a moment.");

    store.backend.reset();
    EXPECT_EQ(run(store.startFlightBooking("a1", "f1", 0)), FlightBookingAnswer::saying("Your computer isn't connected."));
}

TEST_F(CardAnswers, NoApprovalRecordWithoutAnAccountThatNamesItsUser)
{
    store.account = Account{"", "  ", std::nullopt, QString()};
    EXPECT_EQ(store.purchaseApproval({}, time.now()), std::nullopt);
    store.account = Account{"", "x@y.z", std::nullopt, "u7"};
    const auto approval = store.purchaseApproval({}, time.now());
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->userId, "u7");
    EXPECT_EQ(approval->userName, std::nullopt);
    store.account.reset();
    EXPECT_EQ(store.purchaseApproval({}, time.now()), std::nullopt);
}

} // namespace

} // namespace PurchaseTests
