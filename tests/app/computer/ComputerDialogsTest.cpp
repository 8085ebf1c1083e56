/*
 * Tests the dialogs about the shared computer on three levels. Static functions are checked as
 * tables: which dialog the facts and the pending ask lead to, and what a key does in it. The
 * progress memory and its bar are tested alone, and the rest drives a real window holding the
 * dialog layer. There a test raises a dialog through the window's ask or the rebuild driver, moves
 * virtual time on, then presses keys or buttons and reads the state back from the store, the
 * window and the layer.
 */
#include "app/computer/ComputerDialogs.h"
#include "app/computer/ComputerPills.h"
#include "app/computer/private/DialogCard.h"
#include "app/computer/private/RebuildDialog.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "app/ui/Theme.h"
#include "core/computer/RebuildDriver.h"
#include "core/computer/RebuildWords.h"
#include "core/store/ComputerStore.h"

#include "app/computer/ComputerAroundFixture.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ComputerDialogsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using Kind = RebuildLock::Kind;
using Esc = RebuildDriver::Escalation;

// The flag is part of what the dialog choice looks at: while the computer is unreachable, a
// recovery asked with false opens its confirmation, but one asked with true stays behind the
// unreachable dialog.
const ComputerAsk askUpdate{ComputerAsk::Kind::update, false};
const ComputerAsk askFromSidebar{ComputerAsk::Kind::recover, true};
const ComputerAsk askFromDialog{ComputerAsk::Kind::recover, false};

// Facts are filled by position: the running kind, the failure, the escalation and whether the
// rebuild is in the background. A failure wins over an ask only while no kind is running.
// Reconnecting counts as a kind, yet it lets an ask through until it becomes unreachable.
TEST(ComputerDialogChoice, TheDriverFirstThenTheQuestion)
{
    // The 7 must come back in the dialog, together with the kind of the failed request.
    const RebuildDriver::Failure failure{7, RebuildDriver::Request::reset()};
    struct Case {
        const char* name;
        ComputerDialogFacts facts;
        std::optional<ComputerAsk> ask;
        std::optional<ComputerDialog> want;
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt, std::nullopt},
        {"a failure while free", {std::nullopt, failure}, askUpdate, ComputerDialog::failed(Kind::reset, 7)},
        {"a failure under a rebuild waits", {Kind::update, failure}, std::nullopt,
         ComputerDialog::rebuild(Kind::update, false)},
        {"a rebuild in the background", {Kind::reset, {}, {}, true}, askFromSidebar, std::nullopt},
        {"taking longer", {Kind::recover, {}, Esc::takingLonger}, std::nullopt,
         ComputerDialog::rebuild(Kind::recover, true)},
        {"unreachable over the sidebar's ask", {Kind::reconnecting, {}, Esc::unreachable}, askFromSidebar,
         ComputerDialog::unreachable()},
        {"unreachable with its own ask", {Kind::reconnecting, {}, Esc::unreachable}, askFromDialog,
         ComputerDialog::recoverConfirm(false)},
        {"unreachable with no ask", {Kind::reconnecting, {}, Esc::unreachable}, std::nullopt,
         ComputerDialog::unreachable()},
        {"reconnecting asks the update", {Kind::reconnecting}, askUpdate, ComputerDialog::update()},
        {"reconnecting taking longer, no ask", {Kind::reconnecting, {}, Esc::takingLonger}, std::nullopt, std::nullopt},
        {"the sidebar's recovery", {}, askFromSidebar, ComputerDialog::recoverConfirm(true)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputerDialogLayer::dialog(c.facts, c.ask), c.want) << c.name;
}

