/*
 * Presents the travellers sheet over a window and checks its layout, its texts, what it sends and
 * when it may close. sheetCard() sets how many seats and known travellers there are, and the
 * sheet's flow holds one traveller for each seat, which tests read or overwrite before pressing
 * "Continue". Backend answers are set, or held back, before that press. A closed layer is deleted
 * once events run, so later checks go through current() or a QPointer. One test drives the flow
 * without a sheet, and the last one starts from the card.
 */
#include "app/flights/private/DesktopTravellerGroup.h"
#include "app/flights/private/DesktopTravellersSheet.h"
#include "app/flights/FlightPassengersCardView.h"
#include "app/kit/CardParts.h"
#include "app/kit/ContentParts.h"
#include "app/kit/StatusPill.h"
#include "app/ui/Controls.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/ProminentButton.h"

#include "app/cards/CardTestData.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace TravellersSheetTests {

using namespace pelmar;

// The third seat is the child, so a card needs at least three seats to show both kinds.
FlightPassengersCard sheetCard(int seats, int prefilled)
{
    FlightPassengersCard card;
    card.flight.offerId = QStringLiteral("off_1");
    card.flight.route = QStringLiteral("SFO → JFK");
    card.flight.airline = QStringLiteral("Delta Air Lines");
    card.flight.date = QStringLiteral("Fri, Oct 16");
    for (int i = 0; i < seats; ++i)
        card.flight.passengers.append({QStringLiteral("pas_%1").arg(i), i == 2 ? "child" : "adult"});
    for (int i = 0; i < prefilled; ++i) {
        // These ids differ from the seats' "pas_" ids on purpose: a test can then tell which of
        // the two a prefilled traveller ends up with.
        Traveller known = Traveller::blank(QStringLiteral("agent_%1").arg(i));
        known.givenName = QStringLiteral("Ann");
        known.familyName = QStringLiteral("Lee");
        card.prefill.append(known);
    }
    return card;
}

// A traveller every check passes.
Traveller sheetValid(const QString& id, const QString& given)
{
    Traveller t = Traveller::blank(id);
    t.title = Traveller::Title::Ms;
    t.gender = Traveller::Gender::F;
    t.givenName = given;
    t.familyName = QStringLiteral("Lee");
    t.bornOn = QStringLiteral("1990-04-30");
    t.email = QStringLiteral("ann@example.com");
    t.phone = QStringLiteral("+1 206 555 0100");
    return t;
}

// The sheet as the card presents it, over a window of the fixture's size.
struct TravellersSheetFixture : test::CardFixture {
    std::unique_ptr<QWidget> window;

    void SetUp() override
    {
        // The base fixture comes first, as present() takes the cards, theme and clock from its
        // app.
        test::CardFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1040, 760);
        window->show();
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down the app that the sheet was given.
        window.reset();
        test::drainEvents();
        test::CardFixture::TearDown();
    }
    // The pointer returned is good until the sheet closes and events run.
    DesktopTravellersLayer* present(const FlightPassengersCard& card)
    {
        DesktopTravellersLayer* layer =
            DesktopTravellersLayer::present({app.context->cards(), app.context->theme(), app.context->clock(),
                                             app.context->logos(), app.context->flags()},
                                            window.get(), QStringLiteral("e1"), lines.agentId, card);
        test::drainEvents();
        return layer;
    }
    static QStringList headings(DesktopTravellersSheet& sheet)
    {
        QStringList texts;
        for (DesktopTravellerGroup* group : sheet.groups())
            texts.append(group->titleLabel()->text());
        return texts;
    }
    // One entry for each group, empty where no footer shows. Comparing the whole list also catches
    // a problem that shows under a second group.
    static QList<std::optional<QString>> problems(DesktopTravellersSheet& sheet)
    {
        QList<std::optional<QString>> shown;
        for (DesktopTravellerGroup* group : sheet.groups())
            shown.append(group->footerShown() ? std::optional(group->footerLabel()->text()) : std::nullopt);
        return shown;
    }
};

