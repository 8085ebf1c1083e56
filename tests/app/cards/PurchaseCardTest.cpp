/*
 * Takes purchase cards through the choice of a payment card, the owner check, the answer to the
 * backend and the states that follow, by clicking real widgets and reading their words, colours
 * and visibility. The owner check is scripted and https links are caught in a list, so a test
 * decides each outcome and sees which pages were opened. The fixture posts JSON as an entry and
 * parses it into a row, which a test gives to a view. Events are drained after a click because the
 * check and the call run as asynchronous work.
 */
#include "app/cards/private/PaymentMarks.h"
#include "app/cards/ProcessCardParts.h"
#include "app/cards/PurchaseCardView.h"
#include "app/flights/DesktopFlightCheckoutBlock.h"
#include "app/kit/CardParts.h"
#include "app/kit/StatusPill.h"
#include "app/state/WindowState.h"
#include "core/requests/OwnerAuthenticator.h"
#include "core/store/CardAnswers.h"
#include "core/store/ServiceLink.h"
#include "core/wire/JSONRead.h"

#include "app/cards/CardTestData.h"

#include <QDesktopServices>
#include <QTest>

#include <deque>
#include <stdexcept>

namespace PurchaseCardTests {

using namespace pelmar;
using Kind = OwnerAuthenticator::Outcome::Kind;

// A QObject because QDesktopServices hands links to a slot. As the class is declared in a .cpp,
// the .moc include at the end of the file is needed for it to link.
class OpenedPages final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Found by its name as a string in SetUp, so renaming it would still compile but links would
    // no longer arrive. Repeated addresses are kept, which lets a test count openings.
    void open(const QUrl& url) { urls.append(url); }
};

// An owner check that answers from a script; none left fails.
class ScriptedOwner : public OwnerAuthenticator {
public:
    // Used from the front, one for each check. A test pushes its outcome before the click that
    // uses it.
    std::deque<Outcome> outcomes;
    bool available = true;
    // Filled on every evaluation, even when the script is empty, so an empty list proves that the
    // owner was never asked.
    QStringList reasons;

    // Any policy but Owner is refused even while available is true, so code asking for another one
    // would find no check to use.
    bool canEvaluate(Policy policy) override { return available && policy == Policy::Owner; }
    QCoro::Task<Outcome> evaluate(Policy, QString reason, QString) override
    {
        reasons.append(reason);
        // Copied out before pop_front(), which destroys the front element. There is no co_await in
        // the body, so the result is there without any waiting.
        Outcome outcome = outcomes.empty() ? Outcome::of(Kind::Failed) : outcomes.front();
        if (!outcomes.empty())
            outcomes.pop_front();
        co_return outcome;
    }
};

TEST(PaymentMarks, BrandsAreComparedWholeAndLowerCased)
{
    using Content = DesktopPaymentMark::Content;
    const QColor white(Qt::white);
    // Case is ignored but nothing is trimmed or translated: "VISA" matches, while "visa " with its
    // space and "American Express" fall to Generic, as do an absent and an empty brand. Only the
    // two spellings of amex expect a ground other than white.
    const struct {
        std::optional<QString> brand;
        Content content;
        bool blue;
    } cases[] = {
        {"VISA", Content::Visa, false},          {"Visa", Content::Visa, false},
        {"visa ", Content::Generic, false},      {"mastercard", Content::Mastercard, false},
        {"amex", Content::Amex, true},           {"AMEX", Content::Amex, true},
        {"American Express", Content::Generic, false}, {"discover", Content::Discover, false},
        {std::nullopt, Content::Generic, false}, {"", Content::Generic, false},
    };
    const Look look = Look::make(false);
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopPaymentMark::content(c.brand), c.content) << c.brand.value_or("none").toStdString();
        EXPECT_EQ(DesktopPaymentMark::ground(c.brand) != white, c.blue);
        DesktopPaymentMark mark;
        mark.set(c.brand, Qt::black, look);
        EXPECT_EQ(mark.sizeHint(), QSize(40, 27));
    }
    // A ground that is not white is the Amex blue, painted.
    DesktopPaymentMark amex;
    // Transparent ink keeps lettering out of the grab, so the pixel read near the left edge,
    // halfway down the 27 high mark, is the ground itself.
    amex.set(QString("amex"), Qt::transparent, look);
    amex.resize(amex.sizeHint());
    EXPECT_EQ(amex.grab().toImage().pixelColor(3, 13).rgb(), QColor(0, 112, 204).rgb());
}