// A key is handled in two steps, and each has its table here: classify() sorts the press without
// knowing the dialog, then keyAction() turns the sort into an action for the dialog on show.
TEST(ComputerDialogChoice, KeyTable)
{
    struct Press {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool about;
        DialogKey want;
    };
    // Control is looked at before the key, so Ctrl+Return passes on instead of confirming. Shift
    // and Alt turn Return and Escape into other keys, while the keypad modifier is let through
    // because Qt sets it on the keypad's own Enter.
    const Press presses[] = {
        {Qt::Key_Q, Qt::ControlModifier, false, DialogKey::passOn},
        {Qt::Key_Return, Qt::ControlModifier, false, DialogKey::passOn},
        {Qt::Key_A, Qt::NoModifier, true, DialogKey::passOn},
        {Qt::Key_Escape, Qt::NoModifier, false, DialogKey::escape},
        {Qt::Key_Return, Qt::NoModifier, false, DialogKey::confirm},
        {Qt::Key_Enter, Qt::KeypadModifier, false, DialogKey::confirm},
        {Qt::Key_Space, Qt::NoModifier, false, DialogKey::confirm},
        {Qt::Key_Return, Qt::ShiftModifier, false, DialogKey::other},
        {Qt::Key_Escape, Qt::AltModifier, false, DialogKey::other},
        {Qt::Key_A, Qt::NoModifier, false, DialogKey::other},
    };
    for (const Press& p : presses)
        EXPECT_EQ(ComputerDialogLayer::classify(p.key, p.modifiers, p.about), p.want) << p.key;

    using A = DialogKeyAction;
    struct Row {
        ComputerDialog dialog;
        A escape;
        A confirm;
    };
    // Return doesn't always do what the main button does. On a recovery's confirmation and on a
    // failure it acts like Escape, so a stray Return neither starts a recovery nor retries one. A
    // rebuild that takes longer keeps waiting on either key, where an ordinary one goes to the
    // background on Return.
    const Row rows[] = {
        {ComputerDialog::rebuild(Kind::update, false), A::nothing, A::continueInBackground},
        {ComputerDialog::rebuild(Kind::reset, true), A::keepWaiting, A::keepWaiting},
        {ComputerDialog::recoverConfirm(true), A::clearAsk, A::clearAsk},
        {ComputerDialog::failed(Kind::update, 1), A::clearFailure, A::clearFailure},
        {ComputerDialog::unreachable(), A::nothing, A::askRecover},
        {ComputerDialog::update(), A::clearAsk, A::startUpdate},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ComputerDialogLayer::keyAction(r.dialog, DialogKey::escape), r.escape);
        EXPECT_EQ(ComputerDialogLayer::keyAction(r.dialog, DialogKey::confirm), r.confirm);
        EXPECT_EQ(ComputerDialogLayer::keyAction(r.dialog, DialogKey::other), A::nothing);
    }
}