// The sheet keeps its own size where the window has room for it. In a
// smaller window, down to the smallest of 512 × 520, it takes the window
// less a margin on every side, whether it opened there or the window shrank
// under it: its close button and "Continue" stay inside the window, the
// groups scroll between them, and nothing is cut at the sheet's sides.
TEST_F(TravellersSheetFixture, InASmallWindowTheSheetTakesTheRoomThereIsAndScrollsItsGroups)
{
    const QSize windows[] = {{1040, 760}, {512, 520}, {520, 640}, {520, 900}};
    // Each size is tried twice: with the window at that size before the sheet opens, and with a
    // 1040 × 900 window shrunk to it under an open sheet.
    for (const bool shrunk : {false, true}) {
        for (const QSize& size : windows) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << (shrunk ? " shrunk" : ""));
            window->resize(shrunk ? QSize(1040, 900) : size);
            test::drainEvents();
            DesktopTravellersLayer* layer = present(sheetCard(2, 0));
            ASSERT_TRUE(layer);
            if (shrunk) {
                window->resize(size);
                test::drainEvents();
            }
            DesktopTravellersSheet& sheet = *layer->sheet();
            const int margin = SheetRoom::margin(look());
            // Each side is limited by itself: in the 520 × 900 window the width can be the
            // window's less two margins while the height stays the sheet's own.
            const QSize expected(std::min(look().px(640), size.width() - 2 * margin),
                                 std::min(look().px(720), size.height() - 2 * margin));
            EXPECT_EQ(sheet.size(), expected);
            const QRect room = window->rect().adjusted(margin, margin, -margin, -margin);
            EXPECT_TRUE(room.contains(sheet.geometry())) << sheet.geometry().x() << "," << sheet.geometry().y();
            for (QWidget* button : std::initializer_list<QWidget*>{sheet.closeButton(), sheet.continueButton()}) {
                EXPECT_TRUE(button->isVisible());
                // The buttons lie deeper in the widget tree, so their corner is mapped to the
                // window before it is compared with the sheet's place.
                const QRect at(button->mapTo(window.get(), QPoint(0, 0)), button->size());
                EXPECT_TRUE(sheet.geometry().contains(at)) << button->metaObject()->className();
            }
            // The groups lie whole across the body; what doesn't fit below
            // scrolls.
            QScrollArea* body = sheet.scrollArea();
            // A body wider than its viewport would be cut at the side or need sideways scrolling.
            EXPECT_LE(body->widget()->width(), body->viewport()->width());
            for (DesktopTravellerGroup* group : sheet.groups())
                EXPECT_GE(group->givenNameRow()->mapTo(&sheet, QPoint(0, 0)).x(), 0);
            // Each text row's label reads on one line, its field giving way.
            for (DesktopTextRow* row : sheet.findChildren<DesktopTextRow*>()) {
                for (QLabel* label : row->findChildren<QLabel*>()) {
                    if (label->text() == row->label()) {
                        // Less than two line spacings means one line: with a spacing of 17, a
                        // label that wraps is at least 34 high.
                        EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << row->label().toStdString();
                    }
                }
                EXPECT_LE(row->field()->width(), look().px(300));
            }
            // The scroll bar has a range exactly when the groups are taller than the viewport. The
            // next check adds that two groups are too tall at each of these sizes, even where the
            // sheet has its full height.
            EXPECT_EQ(body->verticalScrollBar()->maximum() > 0,
                      body->widget()->height() > body->viewport()->height());
            EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
            // Closed and drained on each pass, so the next size starts with no sheet over the
            // window.
            layer->sheet()->closeUnlessSending();
            test::drainEvents();
        }
    }
}

