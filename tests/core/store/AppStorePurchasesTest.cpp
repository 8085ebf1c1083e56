/*
 * Drives the store's purchase, product and flight booking calls against a scripted backend,
 * checking both the arguments that go out and the state the store keeps locally. In the first
 * fixture's tests a reply is set with answer, fail or hold before the call that needs it, the call
 * is run, and lastArgs or count shows what was sent. Marks for an entry last between steps of a
 * test, so ids are reused only where that matters. The second fixture connects the store to the
 * demo backend and plays whole card flows, with time moved by hand.
 */
#include "StoreFixture.h"

#include "core/demo/DemoFactory.h"
#include "core/gateway/GatewayError.h"
#include "core/requests/FlightBookingAnswer.h"
#include "core/requests/Traveller.h"
#include "support/Heard.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

// The owner's confirmation for allowances. Its two strings come back in the approval JSON as
// authenticationMethod and deviceType.
const PurchaseApproval::Confirmed fingerprint{QStringLiteral("biometric_fingerprint"), QStringLiteral("laptop")};

class AppStorePurchases : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        store->setAccount(Account{"Ann Lee", "ann@example.com", std::nullopt, QStringLiteral("u-42")});
        connect();
        // Set again after connecting, so each test starts with this account whatever connecting
        // did to it.
        store->setAccount(Account{"Ann Lee", "ann@example.com", std::nullopt, QStringLiteral("u-42")});
    }
};

TEST_F(AppStorePurchases, ADenialSendsOnlyTheAnswerAndAnAllowanceCarriesTheCardAndTheApproval)
{
    // Both entries get a card, so the denial below lacks paymentMethodId because denying leaves it
    // out, not because no card was picked.
    store->pickPurchaseCard("p1", "pm_visa");
    store->pickPurchaseCard("p2", "pm_visa");
    run(store->answerPurchase("a1", "p1", false, std::nullopt));
    EXPECT_EQ(backend->lastArgs("rpc:answerPurchase"), JSON::object({{"agentId", "a1"}, {"entryId", "p1"}, {"allow", false}}));

    // Half a second past 1'700'000'000 must come out as approvedAt 1'700'000'001: milliseconds are
    // rounded to the nearest second, not cut off.
    time.setNow(QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, Qt::UTC));
    backend->answer("rpc:answerPurchase", JSON::object({{"purchaseState", "approving"}}));
    run(store->answerPurchase("a1", "p2", true, fingerprint));
    EXPECT_EQ(backend->lastArgs("rpc:answerPurchase"),
              JSON::object({{"agentId", "a1"},
                            {"entryId", "p2"},
                            {"allow", true},
                            {"paymentMethodId", "pm_visa"},
                            {"approval", JSON::object({{"approvedAt", 1'700'000'001},
                                                       {"userId", "u-42"},
                                                       {"authenticationMethod", "biometric_fingerprint"},
                                                       {"deviceType", "laptop"},
                                                       {"userName", "Ann Lee"}})}}));
    // The reply's "approving" is not stored as it came; the local mark for the entry stays
    // "sending".
    EXPECT_EQ(store->answeredPurchase("p2"), QStringLiteral("sending")) << "the service moved it on";

    // While an answer is recorded, another sends nothing.
    const int sent = backend->count("rpc:answerPurchase");
    // The mark on p2 is what stops this denial. The count is compared because lastArgs would show
    // the earlier call either way.
    run(store->answerPurchase("a1", "p2", false, std::nullopt));
    EXPECT_EQ(backend->count("rpc:answerPurchase"), sent);
}

