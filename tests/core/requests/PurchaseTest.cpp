/*
 * Checks a purchase from the message that asks for it to the approval sent back. The small JSON
 * builders make a message, which holds what is being bought, and an entry, which holds how far the
 * purchase has got; PurchaseCard::fromJSON needs both. Confirming the owner is tested apart from
 * the card, with a scripted authenticator that replays prepared outcomes and records which
 * policies were asked for. The last test fixes the JSON form of an approval, including which
 * fields are left out.
 */
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/requests/OwnerAuthenticator.h"
#include "core/requests/PurchaseApproval.h"
#include "core/requests/PurchaseCard.h"
#include "core/wire/JSON.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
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

// The progress fields purchaseState, purchaseStep and purchaseNote go into top, not into the
// message. With the default empty object the card starts in Review.
Entry purchaseEntry(JSON top = JSON::object({}))
{
    return Entry(QStringLiteral("e1"), QStringLiteral("send-message"), top);
}

JSON purchaseMessage(JSON purchase)
{
    return JSON::object({{"type", "purchase"}, {"purchase", purchase}});
}

// The smallest purchase that still gives a card. The spaces around the domain are deliberate,
// since the first test expects them to be trimmed; other tests add or replace single fields with
// setting().
JSON basicPurchase()
{
    return JSON::object({{"domain", " acme.com "}, {"total", "$42.00"}});
}

TEST(PurchaseCard, ReadsOnlyWithADomainAndATotal)
{
    const auto card = PurchaseCard::fromJSON(purchaseMessage(basicPurchase()), purchaseEntry());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->domain, "acme.com");
    // No merchant was sent, so the domain takes its place, and the approval wording is built from
    // that as well.
    EXPECT_EQ(card->merchant, "acme.com");
    EXPECT_EQ(card->state, PurchaseCard::State::Review);
    EXPECT_EQ(card->approvalReason(), "Approve $42.00 at acme.com");
    // A total of nothing but spaces counts as missing, and a domain that is a number is refused,
    // not converted to text.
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
    // Stops the test before the optional card and its status are dereferenced below.
    ASSERT_TRUE(verifying && verifying->flight);
    ASSERT_TRUE(verifying->status());
    EXPECT_EQ(verifying->status()->text, "Your bank wants to confirm it's you");
    EXPECT_TRUE(verifying->needsBankCheck());

    // The entry carries a note, yet reviewNote() is empty once the purchase is denied; the fixed
    // sentence from detail() is what the card has to say.
    const auto denied = PurchaseCard::fromJSON(
        purchaseMessage(basicPurchase()),
        purchaseEntry(JSON::object({{"purchaseState", "denied"}, {"purchaseNote", "The user said no."}})));
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->detail(), "Nothing was paid.");
    EXPECT_EQ(denied->reviewNote(), std::nullopt);

    // A state that is not recognised, here because of its capital letter, falls back to Review
    // instead of making the card unreadable.
    const auto unknown = PurchaseCard::fromJSON(purchaseMessage(basicPurchase()),
                                                purchaseEntry(JSON::object({{"purchaseState", "Ordered"}})));
    EXPECT_EQ(unknown->state, PurchaseCard::State::Review);
}

TEST(PurchaseCard, PicturesAreHttpsOrPathsOnTheAgentsComputerKeptAsText)
{
    // Gives nullopt both when no card could be read and when the card dropped its picture. The
    // accepted addresses show that the purchase around the picture is readable.
    auto previewOf = [](const QString& url) {
        const auto card = PurchaseCard::fromJSON(purchaseMessage(basicPurchase().setting("preview", url)), purchaseEntry());
        return card ? card->preview : std::nullopt;
    };
    // A path names a file on the agent's computer, whether or not one of that
    // name exists here; it is kept exactly as sent.
    for (const QString& url : {QStringLiteral("/home/agent/checkout.png"), QStringLiteral("file:///tmp/shot.png"),
                              QStringLiteral("/etc/passwd"), QStringLiteral("https://shop.example/a.png")}) {
        const auto preview = previewOf(url);
        ASSERT_TRUE(preview) << url.toStdString();
        EXPECT_EQ(preview->url, url);
    }
    // Plain http is refused, and so is a bare file name, which is neither an absolute path nor a
    // URL.
    EXPECT_FALSE(previewOf("http://shop.example/a.png"));
    EXPECT_FALSE(previewOf("shot.png"));
}

// An owner check that answers from a script, one outcome per evaluation.
class ScriptedOwner : public OwnerAuthenticator {
public:
    bool biometrics = true;
    bool owner = true;
    // Used up from the front, one for each call to evaluate(), so the order must match the order
    // in which the policies are expected to be asked.
    std::deque<Outcome> outcomes;
    // Grows by one for each evaluate() call, while canEvaluate() leaves it alone. A test can thus
    // tell a policy that was tried from one that was merely looked up.
    QList<Policy> asked;
    QString lastReason;

    bool canEvaluate(Policy policy) override { return policy == Policy::Biometrics ? biometrics : owner; }
    QCoro::Task<Outcome> evaluate(Policy policy, QString reason, QString) override
    {
        asked.append(policy);
        lastReason = reason;
        // The front is copied before it is popped. An empty script answers Failed, so one call
        // more than planned reads as a refusal and does not touch an empty deque.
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
    // Fallback and Lockout move on from biometrics to the Owner policy, while Cancelled and Failed
    // end the attempt at once. Without biometrics the Owner policy is asked straight away, and
    // with neither available nothing is evaluated.
    const struct {
        const char* name;
        bool biometrics;
        bool owner;
        std::deque<Outcome> outcomes;
        // An empty Confirmed and nullopt mean different things: the first is an owner who passed
        // without a method name to report, as with a password, and the second is no confirmation
        // at all.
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
        // A new authenticator for each row keeps leftover outcomes and recorded policies from
        // leaking into the next one.
        auto owner = std::make_shared<ScriptedOwner>();
        owner->biometrics = c.biometrics;
        owner->owner = c.owner;
        owner->outcomes = c.outcomes;
        EXPECT_EQ(run(PurchaseApproval::authenticate(owner, "Approve $5 at acme.com")), c.confirmed) << c.name;
        EXPECT_EQ(owner->asked, c.asked) << c.name;
    }
    // Having no authenticator counts as not confirmed, not as a check that can be skipped.
    EXPECT_EQ(run(PurchaseApproval::authenticate(nullptr, "x")), std::nullopt);
}

TEST(PurchaseApproval, WireForm)
{
    // Half a second past a whole second, to show that approvedAt is rounded and not cut:
    // 1700000000.5 becomes 1700000001, and one millisecond less, 1700000000.499, becomes
    // 1700000000.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'500);
    EXPECT_EQ((PurchaseApproval{at, std::nullopt, std::nullopt, "u1", std::nullopt}).json(),
              JSON::object({{"approvedAt", 1'700'000'001}, {"userId", "u1"}}));
    // The last field is set here but holds an empty string, and it is left out of the JSON just
    // like a field that is nullopt.
    EXPECT_EQ((PurchaseApproval{at.addMSecs(-1), "biometric_face", std::nullopt, "u1", QString()}).json(),
              JSON::object({{"approvedAt", 1'700'000'000}, {"userId", "u1"}, {"authenticationMethod", "biometric_face"}}));
}

} // namespace

} // namespace PurchaseTests