TEST_F(TravellersSheetFixture, OneGroupPerSeatPrefilledFromTheAgent)
{
    DesktopTravellersLayer* layer = present(sheetCard(3, 1));
    ASSERT_TRUE(layer);
    DesktopTravellersSheet& sheet = *layer->sheet();
    // The fixture's 1040 × 760 window leaves room for the full size.
    EXPECT_EQ(sheet.size(), QSize(look().px(640), look().px(720)));
    // The number is the seat's position, counted from 1, and the kind comes from the seat. A lone
    // traveller gets the kind without a number, as the second card below shows.
    EXPECT_EQ(headings(sheet), (QStringList{"Traveller 1 · Adult", "Traveller 2 · Adult", "Traveller 3 · Child"}));
    const QList<Traveller>& travellers = sheet.flow().travellers();
    ASSERT_EQ(travellers.size(), 3);
    // The seat's id wins over the known traveller's "agent_0", while the name is carried over. The
    // backend's seat and the person's details are joined here.
    EXPECT_EQ(travellers[0].id, "pas_0");
    EXPECT_EQ(travellers[0].givenName, "Ann");
    EXPECT_EQ(sheet.groups()[0]->givenNameRow()->field()->text(), "Ann");
    // One known traveller fills one seat; the next starts blank, with only the seat's id.
    EXPECT_EQ(travellers[1], Traveller::blank("pas_1"));
    EXPECT_TRUE(app.context->flags().travellersSheetShown);
    layer->sheet()->closeUnlessSending();
    test::drainEvents();
    // The flag follows the sheet, so it has to drop again once the sheet is gone.
    EXPECT_FALSE(app.context->flags().travellersSheetShown);
    EXPECT_FALSE(DesktopTravellersLayer::current(window.get()));

    // The first layer no longer exists; the variable is used again for a sheet with one seat.
    layer = present(sheetCard(1, 0));
    EXPECT_EQ(headings(*layer->sheet()), QStringList{"Adult"});
}

// The route stands on one line while the panel has room for it, wrapping
// only when it has not; the "Test" pill follows it.
TEST_F(TravellersSheetFixture, TheRouteWrapsOnlyWhenThePanelHasNoRoomForIt)
{
    for (const char* route : {"Seattle to Los Angeles", "San Francisco to New York"}) {
        SCOPED_TRACE(route);
        FlightPassengersCard card = sheetCard(1, 0);
        card.flight.route = QString::fromUtf8(route);
        card.flight.isTest = true;
        DesktopTravellersLayer* layer = present(card);
        ASSERT_TRUE(layer);
        QLabel* label = layer->sheet()->routeLabel();
        ASSERT_TRUE(label->isVisible());
        const QFontMetrics metrics(label->font());
        // The label must be at least as wide as its text set on one line. A word-wrapping label
        // can settle for less and break the line early, so the height is checked as well.
        EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text())) << "cut or wrapped with room to spare";
        EXPECT_LT(label->height(), 2 * metrics.lineSpacing()) << "wrapped with room to spare";
        layer->sheet()->closeUnlessSending();
        test::drainEvents();
    }
    FlightPassengersCard card = sheetCard(1, 0);
    // Six repeats make a route too long for one line; trimmed() drops the space after the last
    // one.
    card.flight.route = QString(QStringLiteral("Longyearbyen to Ushuaia ")).repeated(6).trimmed();
    DesktopTravellersLayer* layer = present(card);
    QLabel* label = layer->sheet()->routeLabel();
    const QFontMetrics metrics(label->font());
    EXPECT_LE(label->geometry().right(), label->parentWidget()->width()) << "a long route runs off the panel";
    // Wrapping is seen by the height: two line spacings or more.
    EXPECT_GE(label->height(), 2 * metrics.lineSpacing()) << "a long route wraps";
}

TEST_F(TravellersSheetFixture, NoSeatsSendAnEmptyList)
{
    // The answer has to be in place before the click, as the sheet sends at once when no traveller
    // is left to check.
    backend->answer("rpc:submitFlightPassengers", JSON::object({{"ok", true}, {"entryId", "e1"}}));
    DesktopTravellersLayer* layer = present(sheetCard(0, 0));
    EXPECT_TRUE(layer->sheet()->groups().isEmpty());
    QTest::mouseClick(layer->sheet()->continueButton(), Qt::LeftButton);
    test::drainEvents();
    const JSON args = backend->lastArgs("rpc:submitFlightPassengers");
    // The list is sent as an empty array, not left out.
    EXPECT_EQ(args.value(u"passengers"), JSON(JSON::Array{}));
    EXPECT_EQ(args.value(u"entryId"), JSON("e1"));
    EXPECT_EQ(args.value(u"agentId"), JSON(lines.agentId));
    // Accepted: the sheet closes.
    EXPECT_FALSE(DesktopTravellersLayer::current(window.get()));
}

