#include "Journey.h"

#include "app/computer/ComputerDialogs.h"
#include "app/computer/private/DialogCard.h"
#include "app/state/WindowState.h"

#include <QLabel>

namespace ComputerDialogJourneys {

using namespace pelmar;
using namespace pelmar::journey;

// The update confirmation over the window: clicks on its title and its
// padding leave it up; a click on the dim around it answers it.
TEST_F(Journey, OnlyTheDimAroundAComputerDialogDismissesIt)
{
    const ComputerAsk update{ComputerAsk::Kind::update, false};
    context().window().setComputerAsk(update);
    auto* layer = window().findChild<ComputerDialogLayer*>();
    ASSERT_TRUE(layer);
    ASSERT_TRUE(waitFor([&] { return layer->isVisible() && layer->card() && layer->card()->simple(); },
                        "the update confirmation"));
    SimpleDialog* dialog = layer->card()->simple();
    ASSERT_TRUE(waitFor([&] { return dialog->isVisible() && dialog->width() > 0; }, "the dialog laid out"));

    const QLabel* title = dialog->findChildren<QLabel*>().first();
    for (const QPoint point : {title->geometry().center(), QPoint(dialog->width() / 2, 3),
                               QPoint(dialog->width() - 4, dialog->height() / 2)}) {
        input.click(*dialog, point);
        EXPECT_EQ(context().window().computerAsk(), update)
            << "a click at " << point.x() << "," << point.y() << " on the card";
    }
    input.click(*layer, QPoint(8, 8));
    EXPECT_TRUE(waitFor([&] { return !context().window().computerAsk(); }, "the dim answers the dialog"));
    EXPECT_TRUE(waitFor([&] { return !layer->isVisible(); }, "the dialog gone"));
}

} // namespace ComputerDialogJourneys