struct PurchaseCardFixture : test::CardFixture {
    // Shared with the context, so the test can go on changing the script and reading the reasons
    // after handing it over.
    std::shared_ptr<ScriptedOwner> owner = std::make_shared<ScriptedOwner>();
    OpenedPages opened;

    void SetUp() override
    {
        test::CardFixture::SetUp();
        app.context->setOwnerAuthenticator(owner);
        // Set for the whole process and for the https scheme alone; links of other schemes are not
        // caught here. It has to be removed in TearDown, as the list it fills goes away with the
        // fixture.
        QDesktopServices::setUrlHandler("https", &opened, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("https");
        test::CardFixture::TearDown();
    }

    // Without a name the key is left out altogether, and not set to null.
    static JSON choice(const char* id, const char* brand, const char* last4, std::optional<QString> name = {})
    {
        JSON::Object object{{"id", id}, {"brand", brand}, {"last4", last4}};
        if (name)
            object.insert("name", *name);
        return JSON(object);
    }
    // A purchase row of `purchase` fields with `entry` fields on the entry.
    ChatRow::Purchase row(const QString& id, JSON purchase, JSON entry = JSON::object({}))
    {
        // Defaults that a test's own fields replace key by key, so a nested object is swapped
        // whole and not merged. The owner's prompt of "$42.00 at acme.example" comes from here.
        JSON base = JSON::object({{"domain", "acme.example"}, {"total", "$42.00"}, {"merchant", "Acme"}});
        if (const JSON::Object* fields = purchase.objectPtr())
            for (const QString& key : fields->keys())
                base = base.setting(key, *fields->find(key));
        // Posted first and then parsed from the entry's raw message, so a test's fields take the
        // route of a received message. The `entry` fields, such as purchaseState, lie beside the
        // message and not inside the purchase.
        const Entry posted = lines.post(id, JSON::object({{"type", "purchase"}, {"purchase", base}}), entry);
        const std::optional<PurchaseCard> card = PurchaseCard::fromJSON(*JSONRead::object(posted.raw, u"message"), posted);
        EXPECT_TRUE(card);
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value. A failed parse is therefore reported above and an empty card is passed on.
        return ChatRow::Purchase{id, card.value_or(PurchaseCard())};
    }
    // Only the last one has a name. There is no "card" field, so a row made from this starts with
    // no card chosen.
    JSON threeCards() const
    {
        return JSON::object({{"cards", JSON::array({choice("pm_1", "visa", "4242"), choice("pm_2", "mastercard", "5555"),
                                                     choice("pm_3", "amex", "0005", QString("Work card"))})}});
    }
};

TEST_F(PurchaseCardFixture, ThreeCardsWithoutBrandHoldAllowUntilOneIsPicked)
{
    ChatRow::Purchase purchase = row("p1", threeCards());
    auto view = make<PurchaseCardView>("p1", purchase);
    PaymentRow* payment = view->paymentRow();
    EXPECT_EQ(payment->mark()->shownContent(), DesktopPaymentMark::Content::Generic);
    EXPECT_EQ(payment->cardLine()->text(), "Choose the card that pays");
    EXPECT_EQ(payment->cardLine()->colour(), look().toggleTint());
    EXPECT_TRUE(payment->showsChevron());
    EXPECT_EQ(view->allowButton()->dimmed(), 0.45);
    EXPECT_FALSE(view->allowButton()->isEnabled());
    // The click tests the disabled button, the direct allow() what lies behind it. With no card
    // picked neither may reach the owner check, let alone the backend, which the empty reasons and
    // the zero count show.
    QTest::mouseClick(view->allowButton(), Qt::LeftButton);
    view->allow();
    test::drainEvents();
    EXPECT_TRUE(owner->reasons.isEmpty());
    EXPECT_EQ(backend->count("rpc:answerPurchase"), 0);

    // The blank middle of the row opens the chooser.
    QTest::mouseClick(payment, Qt::LeftButton, {}, QPoint(payment->width() / 2, payment->height() / 2));
    // The popup does not exist until the row is first clicked; after a choice it is hidden but
    // still there, so later checks ask isVisible().
    ASSERT_TRUE(view->chooserPopup());
    EXPECT_TRUE(view->chooserPopup()->isVisible());
    DesktopCardChooser* chooser = view->chooser();
    ASSERT_EQ(chooser->rows().size(), 3);
    for (CardChoiceRow* choiceRow : chooser->rows())
        EXPECT_FALSE(choiceRow->isSelected());
    // Rows follow the order of the cards in the JSON, so the second one is pm_2.
    QTest::mouseClick(chooser->rows()[1], Qt::LeftButton);
    test::drainEvents();
    EXPECT_FALSE(view->chooserPopup()->isVisible());
    // The pick is kept in app.cards() under the row's id, not just in the view, and it is this id
    // that is sent as paymentMethodId below.
    EXPECT_EQ(app.cards().pickedPurchaseCard("p1"), "pm_2");
    EXPECT_EQ(payment->cardLine()->text(), QString::fromUtf8("mastercard \u2022\u2022\u2022\u2022 5555"));
    EXPECT_EQ(payment->mark()->shownContent(), DesktopPaymentMark::Content::Mastercard);
    EXPECT_TRUE(view->allowButton()->isEnabled());
    EXPECT_EQ(view->allowButton()->dimmed(), 1.0);

    // Must be queued before the click. An empty script answers Failed, and then nothing would be
    // sent.
    owner->outcomes.push_back(OwnerAuthenticator::Outcome::passed(OwnerAuthenticator::PassedWith::Password));
    QTest::mouseClick(view->allowButton(), Qt::LeftButton);
    test::drainEvents();
    // The reason is made of the total and the domain; the merchant's name "Acme" is not used.
    EXPECT_EQ(owner->reasons, QStringList{"Approve $42.00 at acme.example"});
    ASSERT_EQ(backend->count("rpc:answerPurchase"), 1);
    const JSON args = backend->lastArgs("rpc:answerPurchase");
    EXPECT_EQ(args.value(u"paymentMethodId")->stringValue(), "pm_2");
    EXPECT_EQ(*args.value(u"allow")->boolValue(), true);
    // Deny and Allow go as soon as the answer is recorded.
    EXPECT_FALSE(view->answerBlock()->isVisibleTo(view.get()));
    EXPECT_EQ(view->statusWords()->text(), "In progress");
}

TEST_F(PurchaseCardFixture, ChooserRowsShowNameOrBrandAndWashTheLastRowEntered)
{
    DesktopCardChooser chooser;
    QList<PurchaseCard::Choice> picked;
    // The selected id "zz" matches neither choice, so no row may show the check. The first choice
    // has no name and falls back to its brand; the second has no last digits, so its number line
    // is the brand alone, without bullets.
    chooser.set({{"a", "visa", "4242", std::nullopt, false}, {"b", "amex", "", QString("Work"), false}}, QString("zz"),
                look(), "A long footer that explains where the cards come from and how to add more of them.",
                [&](const PurchaseCard::Choice& choice) { picked.append(choice); });
    ASSERT_EQ(chooser.rows().size(), 2);
    CardChoiceRow* a = chooser.rows()[0];
    CardChoiceRow* b = chooser.rows()[1];
    EXPECT_EQ(a->nameLine(), "visa");
    EXPECT_EQ(a->numberLine(), QString::fromUtf8("visa \u2022\u2022\u2022\u2022 4242"));
    EXPECT_EQ(b->nameLine(), "Work");
    EXPECT_EQ(b->numberLine(), "amex");
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    // B's enter comes before A's leave: B keeps the wash.
    Q_EMIT a->entered();
    // A leave clears the wash only if its row still holds it. Here hovered() is the choice's id
    // and not a position.
    Q_EMIT b->entered();
    Q_EMIT a->left();
    EXPECT_FALSE(a->isWashed());
    EXPECT_TRUE(b->isWashed());
    EXPECT_EQ(chooser.hovered(), "b");
    chooser.show();
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first().id, "b");
    // The chooser never moves the selection itself; a new one moves the check.
    EXPECT_FALSE(b->isSelected());
    // The width is fixed, so the long footer has to wrap and cannot stretch the chooser.
    EXPECT_EQ(chooser.width(), look().px(300));
}

