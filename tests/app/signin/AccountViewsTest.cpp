// The account menu, the sign-out question, the About panel and the consent
// card, offscreen over the store on a scripted backend.

#include "app/shell/ViewParts.h"
#include "app/signin/AboutLayer.h"
#include "app/signin/AccountMenuPopup.h"
#include "app/signin/ConnectConsentLayer.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/CardMotion.h"
#include "app/ui/Theme.h"
#include "app/state/AccountState.h"
#include "app/state/BrowserSignIn.h"
#include "app/state/DesktopConnector.h"
#include "app/state/DesktopSession.h"

#include "app/shell/AppContext.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/SettingsState.h"
#include "core/store/AccountStore.h"
#include "core/store/ServiceLink.h"

#include "../AppHarness.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace AccountViewsTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

// The limit is fixed at 100, so the credits used read directly as the percentage the menu shows:
// 42 of 100 gives "42%".
JSON accountViewsQuota(double used)
{
    return JSON::object({{"creditsLimit", 100.0}, {"creditsUsed", used}});
}

// Each test gets its own store, scripted backend and shown window. The layers are built on the
// stack with the window as parent, so they go before the window does.
class AccountViewsTest : public ::testing::Test {
protected:
    AppHarness app{false};
    // The backend keeps to the harness's virtual clock through a pointer, so app has to be
    // declared before it.
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&app.time);
    QWidget window;
    // Owned by the window through its parent, so nothing here deletes it.
    QWidget* anchor = new QWidget(&window);

    void SetUp() override
    {
        launch(app.service().connect(backend));
        drainEvents();
        window.resize(1040, 760);
        // The anchor sits near the bottom edge: it ends at 700 + 32 = 732 of 760, which leaves 28
        // px below it and 700 above for a menu to open into.
        anchor->setGeometry(20, 700, 32, 32);
        window.show();
    }

    // Menus and message boxes are windows of their own and would otherwise outlive the test. They
    // are closed and their events drained while the service still has its state; the second drain
    // takes what the reset itself queued.
    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu*>(widget) || qobject_cast<QMessageBox*>(widget))
                widget->close();
        }
        drainEvents();
        app.service().resetAll();
        drainEvents();
    }

    // Delivers the key to the target without regard to focus and tells whether it was taken. Qt
    // passes an ignored key on to the parents up to the window, so false means that none of them
    // wanted it either.
    static bool send(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
};

} // namespace

TEST_F(AccountViewsTest, TheMenuLeadsWithTheWeeksUsageAndUpdatesItInPlace)
{
    // A fallback, not a one-time answer, because it has to serve both this refresh and the
    // repeated one further down.
    backend->setFallback("api:user/quota", {accountViewsQuota(42)});
    // The figures have to be in the store before the menu opens, since this test expects the usage
    // entry to be there from the start.
    run(app.accountStore().refreshUsage());
    QMenu* menu = AccountMenu::openMenu(anchor, accountMenuModels(*app.context));
    ASSERT_TRUE(menu);
    QAction* entry = menu->actions().first();
    // In a QMenu the text after a tab goes in the shortcut column, so the percentage stands apart
    // from the label while both remain one string.
    EXPECT_EQ(entry->text(), "Weekly usage\t42%");
    ASSERT_TRUE(entry->menu());
    QMenu* submenu = entry->menu();
    // Without on-demand spend: the weekly row, a separator, "Usage & Billing".
    ASSERT_EQ(submenu->actions().size(), 3);
    EXPECT_TRUE(submenu->actions()[1]->isSeparator());
    EXPECT_EQ(submenu->actions()[2]->text(), "Usage & Billing");
    QStringList titles;
    // Separators become "-", so one comparison covers the entries, their order and where the
    // dividing line falls.
    for (QAction* action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, QStringList({"Weekly usage\t42%", "Settings", "About", "Report an issue", "-", "Log out"}));
    // Just above the anchor, its left edge on the anchor's.
    EXPECT_EQ(menu->geometry().left(), window.mapToGlobal(anchor->pos()).x());
    EXPECT_LE(menu->geometry().bottom(), window.mapToGlobal(anchor->pos()).y());

    // The same reading again changes nothing; another replaces the figures
    // without moving the entry.
    run(app.accountStore().refreshUsage());
    // The pointers are compared, not the texts: an unchanged reading must not rebuild a submenu
    // the user may have open.
    EXPECT_EQ(entry->menu(), submenu);
    backend->setFallback("api:user/quota", {accountViewsQuota(50)});
    run(app.accountStore().refreshUsage());
    drainEvents();
    // The entry must be the same object after the change, because removing and adding it again
    // would move it under the pointer.
    EXPECT_EQ(menu->actions().first(), entry);
    EXPECT_EQ(entry->text(), "Weekly usage\t50%");

    // Fetched again because new figures may come with a new submenu, so the pointer taken before
    // the refresh can't be relied on.
    submenu = entry->menu();
    submenu->actions()[2]->trigger();
    EXPECT_TRUE(app.context->settingsState().isOpen());
    EXPECT_EQ(app.context->settingsState().page(), SettingsState::Page::usage);
}