// The memory keeps the furthest value under each key, and the key joins the kind and the
// operation's id. A new operation may therefore start lower than the last one stood, but within
// one key a lower value is answered with the highest seen: 0.4 after 0.5 gives 0.5.
TEST(RebuildProgress, NeverMovesBackWithinOneOperation)
{
    RebuildProgressMemory memory;
    EXPECT_DOUBLE_EQ(memory.take(RebuildDialog::progressKey(Kind::update, std::nullopt), 0.3), 0.3);
    EXPECT_EQ(RebuildDialog::progressKey(Kind::update, std::nullopt), "update:");
    const QString key = RebuildDialog::progressKey(Kind::update, QString("op1"));
    EXPECT_EQ(key, "update:op1");
    // The operation is named: its own key starts from the store's value.
    EXPECT_DOUBLE_EQ(memory.take(key, 0.2), 0.2);
    EXPECT_DOUBLE_EQ(memory.take(key, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(memory.take(key, 0.4), 0.5);
    EXPECT_EQ(RebuildProgressRow::percentText(0.5), "50%");
    // 42.5 rounds up; cutting the fraction off would show 42%.
    EXPECT_EQ(RebuildProgressRow::percentText(0.425), "43%");
}

// The text and the bar follow a new value differently: the text jumps to it while the bar travels.
TEST(RebuildProgress, TheBarEasesToEachNewValue)
{
    AppHarness h(false);
    RebuildProgressRow row(h.context->theme());
    row.setProgress(0.2);
    EXPECT_DOUBLE_EQ(row.drawnProgress(), 0.2) << "the first value stands at once";
    row.resize(300, 18);
    row.show();
    row.setProgress(0.6);
    EXPECT_EQ(row.accessibleName(), "60%") << "the percentage changes at once";
    EXPECT_DOUBLE_EQ(row.drawnProgress(), 0.2) << "the bar sets off from where it stood";
    // Only a value strictly between the two ends shows that the bar travels instead of jumping.
    // These waits run the real event loop for up to a second, as the harness's virtual clock isn't
    // moved in this test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.drawnProgress() > 0.2 && row.drawnProgress() < 0.6; }, 1000));
    // An exact comparison, so the bar has to land on the value itself and not just near it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.drawnProgress() == 0.6; }, 1000));

    // Switched on after the row was made, so the row must heed the setting at the next value and
    // not only when built.
    h.context->theme().setReduceMotion(true);
    row.setProgress(0.9);
    EXPECT_DOUBLE_EQ(row.drawnProgress(), 0.9) << "Reduce Motion";
}

// A window with a text field, a Ctrl+Q action and the dialog layer.
class ComputerDialogsView : public ComputerAround {
protected:
    // A derived member, so the window and its child widgets are gone before the base class
    // destroys the harness whose context the layer's models came from.
    QWidget host;
    QLineEdit* field = nullptr;
    ComputerDialogLayer* layer = nullptr;
    int quits = 0;

    // The base must connect the store first. The host has no layout, so the layer is stretched
    // over it by hand, and the window is made active because a field in an inactive window doesn't
    // get the keyboard focus.
    void SetUp() override
    {
        ComputerAround::SetUp();
        host.resize(1040, 760);
        field = new QLineEdit(&host);
        auto* quit = new QAction(&host);
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        host.addAction(quit);
        QObject::connect(quit, &QAction::triggered, [this] { ++quits; });
        layer = new ComputerDialogLayer(computerDialogModels(*h.context), &host);
        layer->setGeometry(host.rect());
        host.show();
        QApplication::setActiveWindow(&host);
        field->setFocus();
    }
    // Null while no card is up, so a test makes sure a dialog is shown before it reaches through
    // this.
    SimpleDialog* simple() const { return layer->card() ? layer->card()->simple() : nullptr; }
    // Sends the key to the widget that has the focus, as a keyboard would, and falls back to the
    // window itself. Tests can thus see whether a dialog really took the keyboard away from the
    // field.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &host;
        QTest::keyClick(target, Qt::Key(code), modifiers);
        h.advance(0ms);
    }
};

// No agent is selected here, which is the reason for the refusal. The update button stays
// clickable and answers with a text in the dialog, unlike the recover buttons, which are disabled.
TEST_F(ComputerDialogsView, AnUpdateWithNoAgentOpenIsRefusedAndStays)
{
    ASSERT_TRUE(field->hasFocus());
    window().setComputerAsk(askUpdate);
    ASSERT_EQ(layer->shown(), ComputerDialog::update());
    EXPECT_TRUE(h.context->flags().computerDialogShown);
    EXPECT_FALSE(layer->isHidden());
    EXPECT_FALSE(field->hasFocus()) << "no field keeps the keyboard under a dialog";
    // The pixel lies in the window's corner, away from the card, so it shows the dim laid over the
    // window.
    const QImage shot = host.grab().toImage();
    EXPECT_LT(qGray(shot.pixel(5, 5)), 160) << "the window is dimmed";
    ASSERT_TRUE(simple());
    EXPECT_EQ(simple()->title(), "Update Pelmar's Computer?");
    EXPECT_TRUE(simple()->refusal().isEmpty());

    key(Qt::Key_A);
    EXPECT_TRUE(field->text().isEmpty());
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1) << "menu shortcuts still work";

    QTest::mouseClick(simple()->button("Update Pelmar's Computer"), Qt::LeftButton);
    EXPECT_EQ(simple()->refusal(), "Open an agent to update the shared computer.");
    // A refusal doesn't answer the ask, so the dialog stays until Escape clears it.
    EXPECT_EQ(window().computerAsk(), askUpdate);
    // Return takes the same way as the button and meets the same refusal.
    key(Qt::Key_Return);
    EXPECT_EQ(simple()->refusal(), "Open an agent to update the shared computer.");

    key(Qt::Key_Escape);
    EXPECT_FALSE(window().computerAsk());
    EXPECT_FALSE(layer->shown());
    EXPECT_TRUE(layer->isHidden());
    EXPECT_FALSE(h.context->flags().computerDialogShown);
}

