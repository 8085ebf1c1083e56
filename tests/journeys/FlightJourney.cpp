#include "GalleryCards.h"

#include "app/cards/FlightsCardView.h"
#include "app/pane/private/FlightPage.h"

namespace FlightJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// An offer of the flights card shown in the side pane tells its fare rules
// in plain words: the rules as the service words them, never a rule's
// words worded again ("Changes for a Changes for a fee").
TEST_F(GalleryCards, AFlightOffersFareRulesReadAsWords)
{
    auto* card = bringIntoView<FlightsCardView>(QStringLiteral("x7"));
    ASSERT_TRUE(card);
    ASSERT_FALSE(card->rows().isEmpty());
    for (FlightRow* row : card->rows()) {
        SCOPED_TRACE(row->offer().airline.toStdString());
        input.click(*row);
        FlightPage* page = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                for (FlightPage* shown : window().findChildren<FlightPage*>()) {
                    if (shown->isVisible() && shown->texts().contains(row->offer().price))
                        page = shown;
                }
                return page != nullptr;
            },
            "the offer in the side pane"));
        const QStringList fares = row->offer().fareLines();
        ASSERT_FALSE(fares.isEmpty());
        for (const QString& line : fares) {
            EXPECT_TRUE(page->texts().contains(line)) << line.toStdString();
            // The rules the wording knows read as sentences of their own;
            // the catch-alls show a text the wording didn't know.
            EXPECT_FALSE(line.startsWith(u"Changes: ") || line.startsWith(u"Cancellation: ")) << line.toStdString();
            EXPECT_FALSE(line.contains(u"Changes for a Changes")) << line.toStdString();
        }
    }
}

} // namespace FlightJourneys
