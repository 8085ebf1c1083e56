/*
 * Tests a button that books a flight and a block that shows a booked one. For the button, the
 * backend call is held halfway: the test looks at the busy state, then gives the answer itself,
 * first a refusal and then a success. The block is filled twice with the same flight, the second
 * time with more fields, to see which lines appear.
 */
#include "app/flights/BookFlightButton.h"
#include "app/flights/DesktopFlightCheckoutBlock.h"
#include "app/kit/CardParts.h"
#include "app/ui/Spinner.h"

#include "app/cards/CardTestData.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace BookFlightTests {

using namespace pelmar;

using BookFlightFixture = test::CardFixture;

TEST_F(BookFlightFixture, RefusalShowsAboveAnEnabledButtonAndSuccessBooksOnce)
{
    // Counts the calls to the success callback. The callback captures it by reference, so it is
    // declared before the button and outlives it.
    int booked = 0;
    BookFlightButton button(app.cards(), app.context->theme(), lines.agentId, QStringLiteral("r7:x"), 3,
                            [&] { ++booked; });
    button.resize(320, button.sizeHint().height());
    // isVisible() is false for a child of a widget that isn't shown, so the checks on the spinner
    // and the refusal depend on this.
    button.show();
    // The hold is set before the click, so the request stops at the backend until the test
    // answers.
    const auto refusal = backend->hold("rpc:startFlightBooking");
    QTest::mouseClick(button.button(), Qt::LeftButton);
    test::drainEvents();
    ASSERT_TRUE(refusal->reached());
    EXPECT_TRUE(button.isBooking());
    EXPECT_FALSE(button.button()->isEnabled());
    EXPECT_TRUE(button.spinner()->isVisible());
    EXPECT_TRUE(button.button()->text().isEmpty());
    // A second press while booking starts nothing.
    button.book();
    EXPECT_EQ(backend->count("rpc:startFlightBooking"), 1);
    const JSON args = backend->lastArgs("rpc:startFlightBooking");
    // The entry and offer are those given to the constructor, passed on unchanged.
    EXPECT_EQ(args.value(u"entryId"), JSON("r7:x"));
    EXPECT_EQ(args.value(u"offerIndex"), JSON(3));
    EXPECT_EQ(args.value(u"agentId"), JSON(lines.agentId));

    // A refusal arrives as a normal answer with ok false, not as an error. Its message is shown
    // and the callback isn't run.
    refusal->answer(JSON::object({{"ok", false}, {"message", "That fare is gone."}}));
    test::drainEvents();
    EXPECT_FALSE(button.isBooking());
    EXPECT_TRUE(button.button()->isEnabled());
    EXPECT_TRUE(button.refusal()->isVisible());
    EXPECT_EQ(button.refusal()->text(), "That fare is gone.");
    EXPECT_EQ(booked, 0);

    // Pressing again clears the refusal at once; success books once.
    const auto success = backend->hold("rpc:startFlightBooking");
    QTest::mouseClick(button.button(), Qt::LeftButton);
    // Checked before events are drained, so the click itself must clear the old message, without
    // waiting for the new answer.
    EXPECT_FALSE(button.refusal()->isVisible());
    test::drainEvents();
    success->answer(JSON::object({{"ok", true}, {"entryId", "e9"}}));
    test::drainEvents();
    EXPECT_EQ(booked, 1);
    EXPECT_FALSE(button.refusal()->isVisible());
    // The label, emptied while the spinner was up, is back.
    EXPECT_EQ(button.button()->text(), "Book with Pelmar");
}

TEST_F(BookFlightFixture, CheckoutBlockShowsOnlyTheLinesItHas)
{
    // Only the route and airline are set, so the times, travellers and change lines must stay
    // hidden.
    BookedFlight flight;
    flight.route = QStringLiteral("SFO → JFK");
    flight.airline = QStringLiteral("Delta Air Lines");
    DesktopFlightCheckoutBlock block(app.context->logos());
    block.set(flight, look());
    block.resize(480, block.sizeHint().height());
    block.show();
    EXPECT_TRUE(block.routeText()->isVisible());
    EXPECT_FALSE(block.timesText()->isVisible());
    EXPECT_FALSE(block.travellersLine()->isVisible());
    EXPECT_FALSE(block.changeText()->isVisible());

    flight.travellers = {QStringLiteral("Ann Lee"), QStringLiteral("Bo Lee")};
    flight.changed = QStringLiteral("The departure moved to 3:10pm.");
    // set() on a block already shown must reveal the lines that now have data. The times are still
    // empty, so that line stays hidden.
    block.set(flight, look());
    EXPECT_TRUE(block.travellersLine()->isVisible());
    EXPECT_EQ(block.travellersText()->text(), "Ann Lee, Bo Lee");
    EXPECT_TRUE(block.changeText()->isVisible());
    EXPECT_EQ(block.changeText()->colour(), look().danger());
    EXPECT_FALSE(block.timesText()->isVisible());
}

} // namespace BookFlightTests
