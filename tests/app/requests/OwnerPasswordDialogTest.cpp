#include "app/requests/OwnerPasswordDialog.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace OwnerPasswordDialogTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

OwnerPasswordDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<OwnerPasswordDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST(OwnerPasswordDialog, ShowsTheReasonAsPlainTextAndHandsOverThePasswordOnce)
{
    OwnerPasswordDialog dialog("Approve <b>$5</b> at acme.com");
    EXPECT_EQ(dialog.reasonLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
    dialog.passwordField()->setText("right horse");
    EXPECT_EQ(dialog.takePassword(), std::nullopt); // not accepted yet
    dialog.accept();
    EXPECT_EQ(dialog.takePassword(), QByteArray("right horse"));
    EXPECT_TRUE(dialog.passwordField()->text().isEmpty());
}

TEST(OwnerPasswordDialog, AskWaitsForThePerson)
{
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
        openDialog()->passwordField()->setText("right horse");
        openDialog()->accept();
    });
    EXPECT_EQ(run(OwnerPasswordDialog::ask(nullptr, "Approve $5 at acme.com")), QByteArray("right horse"));

    QTimer::singleShot(0, [] {
        ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
        openDialog()->passwordField()->setText("typed then cancelled");
        openDialog()->reject();
    });
    EXPECT_EQ(run(OwnerPasswordDialog::ask(nullptr, "x")), std::nullopt);
}

} // namespace

} // namespace OwnerPasswordDialogTests
