#include "app/requests/OwnerPasswordDialog.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace OwnerPasswordDialogTests {

using namespace pelmar;
using namespace pelmar::test;
using Check = OwnerPasswordDialog::Check;

namespace {

OwnerPasswordDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<OwnerPasswordDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// A check that answers from a script and keeps what it was handed.
struct ScriptedCheck {
    QList<Check> answers;
    QList<QByteArray> typed;

    DesktopOwnerAuthenticator::CheckPassword check()
    {
        return [this](QByteArray password) -> QCoro::Task<Check> { return answer(this, std::move(password)); };
    }
    static QCoro::Task<Check> answer(ScriptedCheck* self, QByteArray password)
    {
        self->typed.append(password);
        co_return self->answers.isEmpty() ? Check::Failed : self->answers.takeFirst();
    }
};

void type(const QString& password)
{
    ASSERT_TRUE(waitUntil([] { return openDialog() && !openDialog()->isChecking(); }));
    openDialog()->passwordField()->setText(password);
    openDialog()->accept();
}

TEST(OwnerPasswordDialog, ShowsTheReasonAsPlainTextAndTheFieldHidesWhatIsTyped)
{
    OwnerPasswordDialog dialog("Approve <b>$5</b> at acme.com", {});
    EXPECT_EQ(dialog.reasonLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.reasonLabel()->text(), "Approve <b>$5</b> at acme.com");
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.problemLabel()->isVisibleTo(&dialog));
}

// A wrong password keeps the prompt up, says so and empties the field; the
// right one then closes it as passed.
TEST(OwnerPasswordDialog, AWrongPasswordIsSaidAndTheNextTryCanPass)
{
    ScriptedCheck script{{Check::Wrong, Check::Passed}, {}};
    QTimer::singleShot(0, [] {
        type("wrong horse");
        ASSERT_TRUE(waitUntil([] { return openDialog() && openDialog()->problemLabel()->isVisible(); }));
        EXPECT_EQ(openDialog()->problemLabel()->text(), "That password didn't work. Try again.");
        EXPECT_TRUE(openDialog()->passwordField()->text().isEmpty());
        EXPECT_TRUE(openDialog()->passwordField()->isEnabled());
        type("right horse");
    });
    EXPECT_EQ(run(OwnerPasswordDialog::ask(nullptr, "Approve $5 at acme.com", script.check())), Check::Passed);
    EXPECT_EQ(script.typed, (QList<QByteArray>{"wrong horse", "right horse"}));
}

// While a password is checked, which takes a while when it is wrong, the
// field keeps the keyboard and takes no text, and Return there presses
// nothing: the keyboard falling to Cancel would have a second, impatient
// Return call the whole thing off.
TEST(OwnerPasswordDialog, WhileAPasswordIsCheckedTheKeyboardStaysInTheFieldAndReturnCancelsNothing)
{
    auto slowCheck = [](QByteArray password) -> QCoro::Task<Check> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        co_return password == "right horse" ? Check::Passed : Check::Wrong;
    };
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
        OwnerPasswordDialog* dialog = openDialog();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog->passwordField(); }));
        QTest::keyClicks(dialog->passwordField(), "wrong horse");
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        ASSERT_TRUE(dialog->isChecking());
        EXPECT_EQ(QApplication::focusWidget(), dialog->passwordField());
        QTest::keyClicks(QApplication::focusWidget(), "x");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(dialog->passwordField()->text().isEmpty()) << "the field took text while checking";
        EXPECT_TRUE(dialog->isVisible()) << "Return while checking closed the prompt";
        ASSERT_TRUE(waitUntil([&] { return !dialog->isChecking(); }));
        EXPECT_EQ(QApplication::focusWidget(), dialog->passwordField());
        QTest::keyClicks(dialog->passwordField(), "right horse");
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    });
    EXPECT_EQ(run(OwnerPasswordDialog::ask(nullptr, "Approve $5 at acme.com", slowCheck)), Check::Passed);
}

// The check giving up ends the prompt as failed; Cancel ends it with
// nothing, whatever was typed.
TEST(OwnerPasswordDialog, EndsFailedWhenTheCheckGivesUpAndEmptyOnCancel)
{
    ScriptedCheck script{{Check::Wrong, Check::Failed}, {}};
    QTimer::singleShot(0, [] {
        type("one");
        type("two");
    });
    EXPECT_EQ(run(OwnerPasswordDialog::ask(nullptr, "x", script.check())), Check::Failed);
    EXPECT_EQ(script.typed.size(), 2);

    QTimer::singleShot(0, [] {
        ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
        openDialog()->passwordField()->setText("typed then cancelled");
        openDialog()->reject();
    });
    EXPECT_EQ(run(OwnerPasswordDialog::ask(nullptr, "x", script.check())), std::nullopt);
    EXPECT_EQ(script.typed.size(), 2) << "a cancelled password is never checked";
}

} // namespace

} // namespace OwnerPasswordDialogTests
