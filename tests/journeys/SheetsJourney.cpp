#include "GalleryCards.h"

#include "app/cards/ProductsCardView.h"
#include "app/cards/private/DesktopProductSheet.h"
#include "app/flights/FlightPassengersCardView.h"
#include "app/flights/private/DesktopDayRow.h"
#include "app/flights/private/DesktopTravellerGroup.h"
#include "app/flights/private/DesktopTravellersSheet.h"
#include "app/shell/AppRoot.h"
#include "app/shell/MainWindow.h"
#include "app/ui/Controls.h"
#include "app/ui/ProminentButton.h"
#include "app/ui/Theme.h"
#include "desktop/Compositing.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>

namespace SheetsJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// Where a widget stands on the screen.
QRect sheetsOnScreen(const QWidget& widget)
{
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

class SheetsJourney : public GalleryCards {
protected:
    // The window's content, on the screen.
    QRect content() const { return sheetsOnScreen(*static_cast<MainWindow&>(window()).root()); }

    // Shrinks the window as far as it goes: its content 512 × 520.
    void shrink()
    {
        window().resize(1, 1);
        ASSERT_TRUE(waitFor([this] { return content().size() == AppRoot::minimumContent; },
                            "the window as small as it goes"));
        waitAtRest([this] { return content(); }, "the window at rest");
    }

    DesktopTravellersSheet* openTravellers()
    {
        auto* card = bringIntoView<FlightPassengersCardView>(QStringLiteral("x12f"));
        if (!card)
            return nullptr;
        input.click(*card->addButton());
        DesktopTravellersSheet* sheet = nullptr;
        waitFor(
            [&] {
                for (auto* shown : window().findChildren<DesktopTravellersSheet*>()) {
                    if (shown->isVisible() && !shown->groups().isEmpty())
                        sheet = shown;
                }
                return sheet != nullptr;
            },
            "the traveller sheet");
        if (sheet)
            waitAtRest([&] { return sheetsOnScreen(*sheet); }, "the sheet at rest");
        return sheet;
    }
};

// The traveller sheet keeps its 640 × 720 in the window of the first
// launch. In a window as small as it goes it lies inside it, its close
// button and "Continue" with it, so a mouse alone finishes: a click on
// "Continue" brings the first traveller's problem into view whole, and a
// click on the close button closes the sheet.
TEST_F(SheetsJourney, InTheSmallestWindowTheTravellerSheetsButtonsAreInside)
{
    DesktopTravellersSheet* sheet = openTravellers();
    ASSERT_TRUE(sheet);
    const Look& look = context().theme().look();
    EXPECT_EQ(sheet->size(), QSize(look.px(640), look.px(720)));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !DesktopTravellersLayer::current(&window()); }, "the sheet closed by Escape"));

    shrink();
    sheet = openTravellers();
    ASSERT_TRUE(sheet);
    const QRect room = content();
    EXPECT_TRUE(room.contains(sheetsOnScreen(*sheet)));
    GlassDiscButton* close = sheet->closeButton();
    ProminentButton* next = sheet->continueButton();
    EXPECT_TRUE(room.contains(sheetsOnScreen(*close))) << "the close button runs out of the window";
    EXPECT_TRUE(room.contains(sheetsOnScreen(*next))) << "Continue runs out of the window";

    input.click(*next);
    DesktopTravellerGroup* first = sheet->groups().first();
    ASSERT_TRUE(waitFor([&] { return first->footerShown(); }, "the first traveller's problem"));
    QLabel* problem = first->footerLabel();
    waitAtRest([&] { return sheetsOnScreen(*problem); }, "the problem in view");
    const QRect body = sheetsOnScreen(*sheet->scrollArea()->viewport());
    EXPECT_TRUE(body.contains(sheetsOnScreen(*problem)))
        << "the problem \"" << problem->text().toStdString() << "\" stands outside the sheet's body";

    QPointer<DesktopTravellersSheet> held(sheet);
    input.click(*close);
    EXPECT_TRUE(waitFor([&] { return !held || !held->isVisible(); }, "the sheet closed by its close button"));
}

// The product sheet likewise: in the smallest window its close button and
// Buy stand inside the window as it opens, and the close button closes it.
TEST_F(SheetsJourney, InTheSmallestWindowTheProductSheetsButtonsAreInside)
{
    shrink();
    auto* card = bringIntoView<ProductsCardView>(QStringLiteral("x12o"));
    ASSERT_TRUE(card);
    // A narrow chat lists the products rather than setting them in a grid.
    QWidget* first = !card->tiles().isEmpty() && card->tiles().first()->isVisible()
                         ? static_cast<QWidget*>(card->tiles().first())
                         : (card->rows().isEmpty() ? nullptr : card->rows().first());
    ASSERT_TRUE(first && first->isVisible());
    input.click(*first);
    DesktopProductSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto* shown : window().findChildren<DesktopProductSheet*>()) {
                if (shown->isVisible())
                    sheet = shown;
            }
            return sheet != nullptr;
        },
        "the product sheet"));
    waitAtRest([&] { return sheetsOnScreen(*sheet->buyButton()); }, "the sheet at rest");
    const QRect room = content();
    EXPECT_TRUE(room.contains(sheetsOnScreen(*sheet)));
    EXPECT_TRUE(room.contains(sheetsOnScreen(*sheet->closeButton()))) << "the close button runs out of the window";
    EXPECT_TRUE(room.contains(sheetsOnScreen(*sheet->buyButton()))) << "Buy runs out of the window";
    EXPECT_TRUE(sheetsOnScreen(*sheet->scrollArea()->viewport()).contains(sheetsOnScreen(*sheet->buyButton())))
        << "Buy is cut by the page";

    QPointer<DesktopProductSheet> held(sheet);
    input.click(*sheet->closeButton());
    EXPECT_TRUE(waitFor([&] { return !held || !held->isVisible(); }, "the sheet closed by its close button"));
}

// On a desktop with no compositing manager (this session's openbox runs
// none) the birth-date calendar shows no black at its corners: each corner
// pixel on the screen is the pop-up's own.
TEST_F(SheetsJourney, WithoutACompositorTheCalendarHasNoBlackCorners)
{
    ASSERT_FALSE(Compositing::isRunning()) << "this session composes: the journey shows nothing";
    DesktopTravellersSheet* sheet = openTravellers();
    ASSERT_TRUE(sheet);
    DesktopDayRow* born = sheet->groups().first()->bornRow();
    input.click(*born->button());
    ASSERT_TRUE(waitFor([&] { return born->isOpen(); }, "the calendar open"));
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    waitAtRest([&] { return sheetsOnScreen(*popup); }, "the calendar at rest");
    // Painted and on the screen.
    test::waitUntil([] { return false; }, 300);
    const QRect at = sheetsOnScreen(*popup);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
    ASSERT_EQ(shot.size(), at.size() * shot.devicePixelRatio());
    const QColor inside = shot.pixelColor(shot.width() / 2, 4);
    for (const QPoint corner : {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(0, shot.height() - 1),
                                QPoint(shot.width() - 1, shot.height() - 1)}) {
        const QColor pixel = shot.pixelColor(corner);
        EXPECT_GT(pixel.lightness(), inside.lightness() / 2)
            << "corner " << corner.x() << "," << corner.y() << " is " << pixel.name().toStdString() << " against "
            << inside.name().toStdString();
    }
    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !born->isOpen(); }, "the calendar closed"));
}

} // namespace SheetsJourneys