TEST_F(AccountViewsTest, WithoutFiguresSettingsComesFirstUntilTheRefreshBringsThem)
{
    // The hold has to be in place before the menu opens; otherwise the figures could arrive before
    // the first check, and the menu without them would never be seen.
    const auto quota = backend->hold("api:user/quota");
    QMenu* menu = AccountMenu::openMenu(anchor, accountMenuModels(*app.context));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().first()->text(), "Settings");
    quota->answer(accountViewsQuota(7));
    drainEvents();
    // The menu stays open while the answer arrives, so the usage entry is inserted ahead of
    // "Settings" in the menu already on screen.
    EXPECT_EQ(menu->actions().first()->text(), "Weekly usage\t7%");

    // "Report an issue" shows the issue sheet once.
    FeedbackSheets& feedback = app.context->feedback();
    int changes = 0;
    // Counts the signals, because the kind on show would look the same after one trigger or two.
    // The second trigger must not announce a sheet that is already showing.
    QObject::connect(&feedback, &FeedbackSheets::showingChanged, [&changes] { ++changes; });
    // With the usage entry at 0, "Settings" at 1 and "About" at 2, the issue entry is at index 3.
    // This holds only after the quota answer above; without the usage entry it would be one lower.
    menu->actions()[3]->trigger();
    menu->actions()[3]->trigger();
    EXPECT_EQ(feedback.showing(), FeedbackSheets::Kind::issue);
    EXPECT_EQ(changes, 1);
}

// Runs the question three times: dismissed with Escape, refused with its button, then confirmed.
// The first two rounds must leave the session as it was, or the later rounds would start from the
// wrong state.
TEST_F(AccountViewsTest, SignOutAsksFirstAndClosesTheSettings)
{
    DesktopSession& session = app.context->session();
    // Set by hand so that the refusals have a phase to preserve and the confirmation has one to
    // change.
    session.setPhase(DesktopSession::Phase::signedIn);
    SettingsState& settings = app.context->settingsState();
    settings.open(SettingsState::Page::account);

    // The call returns while the box is still open, so the test can press its keys and buttons.
    // With a parent the box blocks only that window; the last round passes none and gets an
    // application-wide box.
    QMessageBox* box = AccountMenu::confirmSignOut(app.context->session(), app.context->settingsState(), &window);
    EXPECT_EQ(box->text(), "Sign out?");
    EXPECT_EQ(box->informativeText(), "You’ll need to sign in again to use Pelmar.");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QTest::keyClick(box, Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(session.phase(), DesktopSession::Phase::signedIn);
    EXPECT_TRUE(settings.isOpen());

    box = AccountMenu::confirmSignOut(app.context->session(), app.context->settingsState(), &window);
    // button() gives null when the box has no standard Cancel button; then the second of its
    // buttons is taken as the refusal.
    box->button(QMessageBox::Cancel) ? box->button(QMessageBox::Cancel)->click() : box->buttons()[1]->click();
    drainEvents();
    EXPECT_EQ(session.phase(), DesktopSession::Phase::signedIn);

    box = AccountMenu::confirmSignOut(app.context->session(), app.context->settingsState(), nullptr);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    // The confirming button is found by its text. The loop ends at the click, as the click closes
    // the box whose buttons are being walked.
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == "Sign out") {
            button->click();
            break;
        }
    }
    drainEvents();
    EXPECT_FALSE(settings.isOpen());
    EXPECT_EQ(session.phase(), DesktopSession::Phase::signedOut);
    // Signing out also lets go of the connection: the service the fixture connected has no backend
    // afterwards.
    EXPECT_FALSE(app.service().backend());
}