TEST_F(ComputerDialogsView, UnreachableLeadsToItsOwnRecoveryQuestion)
{
    select("a1");
    // The connection has to be up once before its loss is reported, so that this is a reconnect.
    h.service().apply(BackendEvent::Connection{true});
    h.advance(0ms);
    h.service().apply(BackendEvent::Connection{false});
    // Stops as soon as the driver escalates. The bound of 400 virtual seconds keeps the loop from
    // running forever, and the asserts below tell an escalation from a loop that ran out.
    for (int i = 0; i < 400 && h.computers().rebuild().escalation() != Esc::unreachable; ++i)
        h.advance(1s);
    ASSERT_EQ(h.computers().rebuild().lock().kind, Kind::reconnecting);
    ASSERT_EQ(h.computers().rebuild().escalation(), Esc::unreachable);
    window().setComputerAsk(askFromSidebar);
    ASSERT_EQ(layer->shown(), ComputerDialog::unreachable());
    EXPECT_EQ(simple()->title(), "Couldn't Reach Pelmar's Computer");

    // A backdrop click and Escape do nothing here.
    QTest::mouseClick(layer->card(), Qt::LeftButton, {}, QPoint(5, 5));
    key(Qt::Key_Escape);
    EXPECT_EQ(layer->shown(), ComputerDialog::unreachable());

    DialogButton* recover = simple()->button("Recover Pelmar's Computer");
    ASSERT_TRUE(recover && recover->isEnabled());
    QTest::mouseClick(recover, Qt::LeftButton);
    // The button's own ask has replaced the sidebar's. Only the flag differs, and it is what lets
    // the confirmation come up over the unreachable state.
    EXPECT_EQ(window().computerAsk(), askFromDialog);
    ASSERT_EQ(layer->shown(), ComputerDialog::recoverConfirm(false));
    EXPECT_EQ(simple()->title(), "Recover Pelmar's Computer?");
    // Its Escape answers it; the unreachable dialog is back.
    key(Qt::Key_Escape);
    EXPECT_FALSE(window().computerAsk());
    EXPECT_EQ(layer->shown(), ComputerDialog::unreachable());
}

