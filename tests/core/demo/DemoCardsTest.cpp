/*
 * Answers the gallery's cards through named calls with JSON arguments, then reads back the raw
 * JSON of the entry to see what the answer wrote. The events sent meanwhile are checked too: how
 * many came, for which entries and in what order. events() hands over what arrived since it was
 * last called, so a test also calls it just to drop earlier news. Steps that take time wait until
 * settle() runs them, which lets a test look at a card before and after.
 */
#include "DemoFixture.h"

namespace DemoCardsTests {

using namespace pelmar;
using namespace pelmar::test;

// Answers to the gallery's cards, at pace 0: the card's entry changes at
// once and, where a flow has timed steps, again once they have run.

namespace {

class DemoCards : public DemoFixture {
protected:
    void SetUp() override { make(0, true); }

    // Puts both ids in after the caller's arguments, so a test passes only the fields of the
    // answer itself. Calls that name no entry, or name the agent under "id", go through rpc()
    // directly.
    JSON answer(const QString& method, const QString& entryId, JSON args = JSON(JSON::Object()))
    {
        return rpc(method, args.setting("agentId", "cards").setting("entryId", entryId));
    }
    // The entry must exist, as the result of the lookup is dereferenced. The JSON is returned by
    // value: call again after a change to see it.
    JSON raw(const QString& entryId) { return entry("cards", entryId)->raw; }
};

TEST_F(DemoCards, SimpleMarksLandOnTheirEntry)
{
    // The expected value is JSON because some marks are true and others a word. Entry x2 stands in
    // two rows, but under different keys, so neither row can pass on what the other wrote.
    const struct {
        const char* method;
        const char* entry;
        const char* key;
        JSON value;
    } cases[] = {
        {"dismissWidget", "x2", "widgetDismissed", true},
        {"discardDraft", "x6", "widgetDismissed", true},
        {"submitSecret", "x10", "secretProvided", true},
        {"dismissUserForm", "x2", "formState", "dismissed"},
        {"dismissOnePasswordConnect", "x8", "connectState", "dismissed"},
        {"connectOnePassword", "x8b", "connectState", "connected"},
    };
    for (const auto& c : cases) {
        answer(c.method, c.entry);
        EXPECT_EQ(raw(c.entry).value(QString::fromLatin1(c.key)), c.value) << c.method;
        // Taking the events in each round empties the stream, so the count of one belongs to this
        // row alone.
        const QList<Entry> changed = upserts(events());
        ASSERT_EQ(changed.size(), 1) << c.method;
        EXPECT_EQ(changed[0].id, c.entry);
    }
}

TEST_F(DemoCards, PasswordManagerConnectAlwaysAnswersTheVault)
{
    const JSON vault = JSON::object({{"ok", true}, {"vaultName", "Shared with Pelmar"}});
    EXPECT_EQ(rpc("connectOnePassword", JSON::object({{"agentId", "cards"}})), vault);
    EXPECT_EQ(rpc("connectOnePassword", JSON::object({{"agentId", "cards"}, {"entryId", ""}})), vault);
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(DemoCards, ReactionsToggleTheUsersOwn)
{
    answer("reactToMessage", "x1", JSON::object({{"emoji", "🎉"}}));
    EXPECT_EQ(raw("x1").value(u"reactions"), JSON::array({JSON::object({{"emoji", "🎉"}, {"by", "user"}})}));
    // The same call again takes the reaction away and leaves an empty array, not a missing key.
    answer("reactToMessage", "x1", JSON::object({{"emoji", "🎉"}}));
    EXPECT_EQ(raw("x1").value(u"reactions"), JSON::array({}));

    // Someone else's reaction stays; an empty emoji is added every time.
    demo->changeEntry("cards", "x1", [](const JSON& raw) {
        return raw.setting("reactions", JSON::array({JSON::object({{"emoji", "🎉"}, {"by", "pelmar"}})}));
    });
    answer("reactToMessage", "x1", JSON::object({{"emoji", "🎉"}}));
    answer("reactToMessage", "x1");
    answer("reactToMessage", "x1");
    // Four are left: pelmar's own, the user's beside it and two with no emoji. If the empty emoji
    // toggled like the others, the second would remove the first and two would be left.
    EXPECT_EQ(raw("x1").value(u"reactions")->arrayValue()->size(), 4);
}

TEST_F(DemoCards, ApprovalStatusIsWrittenIntoTheMessage)
{
    answer("resolveAutoReviewApproval", "x9", JSON::object({{"resolution", "denied"}}));
    EXPECT_EQ(raw("x9").value(u"message")->value(u"approval")->value(u"status"), JSON("denied"));
    EXPECT_EQ(raw("x9").value(u"message")->value(u"approval")->value(u"requestId"), JSON("r1"));
    // The match is on the exact word: "Denied" with a capital is no denial and approves, as
    // "always" does below.
    answer("resolveAutoReviewApproval", "x9", JSON::object({{"resolution", "Denied"}}));
    EXPECT_EQ(raw("x9").value(u"message")->value(u"approval")->value(u"status"), JSON("approved"));

    // An entry without a message gets one.
    answer("resolveAutoReviewApproval", "x0u", JSON::object({{"resolution", "always"}}));
    EXPECT_EQ(raw("x0u").value(u"message"), JSON::object({{"approval", JSON::object({{"status", "approved"}})}}));
}

TEST_F(DemoCards, FilledFormsKeepOnlyWhichFieldsWereFilled)
{
    answer("submitUserForm", "x2",
           JSON::object({{"values", JSON::object({{"name", "Sam Secret"}, {"email", "sam@secret.example"}})}}));
    const JSON changed = raw("x2");
    EXPECT_EQ(changed.value(u"formState"), JSON("filled"));
    EXPECT_EQ(changed.value(u"formOutcomes"), JSON::object({{"name", "filled"}, {"email", "filled"}}));
    // The whole encoded entry is searched, not just the form's keys, so a typed value kept
    // anywhere in it fails the test.
    const QByteArray text = changed.encodedData();
    EXPECT_FALSE(text.contains("Sam Secret"));
    EXPECT_FALSE(text.contains("sam@secret.example"));
}

TEST_F(DemoCards, CredentialRequestsAreFilledOrDeclined)
{
    answer("answerCredentialRequest", "x10", JSON::object({{"allow", true}}));
    EXPECT_EQ(raw("x10").value(u"credentialState"), JSON("filled"));
    EXPECT_EQ(raw("x10").value(u"credentialOutcomes"), JSON::object({{"username", "filled"}, {"password", "filled"}}));
    // allow has to be the JSON value true. The string "true" is not, so it declines.
    answer("answerCredentialRequest", "x2", JSON::object({{"allow", "true"}}));
    EXPECT_EQ(raw("x2").value(u"credentialState"), JSON("declined"));
}

TEST_F(DemoCards, FlightBookingReusesTheOpenFormUntilItIsSaved)
{
    // The gallery's form is open: it is the one answered.
    EXPECT_EQ(rpc("startFlightBooking", JSON::object({{"agentId", "cards"}})),
              JSON::object({{"ok", true}, {"entryId", "x12f"}}));

    const JSON first = rpc("startFlightBooking", JSON::object({{"agentId", "bookkeeper"}}));
    // The agent may be named under "agentId" or "id". The first call makes a form, the second
    // finds it still open and returns it, hence the single upsert below.
    const JSON second = rpc("startFlightBooking", JSON::object({{"id", "bookkeeper"}}));
    EXPECT_EQ(first, second);
    const QString form = *first.value(u"entryId")->stringValue();
    // The id is "fb" and the demo's time in milliseconds, and virtual time has not moved since the
    // start.
    EXPECT_EQ(form, QStringLiteral("fb%1").arg(qint64(start)));
    EXPECT_EQ(upserts(events()).size(), 1);

    // The two names are joined with one space and trimmed at the outer ends only: " Ann " and
    // "Lee\t" give "Ann  Lee" with two spaces inside. A part that is no string counts as empty, so
    // "Bo" and 4 give "Bo".
    const JSON passengers = JSON::array({JSON::object({{"given_name", " Ann "}, {"family_name", "Lee\t"}}),
                                         JSON::object({{"given_name", "Bo"}, {"family_name", 4}})});
    const JSON checkout = rpc("submitFlightPassengers", JSON::object({{"agentId", "bookkeeper"},
                                                                      {"entryId", form},
                                                                      {"passengers", passengers}}));
    const QString checkoutId = *checkout.value(u"entryId")->stringValue();
    EXPECT_TRUE(checkoutId.startsWith("fc"));
    const QList<Entry> changed = upserts(events());
    ASSERT_EQ(changed.size(), 2);
    // The checkout is sent before the form that refers to it, so a reader of the stream has it
    // when the reference arrives.
    EXPECT_EQ(changed[0].id, checkoutId);
    EXPECT_EQ(changed[1].id, form);

    const JSON saved = entry("bookkeeper", form)->raw;
    EXPECT_EQ(saved.value(u"passengersState"), JSON("saved"));
    EXPECT_EQ(saved.value(u"passengersNames"), JSON::array({"Ann  Lee", "Bo"}));
    EXPECT_EQ(saved.value(u"passengersCheckoutId"), JSON(checkoutId));
    EXPECT_EQ(saved.value(u"message")->value(u"prefill"), JSON::array({}));
    const JSON flight = *entry("bookkeeper", checkoutId)->raw.value(u"message")->value(u"purchase")->value(u"flight");
    EXPECT_EQ(flight.value(u"travellers"), JSON::array({"Ann  Lee", "Bo"}));
    EXPECT_EQ(flight.value(u"formEntryId"), JSON(form));

    // The saved form is no longer open; the next one made in the same
    // millisecond still gets an id of its own.
    const QString next = *rpc("startFlightBooking", JSON::object({{"agentId", "bookkeeper"}}))
                              .value(u"entryId")
                              ->stringValue();
    EXPECT_NE(next, form);
    rpc("submitFlightPassengers", JSON::object({{"agentId", "bookkeeper"}, {"entryId", next}, {"cancel", true}}));
    EXPECT_EQ(entry("bookkeeper", next)->raw.value(u"passengersState"), JSON("canceled"));
}

TEST_F(DemoCards, CardPaymentChoosesTheSavedCard)
{
    answer("answerPurchase", "x12p", JSON::object({{"allow", true}, {"paymentMethodId", "pm_1DemoMastercard1005"}}));
    // Read before settle(), so this is the state written at once; the move to "ordered" comes with
    // the timed steps.
    JSON sending = raw("x12p");
    EXPECT_EQ(sending.value(u"purchaseState"), JSON("sending"));
    EXPECT_EQ(sending.value(u"purchasePaymentMethodId"), JSON("pm_1DemoMastercard1005"));
    EXPECT_EQ(sending.value(u"purchaseCard"),
              JSON::object({{"brand", "Mastercard"}, {"last4", "1005"}, {"name", "Mastercard Debit"}}));
    settle();
    EXPECT_EQ(raw("x12p").value(u"purchaseState"), JSON("ordered"));
    EXPECT_EQ(raw("x12p").value(u"purchaseOrder"), JSON("1043"));
    EXPECT_EQ(raw("x12p").value(u"purchaseNote"), JSON("Arrives Thu, Oct 18"));

    // Without a method id only a card without an id matches: the gallery's
    // cards all have one, so none is chosen.
    answer("answerPurchase", "x12q", JSON::object({{"allow", true}}));
    EXPECT_FALSE(raw("x12q").value(u"purchaseCard"));
    settle();
}

TEST_F(DemoCards, PurchaseBranches)
{
    // The same card as in the payment test, answered with an approval in place of a payment
    // method, gets order 1044 instead of 1043. An empty approval object is enough.
    answer("answerPurchase", "x12p", JSON::object({{"allow", true}, {"approval", JSON::object({})}}));
    settle();
    EXPECT_EQ(raw("x12p").value(u"purchaseOrder"), JSON("1044"));

    // Denied at once, nothing scheduled.
    answer("answerPurchase", "x12q", JSON::object({{"allow", "yes"}}));
    EXPECT_EQ(raw("x12q").value(u"purchaseState"), JSON("denied"));
    EXPECT_EQ(time.sleeperCount(), 0);

    // Resuming changes nothing.
    events();
    // resume takes precedence over allow, which would otherwise start a payment.
    answer("answerPurchase", "x12g", JSON::object({{"resume", true}, {"allow", true}}));
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(time.sleeperCount(), 0);
}

TEST_F(DemoCards, ProductIndexMustBeANumber)
{
    answer("buyProduct", "x12o", JSON::object({{"index", "2"}}));
    EXPECT_TRUE(events().isEmpty());
    // The second purchase starts before the first has finished. Both indexes end up in the list in
    // the order asked, 1 then 0, and the key for running purchases is gone once both are through.
    answer("buyProduct", "x12o", JSON::object({{"index", 1}}));
    answer("buyProduct", "x12o", JSON::object({{"index", 0}}));
    settle();
    EXPECT_EQ(raw("x12o").value(u"productsBought"), JSON::array({1, 0}));
    EXPECT_FALSE(raw("x12o").value(u"productsBuying"));
}

TEST_F(DemoCards, HandBackResolvesTheOpenHandOffs)
{
    const JSON open = rpc("ensureZezidudBox", JSON::object({{"agentId", "cards"}}));
    EXPECT_EQ(open, JSON::object({{"agentId", "cards"},
                                  {"state", "absent"},
                                  {"vncUrl", nullptr},
                                  {"handoff", JSON::object({{"requestId", "box-1"},
                                                            {"instruction", "Sign in to the bank's site on the "
                                                                            "computer, then press I'm done."}})}}));
    EXPECT_EQ(rpc("getZezidudBoxStatus", JSON::object({{"id", "cards"}})), open);

    // A second open hand-off, to show that one call resolves both; events() then drops the news of
    // the append.
    demo->appendEntry("cards", JSON::object({{"kind", "send-message"}, {"id", "h2"}, {"boxRequestId", "box-2"}}));
    events();
    // The store hands back with the agent under "id".
    rpc("handBackZezidudBox", JSON::object({{"id", "cards"}, {"trigger", "dismissed"}}));
    const QList<BackendEvent> news = events();
    // Two changed cards and then one status of the computer. The status comes last and already has
    // no hand-off in it.
    ASSERT_EQ(news.size(), 3);
    EXPECT_EQ(upserts(news).size(), 2);
    EXPECT_EQ(raw("x11").value(u"boxResolution"), JSON("dismissed"));
    const JSON status = news[2].as<BackendEvent::Computer>()->payload;
    EXPECT_FALSE(status.value(u"handoff"));
    EXPECT_EQ(rpc("ensureZezidudBox", JSON::object({{"agentId", "cards"}})), status);

    // Nothing open: only the computer's status.
    rpc("handBackZezidudBox", JSON::object({{"agentId", "cards"}}));
    const QList<BackendEvent> again = events();
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].is<BackendEvent::Computer>());
}

TEST_F(DemoCards, ChangesToMissingCardsChangeNothing)
{
    // One set of arguments serves all five calls: allow and index are filled in so that the
    // purchase calls are not turned away for a missing answer before they look for the entry.
    for (const char* method : {"dismissWidget", "sendDraft", "submitUserForm", "answerPurchase", "buyProduct"})
        EXPECT_EQ(answer(method, "nothing", JSON::object({{"allow", true}, {"index", 1}})), JSON(JSON::Object()));
    settle();
    EXPECT_TRUE(events().isEmpty());
}

} // namespace

} // namespace DemoCardsTests