TEST_F(AccountViewsTest, TheAboutPanelCopiesItsVersionAndKeepsTheKeys)
{
    // The application version is global to the process, so it is kept here and put back at the end
    // for the tests that follow.
    const QString version = QCoreApplication::applicationVersion();
    // The layer is never opened directly. It follows the account state, so showAbout and
    // setAboutOpen are what bring its card and take it away.
    AboutLayer layer(app.context->theme(), app.context->sleeper(), app.context->account(), &window);
    layer.setGeometry(window.rect());
    AccountState& account = app.context->account();
    EXPECT_FALSE(layer.isVisible());

    QCoreApplication::setApplicationVersion(QString());
    account.showAbout();
    ASSERT_TRUE(layer.aboutCard());
    EXPECT_TRUE(layer.isVisible());
    // The open panel is also recorded in the context's shared flags, where code that doesn't know
    // the layer can see it.
    EXPECT_TRUE(app.context->flags().aboutIsOpen);
    EXPECT_FALSE(layer.aboutCard()->versionLabel()->isVisible());
    // A disabled button can't take the focus, which is why the card itself has to hold it here.
    EXPECT_FALSE(layer.aboutCard()->copyButton()->isEnabled());
    EXPECT_EQ(window.focusWidget(), layer.aboutCard()) << "nothing to copy: the card holds the keyboard";
    account.setAboutOpen(false);

    // With a version, "Copy version info" holds the keyboard as it opens.
    QCoreApplication::setApplicationVersion("1.4.2");
    account.showAbout();
    // Asked for again after reopening. The version was changed while the panel was closed, and the
    // label below shows that each opening reads it afresh.
    CopyVersionButton* copy = layer.aboutCard()->copyButton();
    EXPECT_EQ(window.focusWidget(), copy);
    EXPECT_EQ(layer.aboutCard()->versionLabel()->text(), "Version 1.4.2");
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Version: 1.4.2\nRelease Track: stable\nOS: linux");
    EXPECT_EQ(copy->text(), "Copied");
    // Each copy restarts the 1.2 s of "Copied". The second click comes at 1.0 s, so the label must
    // hold until 2.2 s: at 2.1 s it still reads "Copied", and 100 ms later it is back. Had the
    // first timer kept running, it would have ended at 1.2 s.
    app.advance(std::chrono::milliseconds(1000));
    copy->click();
    app.advance(std::chrono::milliseconds(1100)); // 2.1 s: past the first copy's 1.2 s
    EXPECT_EQ(copy->text(), "Copied");
    app.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(copy->text(), "Copy version info");

    // Keys: Return is swallowed, Escape with a modifier passes, Escape closes.
    EXPECT_TRUE(send(&layer, Qt::Key_Return));
    // Qt reports the keypad's Enter as a key of its own with KeypadModifier set, so that modifier
    // must not count as one the user held down.
    EXPECT_TRUE(send(&layer, Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_FALSE(send(&layer, Qt::Key_Escape, Qt::ShiftModifier));
    EXPECT_TRUE(account.aboutOpen());
    // A click on the card keeps it; one on the backdrop closes it.
    QTest::mouseClick(layer.aboutCard(), Qt::LeftButton, {}, QPoint(40, 120));
    EXPECT_TRUE(account.aboutOpen());
    send(&layer, Qt::Key_Escape);
    EXPECT_FALSE(account.aboutOpen());
    EXPECT_FALSE(layer.isVisible());
    account.showAbout();
    // The point is in the layer's coordinates, close to its corner and so outside the card.
    QTest::mouseClick(&layer, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(account.aboutOpen());
    QCoreApplication::setApplicationVersion(version);
}

// The consent card keeps its 600 pt where the window has room for it; in a
// smaller one, down to the smallest of 512 × 520, it takes the window less
// a margin on either side, its close button and "Connect" inside it.
TEST_F(AccountViewsTest, InASmallWindowTheConsentCardStaysInside)
{
    DesktopConnector& connector = app.context->connector();
    // Stands in for opening the browser: it reports success and opens nothing.
    BrowserSignIns browsers([](const QUrl&) { return true; });
    ConnectConsentLayer layer(app.context->theme(), app.context->keyHooks(), connector, browsers, &window);
    auto go = []() -> QCoro::Task<> { co_return; };
    connector.askConsent("Acme Widgets", nullptr, go);
    ASSERT_TRUE(layer.dialog());
    const Look& look = app.context->theme().look();
    // Only the layer is resized; the window keeps its 1040 × 760. With px(600) at 600 the first
    // size leaves room for the full card, while in the second the bare 512 is already too narrow,
    // so the margins decide the width.
    for (const QSize size : {QSize(1040, 760), QSize(512, 520)}) {
        SCOPED_TRACE(size.width());
        layer.setGeometry(QRect(QPoint(), size));
        // Lets the layout settle before any geometry is read; the buttons' places depend on it.
        test::drainEvents();
        ConnectConsentDialog* dialog = layer.dialog();
        EXPECT_EQ(dialog->width(), std::min(look.px(600), size.width() - 2 * SheetRoom::margin(look)));
        EXPECT_TRUE(layer.rect().contains(dialog->geometry()));
        for (QWidget* button : {static_cast<QWidget*>(dialog->closeButton()), static_cast<QWidget*>(dialog->connectButton())}) {
            // The button's corner is mapped into the layer because the dialog's geometry is given
            // in the layer's coordinates; the two can be compared only there.
            const QRect at(button->mapTo(&layer, QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->geometry().contains(at)) << button->metaObject()->className();
        }
    }
    // The connector belongs to the context and outlives the layer and the sign-ins made here, so
    // the question is withdrawn before they go.
    connector.dismiss();
}

TEST_F(AccountViewsTest, TheConsentCardAnswersItsKeysAndTheBackdrop)
{
    DesktopConnector& connector = app.context->connector();
    BrowserSignIns browsers([](const QUrl&) { return true; });
    ConnectConsentLayer layer(app.context->theme(), app.context->keyHooks(), connector, browsers, &window);
    layer.setGeometry(window.rect());
    EXPECT_FALSE(layer.isVisible());
    int ran = 0;
    // Counts at the call and hands back the task of an inner coroutine that captures nothing. If
    // this lambda were the coroutine, its body would reach ran through the lambda object, which
    // would then have to outlive the task.
    auto go = [&ran]() -> QCoro::Task<> {
        ++ran;
        return []() -> QCoro::Task<> { co_return; }();
    };

    connector.askConsent("Acme Widgets", nullptr, go);
    ASSERT_TRUE(layer.dialog());
    EXPECT_TRUE(layer.isVisible());
    // The key hooks are told that a question is up, so keys handled elsewhere can take it into
    // account.
    EXPECT_TRUE(app.context->keyHooks().consentAsking());
    ConnectConsentDialog* dialog = layer.dialog();
    EXPECT_FALSE(dialog->summaryLabel()->isVisible()) << "an empty summary leaves no gap";
    // The note, when there is one, comes last, after the small print; without one the list is the
    // small print alone.
    EXPECT_EQ(dialog->finePrint(), dialog->consent().smallPrint + (dialog->consent().note
                                                                       ? QStringList{*dialog->consent().note}
                                                                       : QStringList{}));
    // Return agrees and Escape refuses only when pressed plainly. With a modifier they are left
    // for others, and the question stays.
    EXPECT_FALSE(send(&layer, Qt::Key_Return, Qt::ControlModifier));
    EXPECT_FALSE(send(&layer, Qt::Key_Escape, Qt::ShiftModifier));
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(connector.asking()) << "a click on the card keeps it";
    // The question ends at once, but the layer stays until the card has faded, hence the wait
    // below. Leaving by the backdrop counts as a refusal, so ran stays 0.
    QTest::mouseClick(&layer, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(connector.asking());
    EXPECT_TRUE(waitUntil([&] { return !layer.isVisible(); })) << "gone once the card has faded";
    EXPECT_EQ(ran, 0);

    connector.askConsent("Acme Widgets", nullptr, go);
    // Keypad Enter agrees as Return does, in spite of its modifier. ran goes to 1 here and must
    // still be 1 after the Escape in the next round.
    EXPECT_TRUE(send(&layer, Qt::Key_Enter, Qt::KeypadModifier));
    drainEvents();
    EXPECT_EQ(ran, 1);
    connector.askConsent("Acme Widgets", nullptr, go);
    EXPECT_TRUE(send(&layer, Qt::Key_Escape));
    drainEvents();
    EXPECT_EQ(ran, 1);

    // While a sign-in waits in the browser only the strip shows; its Cancel
    // gives the sign-in up.
    std::optional<std::optional<QUrl>> ended;
    std::unique_ptr<BrowserSignIn> browser = browsers.make();
    // ended has two levels: the outer one tells that the callback came, the inner one whether it
    // brought an address. Cancelling must give a filled outer value with an empty inner one, which
    // a single optional couldn't tell from no callback at all.
    ASSERT_TRUE(browser->start(QUrl("https://auth.test/a"), [&ended](std::optional<QUrl> url) { ended = url; }));
    EXPECT_TRUE(layer.isVisible());
    EXPECT_TRUE(layer.strip()->isVisible());
    EXPECT_FALSE(layer.dialog());
    QTest::mouseClick(layer.stripCancel(), Qt::LeftButton);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(*ended);
    EXPECT_TRUE(waitUntil([&] { return !layer.isVisible(); }));
}

// The consent card and the dim behind it fade in as the card grows to its
// size, and out again; a new question replaces the old card with the same
// motion. Under Reduce Motion the card is at once there or gone.
TEST_F(AccountViewsTest, TheConsentCardComesAndGoesWithItsMotion)
{
    DesktopConnector& connector = app.context->connector();
    BrowserSignIns browsers([](const QUrl&) { return true; });
    ConnectConsentLayer layer(app.context->theme(), app.context->keyHooks(), connector, browsers, &window);
    layer.setGeometry(window.rect());
    auto go = []() -> QCoro::Task<> { co_return; };

    connector.askConsent("Acme Widgets", nullptr, go);
    ASSERT_TRUE(layer.dialog());
    // Checked right after the question, with no events handled in between, so the motion has to
    // start within the call itself.
    EXPECT_TRUE(layer.dialog()->motion()->isMoving());
    EXPECT_LT(layer.dim(), 1);
    // The first card has to be fully there before the second question, so that the dim seen
    // afterwards belongs to the change of cards.
    ASSERT_TRUE(waitUntil([&] { return layer.dim() == 1; }));
    // Kept to recognise the old card, which lives on as leavingDialog while it fades.
    ConnectConsentDialog* first = layer.dialog();
    connector.askConsent("Other App", nullptr, go);
    ASSERT_TRUE(layer.dialog());
    EXPECT_NE(layer.dialog(), first);
    EXPECT_EQ(layer.leavingDialog(), first) << "the old card leaves as the new one comes";
    ASSERT_TRUE(waitUntil([&] { return !layer.leavingDialog() && layer.dim() == 1; }));

    connector.dismiss();
    // dialog() is empty as soon as the question is dismissed; only leavingDialog still holds the
    // card until the fade ends.
    EXPECT_FALSE(layer.dialog());
    ASSERT_TRUE(layer.leavingDialog());
    EXPECT_TRUE(layer.isVisible()) << "the dim fades with the card";
    ASSERT_TRUE(waitUntil([&] { return !layer.isVisible(); }));
    EXPECT_EQ(layer.dim(), 0);

    // Set before the next question. From here on nothing waits: the card and the dim must have
    // their final state as soon as each call returns.
    app.context->theme().setReduceMotion(true);
    connector.askConsent("Acme Widgets", nullptr, go);
    ASSERT_TRUE(layer.dialog());
    EXPECT_FALSE(layer.dialog()->motion()->isMoving());
    EXPECT_EQ(layer.dim(), 1);
    connector.dismiss();
    EXPECT_FALSE(layer.leavingDialog());
    EXPECT_FALSE(layer.isVisible());
}

} // namespace AccountViewsTests