TEST_F(TravellersSheetFixture, OnlyTheFirstProblemShowsAndNothingIsSent)
{
    DesktopTravellersLayer* layer = present(sheetCard(2, 0));
    DesktopTravellersSheet& sheet = *layer->sheet();
    // Return does what "Continue" does. Both travellers are blank, yet the problem stands under
    // the first alone.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(problems(sheet), (QList<std::optional<QString>>{QStringLiteral("Write the first name as on the ID."),
                                                              std::nullopt}));
    // Written straight into the flow, which the next check reads. The first traveller now passes,
    // so the check goes on to the second and the first footer clears.
    sheet.flow().travellers()[0] = sheetValid("pas_0", "Ann");
    QTest::mouseClick(sheet.continueButton(), Qt::LeftButton);
    EXPECT_EQ(problems(sheet), (QList<std::optional<QString>>{std::nullopt,
                                                              QStringLiteral("Write the first name as on the ID.")}));
    EXPECT_EQ(backend->count("rpc:submitFlightPassengers"), 0);
    // A problem leaves the button on for another try.
    EXPECT_TRUE(sheet.continueButton()->isEnabled());
}

TEST_F(TravellersSheetFixture, NothingClosesTheSheetWhileSending)
{
    // Holding the call keeps the sheet in its sending state until held->answer(), so the test can
    // look at it midway.
    const auto held = backend->hold("rpc:submitFlightPassengers");
    DesktopTravellersLayer* layer = present(sheetCard(1, 0));
    // Turns null when the layer is deleted, so the checks below can ask whether it still exists
    // without touching a dead object.
    QPointer<DesktopTravellersLayer> watched(layer);
    DesktopTravellersSheet& sheet = *layer->sheet();
    sheet.flow().travellers()[0] = sheetValid("pas_0", "Ann");
    QTest::mouseClick(sheet.continueButton(), Qt::LeftButton);
    test::drainEvents();
    // The call must have arrived at the backend; otherwise the checks below would look at a sheet
    // that isn't sending.
    ASSERT_TRUE(held->reached());
    EXPECT_TRUE(sheet.flow().sending());
    EXPECT_FALSE(sheet.continueButton()->isEnabled());
    EXPECT_TRUE(sheet.continueButton()->busy());
    EXPECT_FALSE(sheet.closeButton()->isEnabled());

    // Three ways out are tried in turn: Escape, the close button and a click beside the sheet.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    // Sent to the native window and not to a widget, so it lands on whatever lies at that point.
    // (5, 5) is in the window's corner, outside the sheet.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    test::drainEvents();
    ASSERT_TRUE(watched);
    EXPECT_TRUE(layer->isVisible());

    // A refusal naming a traveller past the groups shows under the first.
    held->answer(JSON::object({{"ok", false}, {"message", "Check the names."}, {"index", 7}}));
    test::drainEvents();
    ASSERT_TRUE(watched);
    EXPECT_FALSE(sheet.flow().sending());
    EXPECT_EQ(problems(sheet), (QList<std::optional<QString>>{QStringLiteral("Check the names.")}));
    EXPECT_TRUE(sheet.continueButton()->isEnabled());
    // Afterwards a click outside closes it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    test::drainEvents();
    EXPECT_FALSE(watched);
}