TEST_F(ComputerDialogsView, AGroupChatRefusesRecoveries)
{
    select("a1");
    // The refused call turns the reset into a failure once the driver has had some virtual seconds
    // to see it.
    backend->fail("forceRecreateTarnBox", std::runtime_error("refused"));
    h.computers().rebuild().requestReset();
    for (int i = 0; i < 5; ++i)
        h.advance(1s);
    ASSERT_TRUE(h.computers().rebuild().failure());
    ASSERT_EQ(layer->shown()->type, ComputerDialog::Type::failed);
    EXPECT_TRUE(simple()->button("Retry Reset")->isEnabled());
    EXPECT_EQ(simple()->button("Retry Reset")->style(), DialogButton::Style::destructive);

    // The failure dialog is already open, so its button has to follow the change of chat.
    select("g1");
    ASSERT_FALSE(h.computers().rebuild().isAgentOpen());
    EXPECT_FALSE(simple()->button("Retry Reset")->isEnabled());
    QTest::mouseClick(simple()->button("Dismiss"), Qt::LeftButton);
    EXPECT_FALSE(layer->shown());

    window().setComputerAsk(askFromSidebar);
    ASSERT_EQ(layer->shown(), ComputerDialog::recoverConfirm(true));
    DialogButton* recover = simple()->button("Recover Pelmar's Computer");
    EXPECT_FALSE(recover->isEnabled());
    QTest::mouseClick(recover, Qt::LeftButton);
    // The one call is the reset made at the start; the click on the disabled button added none.
    EXPECT_EQ(backend->count("forceRecreateTarnBox"), 1);
    // A backdrop click answers a confirmation.
    QTest::mouseClick(layer->card(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(window().computerAsk());
}

// Follows one rebuild from the confirmation to the progress dialog, to the pill and back. The
// dialog and the pill take turns: while one is shown, the other is not.
TEST_F(ComputerDialogsView, TheProgressListsItsStepsAndGoesToTheBackground)
{
    // Shares the host with the layer but lives on the stack, so it is destroyed before the host,
    // as a child on the stack must be.
    ComputerPills pills(h.store(), h.context->theme(), &host);
    pills.setGeometry(host.rect());
    select("a1");
    // The call stays unanswered until the end of the test, which keeps the rebuild running while
    // the dialogs are looked at.
    auto held = backend->hold("forceRecreateTarnBox");
    window().setComputerAsk(askFromSidebar);
    QTest::mouseClick(simple()->button("Recover Pelmar's Computer"), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_FALSE(window().computerAsk());
    // The sidebar's recovery runs as a reset, hence the title and the six steps below. A recovery
    // asked of the driver by requestRecover() has its own kind and four steps.
    ASSERT_EQ(h.computers().rebuild().lock().kind, Kind::reset);
    ASSERT_TRUE(layer->shown() && layer->shown()->type == ComputerDialog::Type::rebuild);
    RebuildDialog* progress = layer->card()->progress();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->title(), "Resetting Pelmar's Computer");
    EXPECT_EQ(progress->stepRows().size(), 6);
    QScrollArea* area = progress->stepsArea();
    EXPECT_EQ(area->height(), area->widget()->layout()->sizeHint().height()) << "as tall as its list";
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(progress->stepRows().first()->step().state, RebuildSteps::State::active);
    EXPECT_FALSE(pills.shown());

    key(Qt::Key_Escape);
    EXPECT_TRUE(layer->shown()) << "Escape does nothing on the progress";
    // Space confirms, and confirming an ordinary rebuild sends it to the background.
    key(Qt::Key_Space);
    EXPECT_FALSE(layer->shown());
    ASSERT_TRUE(pills.shown());
    EXPECT_TRUE(pills.shown()->opensProgress);
    EXPECT_EQ(pills.shown()->title, "Resetting Pelmar's Computer");
    EXPECT_EQ(pills.pill()->accessibleName(), "View Pelmar's Computer progress");

    QTest::mouseClick(pills.pill(), Qt::LeftButton);
    ASSERT_TRUE(layer->shown());
    EXPECT_FALSE(pills.shown());
    // The memory belongs to the dialog, so bringing the progress back starts a new one with a
    // single key.
    EXPECT_EQ(layer->card()->progress()->furthest().size(), 1) << "a new dialog starts from the store's progress";
    held->answer(JSON::object({}));
}

} // namespace ComputerDialogsTests

namespace ComputerDialogsTests {

// Runs a recovery and then an update in one window. The first has to fail and be dismissed before
// the second starts, or its failure would still be waiting to be shown.
TEST_F(ComputerDialogsView, ARecoveryListsFourStepsAndAnUpdateSix)
{
    select("a1");
    auto reset = backend->hold("forceRecreateTarnBox");
    h.computers().rebuild().requestRecover();
    h.advance(0ms);
    ASSERT_EQ(layer->shown(), ComputerDialog::rebuild(Kind::recover, false));
    EXPECT_EQ(layer->card()->progress()->stepRows().size(), 4);
    EXPECT_EQ(layer->card()->progress()->stepRows().last()->step().label, "Reconnecting");
    reset->fail(std::runtime_error("refused"));
    for (int i = 0; i < 5; ++i)
        h.advance(1s);
    ASSERT_EQ(layer->shown()->type, ComputerDialog::Type::failed);
    EXPECT_EQ(simple()->title(), "Recover failed");
    // Return on a failure dismisses it and doesn't retry.
    key(Qt::Key_Return);
    EXPECT_FALSE(h.computers().rebuild().failure());

    auto update = backend->hold("recreateTarnBox");
    h.computers().rebuild().requestUpdate(false);
    h.advance(0ms);
    // An update shows in the background until it is brought forward.
    EXPECT_FALSE(layer->shown());
    // The dialog is expected right after this call, with no time moved on.
    h.computers().rebuild().showProgress();
    ASSERT_EQ(layer->shown(), ComputerDialog::rebuild(Kind::update, false));
    EXPECT_EQ(layer->card()->progress()->stepRows().size(), 6);
    // Ends the held call and gives the driver time to deal with the refusal before the fixture
    // goes.
    update->fail(std::runtime_error("refused"));
    for (int i = 0; i < 5; ++i)
        h.advance(1s);
}

// A press lands on whatever the window finds under it, as a real click does.
void pressAt(QWidget& host, QWidget* part, QPoint local)
{
    const QPoint inHost = part->mapTo(&host, local);
    QWidget* under = host.childAt(inHost);
    ASSERT_TRUE(under);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&host, inHost));
}

