#include "GalleryCards.h"

#include "app/flights/private/DesktopDayRow.h"
#include "app/flights/private/DesktopTravellerGroup.h"
#include "app/flights/private/DesktopTravellersSheet.h"
#include "app/flights/FlightPassengersCardView.h"
#include "core/base/Clock.h"

namespace TravellerJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// The traveller form's dates follow the clock: a sheet left open past
// midnight offers birth dates up to the new day, not the day it opened on.
TEST_F(GalleryCards, ATravellerSheetLeftOpenOverMidnightOffersTheNewDay)
{
    auto* card = bringIntoView<FlightPassengersCardView>(QStringLiteral("x12f"));
    ASSERT_TRUE(card);
    input.click(*card->addButton());
    DesktopTravellersSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto* shown : window().findChildren<DesktopTravellersSheet*>()) {
                if (shown->isVisible() && !shown->groups().isEmpty())
                    sheet = shown;
            }
            return sheet != nullptr;
        },
        "the traveller sheet"));
    DesktopDayRow* born = sheet->groups().first()->bornRow();
    const QDate opened = context().clock().now().toLocalTime().date();
    // A date of birth is given (the calendar offers one as it opens).
    input.click(*born->button());
    ASSERT_TRUE(waitFor([&] { return born->isOpen(); }, "the calendar open"));
    EXPECT_EQ(born->range().upper.date(), opened);
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !born->isOpen(); }, "the calendar closed"));
    ASSERT_NE(born->buttonText(), u"Choose");

    // A day later, the sheet still open and nothing else come to pass.
    world().time->setNow(context().clock().now().addDays(1));
    const QDate today = context().clock().now().toLocalTime().date();
    ASSERT_EQ(today, opened.addDays(1));
    input.click(*born->button());
    ASSERT_TRUE(waitFor([&] { return born->isOpen(); }, "the calendar open again"));
    EXPECT_EQ(born->range().upper.date(), today);
    EXPECT_EQ(born->range().lower.date(), today.addYears(-120));
    input.chord({"Escape"});
}

} // namespace TravellerJourneys