TEST_F(PurchaseCardFixture, OneCardHasNoChooser)
{
    // Here "card" names the card that pays, unlike in threeCards(), so Allow works at once without
    // a pick.
    auto view = make<PurchaseCardView>(
        "p1", row("p1", JSON::object({{"cards", JSON::array({choice("pm_1", "visa", "4242")})},
                                       {"card", JSON::object({{"brand", "visa"}, {"last4", "4242"}})}})));
    EXPECT_FALSE(view->paymentRow()->showsChevron());
    EXPECT_FALSE(view->paymentRow()->isEnabled());
    QTest::mouseClick(view->paymentRow(), Qt::LeftButton);
    // Null, not just hidden: with a single card the click on the disabled row never creates a
    // popup.
    EXPECT_FALSE(view->chooserPopup());
    EXPECT_EQ(view->paymentRow()->mark()->shownContent(), DesktopPaymentMark::Content::Visa);
    EXPECT_TRUE(view->allowButton()->isEnabled());
}

TEST_F(PurchaseCardFixture, AnOwnerCheckThatDoesNotPassSendsNothing)
{
    auto view = make<PurchaseCardView>("p1", row("p1", JSON::object({})));
    // The last case queues no outcome, as the owner check reports itself unavailable. One view
    // serves all three, so each check that does not pass must leave the row unanswered and Allow
    // enabled, or the next click would prove nothing.
    const struct {
        const char* name;
        std::optional<Kind> outcome;
        bool available;
    } cases[] = {{"cancelled", Kind::Cancelled, true}, {"failed", Kind::Failed, true}, {"unavailable", {}, false}};
    for (const auto& c : cases) {
        owner->available = c.available;
        if (c.outcome)
            owner->outcomes.push_back(OwnerAuthenticator::Outcome::of(*c.outcome));
        QTest::mouseClick(view->allowButton(), Qt::LeftButton);
        test::drainEvents();
        EXPECT_EQ(backend->count("rpc:answerPurchase"), 0) << c.name;
        EXPECT_TRUE(view->answerBlock()->isVisibleTo(view.get())) << c.name;
        EXPECT_TRUE(view->allowButton()->isEnabled()) << c.name;
        EXPECT_FALSE(app.cards().answeredPurchase("p1")) << c.name;
    }
}

