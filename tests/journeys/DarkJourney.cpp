#include "GalleryCards.h"

#include "app/cards/DraftCardView.h"
#include "app/cards/PurchaseCardView.h"
#include "app/kit/CardParts.h"
#include "app/requests/OwnerPasswordDialog.h"
#include "app/shell/MainScreen.h"
#include "app/ui/private/CrossFadeCover.h"
#include "app/ui/Theme.h"
#include "desktop/WindowScheme.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>

namespace DarkJourneys {

using namespace pelmar;
using namespace pelmar::journey;

// The window as the screen shows it now.
QImage shotOf(const QWidget& window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
}

// A picture's lightness at a point of a widget.
int lightnessAt(const QImage& shot, const QWidget& widget, QPoint local)
{
    return shot.pixelColor(widget.mapTo(widget.window(), local)).lightness();
}

class DarkJourney : public GalleryCards {
protected:
    const QMenuBar& bar() const { return *window().menuBar(); }
    QPoint inBar() const { return {bar().width() - 10, bar().height() / 2}; }
    const QWidget& sidebar() const { return *screen().sidebarColumn(); }
    QPoint inSidebar() const { return {sidebar().width() / 2, sidebar().height() - 120}; }
    bool covered() const
    {
        return window().findChild<CrossFadeCover*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
    }
    bool wholeWindowDark() const
    {
        const QImage shot = shotOf(window());
        return lightnessAt(shot, bar(), inBar()) < 80 && lightnessAt(shot, sidebar(), inSidebar()) < 80;
    }
};

// A change of look fades the whole window from the old picture to the new
// one at once: while it fades, the menu bar and the content show the same
// blend (neither runs ahead), even when the content is raised and repaints
// meanwhile, and once it has faded the cover is gone and both are dark.
TEST_F(DarkJourney, TheLookFadesOverTheWholeWindowAndTheFadeGoes)
{
    {
        const QImage before = shotOf(window());
        ASSERT_GT(lightnessAt(before, bar(), inBar()), 200);
        ASSERT_GT(lightnessAt(before, sidebar(), inSidebar()), 200);
    }

    context().theme().setChoice(QStringLiteral("dark"));
    QElapsedTimer fading;
    fading.start();
    int shots = 0;
    bool raised = false;
    while (fading.elapsed() < 250) {
        // What lies under the picture is raised and repaints meanwhile, as
        // the parts of a window in use do (a layer opening, the focus ring,
        // a hover, a streaming reply).
        if (!raised && fading.elapsed() > 40) {
            window().centralWidget()->raise();
            raised = true;
        }
        screen().sidebarColumn()->update();
        test::drainEvents();
        const QImage shot = shotOf(window());
        ++shots;
        EXPECT_NEAR(lightnessAt(shot, bar(), inBar()), lightnessAt(shot, sidebar(), inSidebar()), 40)
            << "the menu bar and the sidebar apart, " << fading.elapsed() << " ms into the fade";
    }
    EXPECT_GT(shots, 0);
    EXPECT_TRUE(waitFor([&] { return !covered(); }, "the cover gone", 2000));
    EXPECT_TRUE(waitFor([&] { return wholeWindowDark(); }, "the whole window dark", 3000));
}

// Looks changed again and again, each before the last fade ended, leave
// no cover behind and end in the last look.
TEST_F(DarkJourney, ChangesInQuickSuccessionLeaveNoCover)
{
    for (const char* choice : {"dark", "light", "dark", "light", "dark"}) {
        context().theme().setChoice(QString::fromLatin1(choice));
        QElapsedTimer moment;
        moment.start();
        while (moment.elapsed() < 60)
            test::drainEvents();
    }
    EXPECT_TRUE(waitFor([&] { return !covered(); }, "every cover gone", 2000));
    EXPECT_TRUE(waitFor([&] { return wholeWindowDark(); }, "the whole window dark", 3000));
}

// The owner's password prompt wears the dark look too: its ground and its
// field are dark on the screen, and so are the frames around it and the
// window, as far as the window manager is told.
TEST_F(DarkJourney, TheOwnerPasswordPromptIsDarkInTheDarkLook)
{
    context().theme().setChoice(QStringLiteral("dark"));
    ASSERT_TRUE(waitFor([&] { return !covered() && wholeWindowDark(); }, "the dark look"));
    auto* card = bringIntoView<PurchaseCardView>(QStringLiteral("x12p"));
    ASSERT_TRUE(card);
    input.click(*card->allowButton());
    OwnerPasswordDialog* prompt = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            prompt = qobject_cast<OwnerPasswordDialog*>(QApplication::activeModalWidget());
            return prompt && prompt->isActiveWindow();
        },
        "the password prompt"));
    // A moment to be painted.
    QElapsedTimer moment;
    moment.start();
    while (moment.elapsed() < 200)
        test::drainEvents();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(prompt->winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    const QWidget* field = prompt->passwordField();
    const QPoint inField = field->mapTo(prompt, QPoint(field->width() / 2, field->height() / 2));
    const QPoint inGround(4, prompt->height() - 4);
    EXPECT_LT(shot.pixelColor(inGround).lightness(), 80) << "the prompt's ground";
    EXPECT_LT(shot.pixelColor(inField).lightness(), 80) << "the password field";
    // The frames the window manager draws are asked to be dark as well:
    // the prompt's, made in the dark look, and the window's, made light.
    EXPECT_EQ(WindowScheme::told(prompt->windowHandle()), QByteArray("dark"));
    EXPECT_EQ(WindowScheme::told(window().windowHandle()), QByteArray("dark"));
    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !QApplication::activeModalWidget(); }, "the prompt closed"));
}

// The email draft on screen when the look changes to dark shows its rows'
// labels and the lines between the rows in the dark look: light enough to
// read on the dark box, not the light look's black.
TEST_F(DarkJourney, AnEmailDraftShownAcrossTheChangeHasReadableLabelsAndLines)
{
    auto* card = bringIntoView<DraftCardView>(QStringLiteral("x5"));
    ASSERT_TRUE(card);
    context().theme().setChoice(QStringLiteral("dark"));
    ASSERT_TRUE(waitFor([&] { return !covered() && wholeWindowDark(); }, "the dark look"));
    QElapsedTimer moment;
    moment.start();
    while (moment.elapsed() < 200)
        test::drainEvents();
    const QImage shot = shotOf(window());
    // The lightest pixel of a widget on the screen.
    auto lightest = [&](const QWidget& widget) {
        int most = 0;
        for (int y = 0; y < widget.height(); ++y) {
            for (int x = 0; x < widget.width(); ++x)
                most = std::max(most, lightnessAt(shot, widget, {x, y}));
        }
        return most;
    };
    int labels = 0;
    for (const CardText* label : card->findChildren<CardText*>()) {
        if (!QStringList({"From", "To", "Cc", "Subject"}).contains(label->text()) || !label->isVisible())
            continue;
        ++labels;
        EXPECT_GT(lightest(*label), 60) << label->text().toStdString();
        // The line under the row, its last pixel row.
        const QWidget& row = *label->parentWidget()->parentWidget();
        EXPECT_GT(lightnessAt(shot, row, {row.width() / 2, row.height() - 1}), 15) << label->text().toStdString();
    }
    EXPECT_EQ(labels, 4);
}

} // namespace DarkJourneys