// Runs the flow by itself: fill, start sending, then finish with an answer. finish() tells whether
// the sheet should close, and problemFor() tells where the message went.
TEST(TravellersSheetFlowTest, AnswersLandUnderTheRightTraveller)
{
    FlightPassengersCard card = sheetCard(2, 0);
    struct Case {
        FlightBookingAnswer answer;
        // What problemFor() gives for the first and the second traveller.
        QList<std::optional<QString>> shown;
        bool closes;
    };
    const QString fallback = TravellersSheetFlow::fallbackMessage();
    const std::optional<QString> none;
    // Success needs an entry and no message. Index 1 puts the message under the second traveller;
    // -3, like no index at all, puts it under the first. With neither entry nor message the
    // fallback text shows, so a failed send is never silent.
    const Case cases[] = {
        {{QStringLiteral("e1"), none, std::nullopt, none}, {none, none}, true},
        {{none, QStringLiteral("Bad name"), 1, none}, {none, QStringLiteral("Bad name")}, false},
        {{none, QStringLiteral("Bad name"), -3, none}, {QStringLiteral("Bad name"), none}, false},
        // Both an entry and a message: a refusal.
        {{QStringLiteral("e1"), QStringLiteral("Not yet"), std::nullopt, none}, {QStringLiteral("Not yet"), none}, false},
        {{none, none, std::nullopt, none}, {fallback, none}, false},
    };
    for (const Case& c : cases) {
        TravellersSheetFlow flow(card);
        // Creates the two travellers, so it has to run before they are overwritten by index.
        flow.fillIfEmpty();
        flow.travellers()[0] = sheetValid("pas_0", "Ann");
        flow.travellers()[1] = sheetValid("pas_1", "Bo");
        // Both travellers pass the checks, so sending starts. From here until finish() the flow
        // refuses to close, whatever the answer turns out to be.
        ASSERT_TRUE(flow.startSending(QDateTime(QDate(2026, 3, 1), QTime(9, 0))));
        EXPECT_FALSE(flow.mayClose());
        EXPECT_EQ(flow.finish(c.answer), c.closes);
        EXPECT_EQ((QList<std::optional<QString>>{flow.problemFor(0), flow.problemFor(1)}), c.shown);
        EXPECT_TRUE(flow.mayClose());
    }
    // Filling is once only.
    TravellersSheetFlow flow(card);
    flow.fillIfEmpty();
    // A second fill that ran again would put a blank traveller over this name.
    flow.travellers()[0].givenName = QStringLiteral("Kept");
    flow.fillIfEmpty();
    EXPECT_EQ(flow.travellers()[0].givenName, "Kept");
}

// Checks the card while details are still wanted, opens the sheet from its button, then binds the
// same view to finished states.
TEST_F(TravellersSheetFixture, CardShowsItsStateAndOpensTheSheet)
{
    FlightPassengersCard card = sheetCard(1, 0);
    card.flight.isTest = true;
    card.flight.priceNote = QStringLiteral("Includes taxes");
    card.note = QStringLiteral("The fare went up by $20.");
    auto view = make<FlightPassengersCardView>("e1", card);
    EXPECT_TRUE(view->testPill()->isVisible());
    EXPECT_TRUE(view->noteText()->isVisible());
    EXPECT_EQ(view->noteText()->colour(), look().danger());
    EXPECT_EQ(view->lines()->priceLine()->text(), "Includes taxes");
    EXPECT_FALSE(view->lines()->changeLine()->isVisible());
    EXPECT_TRUE(view->addButton()->isVisible());
    EXPECT_FALSE(view->donePart()->isVisible());
    // The view joins the window so that its button opens the sheet over that window, where
    // current() looks for it. Setting a parent hides a widget, hence the show() after it.
    view->setParent(window.get());
    view->show();
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    test::drainEvents();
    ASSERT_TRUE(DesktopTravellersLayer::current(window.get()));
    // The sheet is closed before the view is bound to other states.
    DesktopTravellersLayer::current(window.get())->sheet()->closeUnlessSending();
    test::drainEvents();

    struct Case {
        FlightPassengersCard::State state;
        QStringList names;
        QString symbol;
        QString status;
    };
    // Names are joined with a comma. Saved without names falls back to "Details saved", so the
    // line isn't left empty.
    const Case cases[] = {
        {FlightPassengersCard::State::Saved, {"Ann Lee", "Bo Lee"}, "checkmark.circle.fill", "Ann Lee, Bo Lee"},
        {FlightPassengersCard::State::Saved, {}, "checkmark.circle.fill", "Details saved"},
        {FlightPassengersCard::State::Canceled, {}, "minus.circle.fill", "Canceled"},
    };
    for (const Case& c : cases) {
        FlightPassengersCard done = card;
        // The view showed the "Test" pill before, so this checks that binding takes it away again.
        done.flight.isTest = false;
        done.state = c.state;
        done.names = c.names;
        // One view is bound again and again, so each state must fully replace what the last one
        // left.
        bind(*view, "e1", done);
        EXPECT_FALSE(view->openPart()->isVisible());
        EXPECT_FALSE(view->testPill()->isVisible());
        EXPECT_EQ(view->statusSymbol()->symbol(), c.symbol);
        EXPECT_EQ(view->statusText()->text(), c.status);
    }
}

} // namespace TravellersSheetTests