TEST_F(PurchaseCardFixture, AFailedAnswerBringsTheButtonsBackWithTheBanner)
{
    auto view = make<PurchaseCardView>("p1", row("p1", JSON::object({})));
    // With the call held, the buttons vanish because the answer is recorded on this side first.
    // When the call fails, that record has to be taken back, or the buttons would not return.
    auto held = backend->hold("rpc:answerPurchase");
    owner->outcomes.push_back(OwnerAuthenticator::Outcome::passed(OwnerAuthenticator::PassedWith::Password));
    QTest::mouseClick(view->allowButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_FALSE(view->answerBlock()->isVisibleTo(view.get()));
    held->fail(std::runtime_error("card declined"));
    test::drainEvents();
    EXPECT_TRUE(view->answerBlock()->isVisibleTo(view.get()));
    ASSERT_TRUE(app.service().problem());
    // Only the start is compared, since the rest of the banner depends on the error.
    EXPECT_TRUE(app.service().problem()->startsWith("The purchase didn't go to Link: "))
        << app.service().problem()->toStdString();
    // Deny records its answer at once too, and its failure has its own words.
    auto denied = backend->hold("rpc:answerPurchase");
    // The scripted owner has no outcome left and would answer Failed. That "Denied" appears all
    // the same shows that denying does not depend on passing an owner check.
    QTest::mouseClick(view->denyButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(view->statusWords()->text(), "Denied");
    EXPECT_EQ(view->statusKind(), PurchaseCard::StatusKind::Neutral);
    denied->fail(std::runtime_error("offline"));
    test::drainEvents();
    EXPECT_TRUE(app.service().problem()->startsWith("Couldn't deny the purchase: "));
    EXPECT_TRUE(view->answerBlock()->isVisibleTo(view.get()));
}

TEST_F(PurchaseCardFixture, AShopCheckoutOpensTheShopsPageElseTheComputer)
{
    // The preview is a file path while the page to open is in "url". Clicking the picture and
    // clicking its button must both open that page, which is why the same address is expected
    // twice.
    auto shop = make<PurchaseCardView>(
        "p1", row("p1", JSON::object({{"wallet", "shop"},
                                       {"shopCheckout", JSON::object({{"handle", "acme"}})},
                                       {"url", "https://acme.example/checkout"},
                                       {"preview", "file:///home/agent/shot.png"}})));
    ASSERT_TRUE(shop->preview()->isVisibleTo(shop.get()));
    QTest::mouseClick(shop->preview(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(shop->preview()->reviewOrder(), Qt::LeftButton);
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl("https://acme.example/checkout"), QUrl("https://acme.example/checkout")}));
    EXPECT_FALSE(app.context->window().computer());
    test::drainEvents();
    // Checked after a drain, so a call to bring up the computer that was merely queued would have
    // been counted by now.
    EXPECT_EQ(backend->count("rpc:ensureZezidudBox"), 0);

    // Link with items: "Review order" at the end of the items opens the computer.
    auto link = make<PurchaseCardView>(
        "p2", row("p2", JSON::object({{"url", "https://acme.example/checkout"},
                                       {"items", JSON::array({JSON::object({{"name", "Socks"}, {"quantity", 2}})})}})));
    // This purchase has an address but no preview, so the way to review the order sits at the end
    // of the items instead.
    EXPECT_FALSE(link->preview()->isVisibleTo(link.get()));
    ASSERT_TRUE(link->itemsRow()->isVisibleTo(link.get()));
    EXPECT_EQ(link->itemsLine()->text(), QString::fromUtf8("Socks \u00d72"));
    QTest::mouseClick(link->itemsReviewOrder(), Qt::LeftButton);
    test::drainEvents();
    ASSERT_TRUE(app.context->window().computer());
    EXPECT_EQ(app.context->window().computer()->agentId, lines.agentId);
    EXPECT_FALSE(app.context->window().computer()->helper);
    // Still the two openings from the shop: the address of this purchase was not opened in the
    // browser, although it has one.
    EXPECT_EQ(opened.urls.size(), 2);
}

TEST_F(PurchaseCardFixture, WalletButtonsWhileApprovingAndTheBankCheckOfAFlight)
{
    auto withAction = make<PurchaseCardView>(
        "p1", row("p1", JSON::object({}),
                  JSON::object({{"purchaseState", "approving"}, {"purchaseActionUrl", "https://link.example/approve"}})));
    ASSERT_TRUE(withAction->walletRow()->isVisibleTo(withAction.get()));
    EXPECT_EQ(withAction->statusWords()->text(), "Approve with Link");
    EXPECT_EQ(withAction->appButton()->text(), "Get the Link app");
    // When there is an address to approve at, Open Link leads and the app button takes the quieter
    // raised colours. Without one, as in the second view below, the app button is the only one and
    // gets the tint with white text.
    EXPECT_EQ(withAction->appButton()->fill(), ProcessColours::raised(look()));
    EXPECT_EQ(withAction->appButton()->textColour(), ProcessColours::ink(look()));
    ASSERT_TRUE(withAction->walletButton()->isVisibleTo(withAction.get()));
    EXPECT_EQ(withAction->walletButton()->text(), "Open Link");
    QTest::mouseClick(withAction->walletButton(), Qt::LeftButton);
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl("https://link.example/approve")});
    test::drainEvents();
    // The waiting purchase is asked after once.
    EXPECT_EQ(backend->count("rpc:answerPurchase"), 1);
    EXPECT_EQ(*backend->lastArgs("rpc:answerPurchase").value(u"resume")->boolValue(), true);

    auto without = make<PurchaseCardView>("p2", row("p2", JSON::object({}), JSON::object({{"purchaseState", "approving"}})));
    EXPECT_TRUE(without->appButton()->isVisibleTo(without.get()));
    EXPECT_EQ(without->appButton()->fill(), look().toggleTint());
    EXPECT_EQ(without->appButton()->textColour(), QColor(Qt::white));
    EXPECT_FALSE(without->walletButton()->isVisibleTo(without.get()));

    // A flight among the purchase's fields changes the icon, the title and the block shown. The
    // bank's question comes from the step "verify" while the state is already "approved", so the
    // state alone does not decide the words.
    const JSON flight = JSON::object({{"offerId", "off_1"}, {"route", "SFO \u2192 JFK"}, {"airline", "Delta"}});
    auto booking = make<PurchaseCardView>(
        "p3", row("p3", JSON::object({{"flight", flight}}), JSON::object({{"purchaseState", "approved"}, {"purchaseStep", "verify"}})));
    EXPECT_EQ(booking->icon()->symbol(), "airplane");
    EXPECT_EQ(booking->title()->text(), "Flight");
    EXPECT_TRUE(booking->flightBlock()->isVisibleTo(booking.get()));
    // The flight shows in the booking's own checkout block.
    EXPECT_EQ(booking->flightBlock()->routeText()->text(), QStringLiteral("SFO \u2192 JFK"));
    EXPECT_EQ(booking->statusWords()->text(), "Your bank wants to confirm it's you");
    ASSERT_TRUE(booking->computerButton()->isVisibleTo(booking.get()));
    EXPECT_EQ(booking->computerButton()->text(), "Open the computer");
    QTest::mouseClick(booking->computerButton(), Qt::LeftButton);
    // Read without draining events, so the click has to set the window's computer at once.
    ASSERT_TRUE(app.context->window().computer());
    EXPECT_EQ(app.context->window().computer()->agentId, lines.agentId);
}