// Qt hands a press that a label or a disabled button doesn't take on to its parents, where it
// could be mistaken for a click on the dim. Each dialog is therefore pressed on its title, near
// two edges and on its disabled buttons, and must stay.
TEST_F(ComputerDialogsView, OnlyTheDimOutsideTheCardAnswersAClick)
{
    select("a1");
    backend->fail("forceRecreateTarnBox", std::runtime_error("refused"));
    h.computers().rebuild().requestReset();
    for (int i = 0; i < 5; ++i)
        h.advance(1s);
    ASSERT_TRUE(h.computers().rebuild().failure());
    select("g1"); // recoveries and their retries are disabled in a group

    struct Case {
        const char* what;
        std::function<void()> raise;
        std::function<bool()> stillShown;
        bool disabledButton;
    };
    // The failure comes first and needs no raising, as the refused reset already left it. It would
    // cover the asks, so the later cases depend on its being dismissed by the last press of its
    // round.
    const std::vector<Case> cases{
        {"failure", [] {}, [this] { return h.computers().rebuild().failure().has_value(); }, true},
        {"update", [this] { window().setComputerAsk(askUpdate); },
         [this] { return window().computerAsk() == askUpdate; }, false},
        {"recover", [this] { window().setComputerAsk(askFromSidebar); },
         [this] { return window().computerAsk() == askFromSidebar; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.raise();
        ASSERT_TRUE(layer->shown());
        // Fetched anew in each round, because the last press of a round closes the dialog.
        SimpleDialog* dialog = simple();
        ASSERT_TRUE(dialog);
        const QPoint title = dialog->findChildren<QLabel*>().first()->geometry().center();
        // The title, then points three pixels inside the top and the right edge.
        QList<QPoint> inside{title, {dialog->width() / 2, 3}, {dialog->width() - 3, dialog->height() / 2}};
        for (DialogButton* button : dialog->buttons())
            if (!button->isEnabled())
                inside << button->geometry().center();
        // Three points are fixed, so a longer list means that a disabled button was found. This
        // keeps the failure and recovery cases from passing without having pressed one.
        EXPECT_EQ(inside.size() > 3, c.disabledButton);
        for (const QPoint point : inside) {
            pressAt(host, dialog, point);
            EXPECT_TRUE(c.stillShown()) << "a press at " << point.x() << "," << point.y() << " inside the card";
        }
        // Counted from the dialog's top left corner, so it falls six pixels outside on both axes.
        pressAt(host, dialog, {-6, -6});
        EXPECT_FALSE(c.stillShown()) << "the dim just outside the card answers it";
    }
    EXPECT_FALSE(layer->shown());
}

} // namespace ComputerDialogsTests