TEST_F(AppStorePurchases, TheApprovalNamesTheAccountByIdElseByItsTrimmedEmail)
{
    // One millisecond short of the half second, so this rounds down to 1'700'000'000, the other
    // side of the 500 ms case above.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'499, Qt::UTC);
    EXPECT_EQ(store->purchaseApproval(fingerprint, at)->json().value(u"approvedAt"), JSON(1'700'000'000));
    // An id that is set but empty counts as none, so userId falls back to the email without its
    // spaces and line break. The empty name and the empty confirmation leave their keys out of the
    // JSON instead of sending empty strings.
    store->setAccount(Account{"", "  ann@example.com\n", std::nullopt, QString()});
    const auto byMail = store->purchaseApproval({}, at);
    ASSERT_TRUE(byMail);
    EXPECT_EQ(byMail->json(), JSON::object({{"approvedAt", 1'700'000'000}, {"userId", "ann@example.com"}}));
    // This email is blank once trimmed, so nothing can name the account and there is no approval,
    // even with a name and a confirmation at hand.
    store->setAccount(Account{"Ann", " ", std::nullopt, std::nullopt});
    EXPECT_FALSE(store->purchaseApproval(fingerprint, at));
    store->setAccount(std::nullopt);
    EXPECT_FALSE(store->purchaseApproval(fingerprint, at));

    // Without an account the allowance goes without an approval.
    run(store->answerPurchase("a1", "p3", true, fingerprint));
    // No card was picked for p3, so paymentMethodId is absent too; the allowance still goes out
    // with just its three basic keys.
    EXPECT_EQ(backend->lastArgs("rpc:answerPurchase"), JSON::object({{"agentId", "a1"}, {"entryId", "p3"}, {"allow", true}}));
}

TEST_F(AppStorePurchases, NoAllowanceWithoutTheOwnersConfirmation)
{
    // An allowance without a confirmation stops before the backend and leaves no mark, so the
    // entry can still be answered. A denial needs no confirmation, as the first test shows.
    run(store->answerPurchase("a1", "p1", true, std::nullopt));
    EXPECT_EQ(backend->count("rpc:answerPurchase"), 0);
    EXPECT_FALSE(store->answeredPurchase("p1"));
}

TEST_F(AppStorePurchases, TheLocalStateFollowsTheAnswer)
{
    // One reply to an allowance and the local mark expected once the call is over.
    struct Case {
        std::optional<JSON> answer; // none: the call fails
        std::optional<QString> kept;
    };
    // Within an object only "approving" keeps the mark; an empty, missing or different
    // purchaseState drops it. A reply that is no object, such as the plain string "queued", keeps
    // it as well, while a failed call drops it.
    const QList<Case> cases = {
        {JSON::object({{"purchaseState", "approving"}}), QStringLiteral("sending")},
        {JSON::object({{"purchaseState", ""}}), std::nullopt},
        {JSON::object({}), std::nullopt},
        {JSON::object({{"purchaseState", "review"}}), std::nullopt},
        {JSON("queued"), QStringLiteral("sending")},
        {std::nullopt, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own id, e1 to e6, because a mark kept by one case would stop the next
        // call for the same id from being sent.
        const QString entryId = QStringLiteral("e%1").arg(++n);
        if (c.answer)
            backend->answer("rpc:answerPurchase", *c.answer);
        else
            backend->fail("rpc:answerPurchase", GatewayError("declined", true));
        run(store->answerPurchase("a1", entryId, true, fingerprint));
        EXPECT_EQ(store->answeredPurchase(entryId), c.kept) << n;
    }
    // The failing case runs last, so its message is the one left to read here.
    EXPECT_EQ(store->problem(), QStringLiteral("The purchase didn't go to Link: declined"));
    backend->fail("rpc:answerPurchase", GatewayError("declined", true));
    // The failure took the mark off e6, so this second answer does reach the backend. The
    // different wording proves it: denials and allowances report their failures with separate
    // texts.
    run(store->answerPurchase("a1", "e6", false, std::nullopt));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't deny the purchase: declined")) << "answered again after a failure";

    // The lines bring the card's own state: the local one leaves.
    backend->answer("rpc:answerPurchase", JSON::object({{"purchaseState", "approving"}}));
    run(store->answerPurchase("a1", "p9", true, fingerprint));
    // Listening starts after the answer has put its mark on p9, so the one signal counted below
    // comes from the transcript taking that mark away.
    test::Heard cards(*store, &CardAnswers::onCardStateChanged);
    store->setTranscript("a1", {message("p9", 1000, "buy", {{"purchaseState", "approving"}})}, false);
    EXPECT_FALSE(store->answeredPurchase("p9"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0][0].toString(), "p9");
}

TEST_F(AppStorePurchases, ProductsAndResumes)
{
    // Holding the reply keeps the first press unfinished while others are made, which is the only
    // way to see its failure arrive after a later press.
    auto held = backend->hold("rpc:buyProduct");
    auto first = store->buyProduct("a1", "o1", 1);
    settle();
    EXPECT_EQ(store->pressedProduct("o1"), 1);
    run(store->buyProduct("a1", "o1", 1));
    EXPECT_EQ(backend->count("rpc:buyProduct"), 1) << "the marked product again: nothing";
    // Later calls are answered at once from here on, while the first stays open until held->fail.
    backend->answer("rpc:buyProduct", JSON::object({}));
    run(store->buyProduct("a1", "o1", 2));
    EXPECT_EQ(store->pressedProduct("o1"), 2);
    EXPECT_EQ(backend->lastArgs("rpc:buyProduct"), JSON::object({{"agentId", "a1"}, {"entryId", "o1"}, {"index", 2}}));
    // The late failure belongs to product 1, but the mark now says 2. A failure may clear only the
    // mark of its own press; clearing by entry alone would wipe the newer one. The problem is
    // still reported.
    held->fail(GatewayError("busy", true));
    settle();
    EXPECT_EQ(store->pressedProduct("o1"), 2) << "the first press's failure leaves the second mark";
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't tell your agent to buy it: busy"));
    backend->fail("rpc:buyProduct", GatewayError("busy", true));
    // With no later press in between, the failure does remove the mark. Index 0 is a real product,
    // so "no mark" has to be an empty optional and not zero.
    run(store->buyProduct("a1", "o2", 0));
    EXPECT_FALSE(store->pressedProduct("o2"));

    // Both resumes at "approving" are sent, the second after the first has failed, while
    // "approved" sends nothing. A resume carries only the ids and the resume flag, with no allow,
    // card or approval.
    backend->fail("rpc:answerPurchase", GatewayError("ignored", true));
    run(store->resumePurchase("a1", "p1", "approving"));
    run(store->resumePurchase("a1", "p1", "approving"));
    run(store->resumePurchase("a1", "p1", "approved"));
    EXPECT_EQ(backend->argsOf("rpc:answerPurchase"),
              (QList<JSON>{JSON::object({{"agentId", "a1"}, {"entryId", "p1"}, {"resume", true}}),
                           JSON::object({{"agentId", "a1"}, {"entryId", "p1"}, {"resume", true}})}));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't tell your agent to buy it: busy")) << "resumes show nothing";

    store->resetAll();
    EXPECT_FALSE(store->pickedPurchaseCard("p1"));
    // The state that was sent twice above sends nothing once the store is reset, so the count
    // stays at 2.
    run(store->resumePurchase("a1", "p1", "approving"));
    EXPECT_EQ(backend->count("rpc:answerPurchase"), 2);
}

TEST_F(AppStorePurchases, FlightStepsHandBackTheAgentsVerdict)
{
    Traveller ann;
    ann.id = "t1";
    ann.title = Traveller::Title::Ms;
    ann.gender = Traveller::Gender::F;
    // The names, email and phone carry stray white space that must be gone in the JSON below. The
    // passport number goes out as typed, and the country code is put in capitals.
    ann.givenName = " Ann\t";
    ann.familyName = "Lee ";
    ann.bornOn = "1990-01-02";
    ann.email = " ann@example.com";
    ann.phone = "+1 415 555 0100 ";
    ann.passportNumber = " X1234 ";
    ann.passportCountry = "us";
    ann.passportExpires = "2031-05-06";
    Traveller kid;
    kid.id = "t2";
    // A number of nothing but white space means no passport, so the passport object is left out
    // for this traveller. The other unset fields are sent as empty strings instead.
    kid.passportNumber = " \t ";
    // A reply that is ok and names an entry is a success, so its message does not reach the
    // result.
    backend->answer("rpc:submitFlightPassengers", JSON::object({{"ok", true}, {"entryId", "fc1"}, {"message", "dropped"}}));
    EXPECT_EQ(run(store->submitFlightPassengers("a1", "fb1", {ann, kid})),
              (FlightBookingAnswer{QStringLiteral("fc1"), std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(backend->lastArgs("rpc:submitFlightPassengers"),
              JSON::object({{"agentId", "a1"},
                            {"entryId", "fb1"},
                            {"passengers",
                             JSON::array({JSON::object({{"id", "t1"}, {"title", "ms"}, {"gender", "f"},
                                                        {"given_name", "Ann"}, {"family_name", "Lee"},
                                                        {"born_on", "1990-01-02"}, {"email", "ann@example.com"},
                                                        {"phone_number", "+1 415 555 0100"},
                                                        {"passport", JSON::object({{"number", " X1234 "},
                                                                                   {"issuing_country_code", "US"},
                                                                                   {"expires_on", "2031-05-06"}})}}),
                                          JSON::object({{"id", "t2"}, {"title", ""}, {"gender", ""}, {"given_name", ""},
                                                        {"family_name", ""}, {"born_on", ""}, {"email", ""},
                                                        {"phone_number", ""}})})}}));

    // A raw reply and the answer the caller gets, with its fields in the order entry id, message,
    // index and field.
    struct Case {
        JSON answer;
        FlightBookingAnswer result;
    };
    const QString didnt = QStringLiteral("That didn't work.");
    // Without a usable entryId a reply is a failure even when ok is true, and it gets the default
    // text unless it brings its own. The index must be a number and is rounded, so 1.6 becomes 2
    // while the string "1" is ignored. An empty field counts as none.
    const QList<Case> cases = {
        {JSON::object({{"ok", true}}), {std::nullopt, didnt, std::nullopt, std::nullopt}},
        {JSON::object({{"ok", true}, {"entryId", ""}, {"message", "Pick a seat"}}),
         {std::nullopt, QStringLiteral("Pick a seat"), std::nullopt, std::nullopt}},
        {JSON::object({{"index", 1.6}, {"field", "born_on"}}), {std::nullopt, didnt, 2, QStringLiteral("born_on")}},
        {JSON::object({{"index", "1"}, {"field", ""}}), {std::nullopt, didnt, std::nullopt, std::nullopt}},
        {JSON(), {std::nullopt, didnt, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        backend->answer("rpc:startFlightBooking", c.answer);
        EXPECT_EQ(run(store->startFlightBooking("a1", "f1", 0)), c.result) << c.answer.encodedData().toStdString();
    }
    EXPECT_EQ(backend->lastArgs("rpc:startFlightBooking"), JSON::object({{"agentId", "a1"}, {"entryId", "f1"}, {"offerIndex", 0}}));
    // No reply at all has its own message, unlike the JSON null in the table, which gets the
    // default text.
    EXPECT_EQ(FlightBookingAnswer::parse(std::nullopt).message,
              QStringLiteral("The computer didn't answer. Try again in a moment."));
    backend->fail("rpc:startFlightBooking", GatewayError("The fare is gone", true));
    EXPECT_EQ(run(store->startFlightBooking("a1", "f1", 1)).message, QStringLiteral("The fare is gone"));
    EXPECT_FALSE(store->problem()) << "booking steps never reach the banner";

    backend->fail("rpc:submitFlightPassengers", GatewayError("no", true));
    // Cancelling uses the same call as submitting passengers, told apart by the cancel flag. Its
    // failure goes to the store's problem, unlike those of the steps above, which return theirs in
    // the answer.
    run(store->cancelFlightBooking("a1", "fb1"));
    EXPECT_EQ(backend->lastArgs("rpc:submitFlightPassengers"), JSON::object({{"agentId", "a1"}, {"entryId", "fb1"}, {"cancel", true}}));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't cancel the booking: no"));

    store->resetAll();
    const int before = backend->calls.size();
    // After the reset the answer is made locally and no call of any kind goes out.
    EXPECT_EQ(run(store->submitFlightPassengers("a1", "fb1", {ann})).message, QStringLiteral("Your computer isn't connected."));
    EXPECT_EQ(backend->calls.size(), before);
}

// The demo's world, end to end through the store.
class AppStoreCardsDemo : public StoreFixture {
protected:
    // The demo is handed the fixture's own time, so advance() moves its timed steps and no test
    // has to wait for real.
    std::shared_ptr<AgentBackend> demo = makeDemoBackend({}, &time, &time);

    void SetUp() override
    {
        StoreFixture::SetUp();
        store->setAccount(Account{"Ann Lee", "ann@example.com", std::nullopt, QStringLiteral("u-42")});
        run(store->connect(demo));
        settle();
        // Entering the chat comes after the connection has settled, and the second settle lets its
        // lines arrive before a test looks for them.
        run(store->enterChat("cards"));
        settle();
    }

    void TearDown() override
    {
        // The store goes first because it is connected to the demo, and the demo goes before the
        // base fixture is torn down because it holds pointers to the fixture's time.
        store.reset();
        demo.reset();
        StoreFixture::TearDown();
    }

    // Returns a copy of the entry as it is now, or nothing when the chat has no such line. Call it
    // again after each step, since an earlier copy doesn't follow later changes.
    std::optional<Entry> line(const QString& id) const
    {
        for (const Entry& entry : store->transcript("cards"))
            if (entry.id == id)
                return entry;
        return std::nullopt;
    }
};

TEST_F(AppStoreCardsDemo, AnAllowedFlightPurchaseReachesOrdered)
{
    ASSERT_TRUE(store->hasTranscript("cards"));
    Traveller ann;
    ann.givenName = "Ann";
    ann.familyName = "Lee";
    // Each step hands back the id of the card the next one works on: offer 0 of x12e gives the
    // form, the form gives the checkout, and the checkout is what gets bought. The assertions
    // guard the dereferences.
    const FlightBookingAnswer form = run(store->startFlightBooking("cards", "x12e", 0));
    ASSERT_TRUE(form.entryId);
    const FlightBookingAnswer checkout = run(store->submitFlightPassengers("cards", *form.entryId, {ann}));
    ASSERT_TRUE(checkout.entryId) << checkout.message.value_or(QString()).toStdString();
    settle();
    ASSERT_TRUE(line(*checkout.entryId));

    run(store->answerPurchase("cards", *checkout.entryId, true, fingerprint));
    settle();
    // This reads the state on the demo's own line, not the store's local mark, which must be gone
    // by the end of the test.
    EXPECT_EQ(line(*checkout.entryId)->raw.value(u"purchaseState"), JSON("sending"));
    for (int second = 0; second < 11; ++second)
        advance(1s);
    EXPECT_EQ(line(*checkout.entryId)->raw.value(u"purchaseState"), JSON("ordered"));
    EXPECT_EQ(line(*checkout.entryId)->raw.value(u"purchaseOrder"), JSON("RZPNX8"));
    EXPECT_FALSE(store->answeredPurchase(*checkout.entryId));
    EXPECT_FALSE(store->problem());
}

TEST_F(AppStoreCardsDemo, CardAnswersChangeTheirCards)
{
    test::Heard cards(*store, &CardAnswers::onCardStateChanged);
    // "always" does two things: it marks the card as answered and adds the given text at the end
    // of the host's allowInstructions.
    run(store->resolveAutoReviewApproval("cards", "x9", "req-1", "always", QStringLiteral("Run npm test")));
    settle();
    EXPECT_EQ(store->answeredApproval("x9"), QStringLiteral("always"));
    const JSON settings = *run(store->readHostSettings());
    EXPECT_EQ(settings.value(u"autoReviewInstructions")->value(u"allowInstructions")->arrayPtr()->last(),
              JSON("Run npm test"));
    // Gathered before the steps below touch x10 and x12o, so only the approval's signals are in
    // the list.
    QStringList repainted;
    for (const auto& signal : cards)
        repainted.append(signal[0].toString());
    EXPECT_EQ(repainted, QStringList{"x9"}) << "answering one card repaints that card alone";

    run(store->submitSecret("cards", "x10", "sk_live_not_a_real_key"));
    settle();
    EXPECT_EQ(line("x10")->raw.value(u"secretProvided"), JSON(true));
    // The line may say that a secret was given but must not contain its text anywhere, so the
    // whole encoded entry is searched.
    EXPECT_FALSE(line("x10")->raw.encodedData().contains("sk_live_not_a_real_key"));

    // The press shows until the card's own entry names the product.
    auto buying = store->buyProduct("cards", "x12o", 1);
    // Checked before the call is run to its end: the mark is set as soon as the press starts, not
    // when the reply comes.
    EXPECT_EQ(store->pressedProduct("x12o"), 1);
    run(std::move(buying));
    settle();
    EXPECT_EQ(line("x12o")->raw.value(u"productsBuying"), JSON(1));
    EXPECT_FALSE(store->pressedProduct("x12o"));
    // After nine seconds on the test clock productsBuying has left the entry and its index has
    // moved into the productsBought list.
    for (int second = 0; second < 9; ++second)
        advance(1s);
    EXPECT_FALSE(line("x12o")->raw.value(u"productsBuying"));
    EXPECT_EQ(line("x12o")->raw.value(u"productsBought"), JSON::array({1}));
}

} // namespace