TEST_F(PurchaseCardFixture, StatusMarksByState)
{
    const struct {
        const char* state;
        PurchaseCard::StatusKind kind;
        const char* words;
    } cases[] = {
        {"ordered", PurchaseCard::StatusKind::Success, "Ordered"},
        {"failed", PurchaseCard::StatusKind::Danger, "Didn't go through"},
        {"denied", PurchaseCard::StatusKind::Neutral, "Denied"},
        {"expired", PurchaseCard::StatusKind::Neutral, "Expired"},
        {"canceled", PurchaseCard::StatusKind::Neutral, "Canceled"},
    };
    auto view = make<PurchaseCardView>("p0", row("p0", JSON::object({})));
    int n = 0;
    for (const auto& c : cases) {
        // One view is bound again for every state, and each gets a fresh id, p1 to p5, because
        // answers and picks are kept by row id. Whatever the view showed for the last state must
        // be fully replaced.
        const QString id = QStringLiteral("p%1").arg(++n);
        bind(*view, id, row(id, JSON::object({{"test", true}}), JSON::object({{"purchaseState", c.state}})));
        EXPECT_EQ(view->statusKind(), c.kind) << c.state;
        EXPECT_EQ(view->statusWords()->text(), c.words);
        EXPECT_FALSE(view->answerBlock()->isVisibleTo(view.get()));
        // Each row is marked as a test, yet the hint must stay hidden, since these states no
        // longer wait for an answer.
        EXPECT_FALSE(view->reviewHint()->isVisibleTo(view.get()));
    }
    // In review a test checkout says so under the buttons, and the pill follows the title.
    bind(*view, "p9", row("p9", JSON::object({{"test", true}, {"wallet", "shop"}})));
    // This row has no purchaseState, so it is still in review and the test marks may show, unlike
    // in the rows of the loop.
    EXPECT_TRUE(view->testPill()->isVisibleTo(view.get()));
    EXPECT_EQ(view->testNote()->text(), "Link's test mode: nothing is charged.");
    // An upper limit only: the panel may be narrower, but it does not grow past 520 scaled units.
    EXPECT_LE(view->panel()->width(), look().px(520));
}

} // namespace PurchaseCardTests

#include "PurchaseCardTest.moc"
