/*
 * Drives the account page through its widgets against a fake backend: text is typed, rows are
 * clicked, and the checks read both the labels shown and the arguments of the last request. A test
 * that needs an account signs in before it builds the page; one that leaves this out gets the
 * signed-out page. Time moves only when the harness is advanced, so an action whose answer comes
 * later needs an advance before its result is checked. Held, failed and fallback answers are set
 * on the backend before the action that asks for them.
 */
#include "app/settings/private/SettingsAccountPage.h"

#include "../AppHarness.h"
#include "app/kit/SettingsBlocks.h"
#include "app/ui/Look.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/account/PelmarAPIError.h"
#include "core/store/ServiceLink.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelmar::test {

class SettingsAccountPageTest : public ::testing::Test {
protected:
    // Must stay above the backend: members are built in the order they are declared, and the
    // backend's initializer takes the address of this harness's clock.
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);

    // Connects the service first and then gives it an account. Call it before page() where the
    // page should open signed in. A test that changes the account later keeps the id "u1", so it
    // edits the same user rather than switching to another.
    void signIn(const QString& name = QStringLiteral("Ann Lee"), const QString& email = QStringLiteral("ann@example.com"))
    {
        run(h.service().connect(backend));
        h.service().setAccount(Account{name, email, std::nullopt, QStringLiteral("u1")});
        h.advance(0ms);
    }
    void TearDown() override { backend.reset(); }

    // The caller owns the page, and as a local of the test body it is destroyed before the
    // fixture's harness, whose theme, service and stores it was built with. It has to be shown,
    // since isVisible() on a child is false while its window is hidden.
    std::unique_ptr<SettingsAccountPage> page()
    {
        auto made = std::make_unique<SettingsAccountPage>(h.context->theme(), h.service(), h.accountStore(),
                                                          h.context->pictures(), h.context->sleeper());
        made->resize(700, 800);
        made->show();
        h.advance(0ms);
        return made;
    }
    static void type(QLineEdit* field, const QString& text)
    {
        // The field needs the focus first: some tests commit the name with clearFocus(), which
        // does nothing on a field that never had it.
        field->setFocus();
        field->setText(text);
    }
};

TEST_F(SettingsAccountPageTest, TheNameIsCleanedAndSentOnlyWhenItChanges)
{
    signIn(QStringLiteral("Ann"));
    auto account = page();
    QLineEdit* field = account->nameLine()->field();
    EXPECT_EQ(field->text(), "Ann");
    EXPECT_EQ(account->nameGroup()->footerLabel()->text(), "Your agents call you by this name.");

    // Outer blanks go and inner runs shrink to one, so "  Ann   Lee  " is sent as "Ann Lee". The
    // length is cut at 60, so 70 letters arrive as 60.
    const struct {
        QString typed;
        QString sent;
    } cases[] = {{"  Ann   Lee  ", "Ann Lee"}, {QString(70, u'n'), QString(60, u'n')}};
    for (const auto& c : cases) {
        // Holding the reply keeps the request open, which is the only time the saving state, the
        // locked field and the spinner can be seen.
        const auto reply = backend->hold("api:user/name");
        type(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(account->nameLine()->isSaving());
        EXPECT_FALSE(field->isEnabled());
        EXPECT_TRUE(account->nameLine()->spinner()->isVisible());
        // The reply is an empty object, so the cleaned name in the field afterwards can't have
        // been read from it.
        reply->answer(JSON(JSON::Object()));
        h.advance(0ms);
        EXPECT_EQ(backend->lastArgs("api:user/name"),
                  JSON::object({{"method", "POST"}, {"body", JSON::object({{"name", c.sent}})}}))
            << backend->lastArgs("api:user/name").encodedData().toStdString();
        EXPECT_FALSE(account->nameLine()->isSaving());
        EXPECT_EQ(field->text(), c.sent);
    }

    // The same name, or nothing, sends nothing and shows the name again.
    const int sent = backend->count("api:user/name");
    // The last case left 60 letters as the saved name. With two blanks added it cleans to the same
    // 60 letters, so there is no change to send.
    type(field, QString(60, u'n') + "  ");
    QTest::keyClick(field, Qt::Key_Return);
    type(field, "   ");
    // Losing the focus commits the field just as Return does, so both ways are covered here.
    field->clearFocus();
    h.advance(0ms);
    EXPECT_EQ(backend->count("api:user/name"), sent);
    EXPECT_EQ(field->text(), QString(60, u'n'));

    // A refusal shows in the footer in the danger colour.
    backend->fail("api:user/name", PelmarAPIError("That name is taken.", 400));
    type(field, "Bo");
    field->clearFocus();
    h.advance(0ms);
    EXPECT_EQ(account->nameGroup()->footerLabel()->text(), "That name is taken.");
    EXPECT_EQ(account->nameGroup()->footerLabel()->palette().color(QPalette::WindowText),
              h.context->theme().look().danger());
}

// The button needs two things at once: at least 8 characters and the same text in both fields. The
// form exists only while it is open, so passwordForm() is null before the first click and again
// after a success.
TEST_F(SettingsAccountPageTest, ThePasswordFormWantsEightMatchingCharacters)
{
    signIn();
    // Says that a password is already set, which gives the "Change Password" wording. The same
    // fallback later answers the PUT that succeeds.
    backend->setFallback("api:account/password", {JSON::object({{"set", true}})});
    auto account = page();
    EXPECT_FALSE(account->passwordForm());
    EXPECT_TRUE(account->passwordRow()->divided());
    QTest::mouseClick(account->passwordRow(), Qt::LeftButton);
    PasswordForm* form = account->passwordForm();
    ASSERT_TRUE(form);
    h.advance(0ms);
    EXPECT_EQ(form->passwordField()->placeholderText(), "New password");
    EXPECT_EQ(form->button()->text(), "Change Password");
    EXPECT_EQ(form->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->message()->text(),
              "At least 8 characters. You'll sign in with ann@example.com and this password.");

    // Seven matching characters: the match alone must not enable the button.
    form->passwordField()->setText("1234567");
    form->againField()->setText("1234567");
    EXPECT_FALSE(form->button()->isEnabled());
    // Now the first field is long enough with 8, but the second holds 4, so the mismatch is what
    // keeps the button off.
    form->passwordField()->setText("12345678");
    form->againField()->setText("1234");
    EXPECT_FALSE(form->button()->isEnabled());
    EXPECT_EQ(form->message()->text(), "The two don't match.");
    EXPECT_EQ(form->message()->palette().color(QPalette::WindowText), h.context->theme().look().danger());
    form->againField()->setText("12345678");
    EXPECT_TRUE(form->button()->isEnabled());

    // A refusal keeps the form and what was typed; a success closes it.
    backend->fail("api:account/password", PelmarAPIError("Too common.", 400));
    QTest::keyClick(form->againField(), Qt::Key_Return);
    h.advance(0ms);
    EXPECT_EQ(form->message()->text(), "Too common.");
    EXPECT_EQ(form->againField()->text(), "12345678");
    // The failure was used up by the Return above, so this second try with the same text gets the
    // fallback and succeeds.
    QTest::mouseClick(form->button(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_EQ(backend->lastArgs("api:account/password"),
              JSON::object({{"method", "PUT"}, {"body", JSON::object({{"password", "12345678"}})}}))
        << backend->lastArgs("api:account/password").encodedData().toStdString();
    // Pending events have to run before the form is looked for, as its removal may not be finished
    // when the reply has been handled.
    drainEvents();
    EXPECT_FALSE(account->passwordForm());
}

// With no account the page still opens and takes input, with "?" and "Pelmar" in place of the
// person. The refusal comes on submitting, for the password and the name alike.
TEST_F(SettingsAccountPageTest, SignedOutItAsksToSignInFirst)
{
    auto account = page();
    EXPECT_EQ(account->face()->initialsText(), "?");
    EXPECT_EQ(account->nameTitle()->text(), "Pelmar");
    EXPECT_FALSE(account->secondary()->isVisible());
    EXPECT_FALSE(account->emailRow());
    EXPECT_FALSE(account->passwordRow()->divided());
    QTest::mouseClick(account->passwordRow(), Qt::LeftButton);
    PasswordForm* form = account->passwordForm();
    ASSERT_TRUE(form);
    h.advance(0ms);
    EXPECT_EQ(form->passwordField()->placeholderText(), "Password");
    EXPECT_EQ(form->button()->text(), "Set Password");
    EXPECT_TRUE(form->message()->text().contains("your email"));
    // 13 characters, the same in both fields, so length and match are met and only the missing
    // account can stop the form.
    form->passwordField()->setText("correct horse");
    form->againField()->setText("correct horse");
    form->submit();
    h.advance(0ms);
    EXPECT_EQ(form->message()->text(), "Sign in to Pelmar first.");

    QLineEdit* name = account->nameLine()->field();
    type(name, "Ann");
    QTest::keyClick(name, Qt::Key_Return);
    h.advance(0ms);
    EXPECT_EQ(account->nameGroup()->footerLabel()->text(), "Sign in to Pelmar first.");
}

TEST_F(SettingsAccountPageTest, TheEmailRowCopiesAndMarksItForAMoment)
{
    signIn(QStringLiteral("ann@EXAMPLE.com"), QStringLiteral("ann@example.com"));
    auto account = page();
    // A name equal to the e-mail but for case has no second line.
    EXPECT_FALSE(account->secondary()->isVisible());
    ASSERT_TRUE(account->emailRow());
    QTest::mouseClick(account->emailRow(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "ann@example.com");
    EXPECT_TRUE(account->emailRow()->isCopied());
    h.advance(600ms);
    QTest::mouseClick(account->emailRow(), Qt::LeftButton);
    h.advance(700ms);
    EXPECT_FALSE(account->isCopied());
}

// The e-mail row shows and copies the address the account has now; it
// goes when the address does and comes back with a new one.
TEST_F(SettingsAccountPageTest, TheEmailRowFollowsTheAccount)
{
    signIn(QStringLiteral("Ann Lee"), QStringLiteral("ann@example.com"));
    auto account = page();
    ASSERT_TRUE(account->emailRow());
    // The page is already open, so it has to follow the change by itself. The row is asked for
    // again after every change, because an empty address removes it and an older pointer must not
    // be used.
    h.service().setAccount(Account{"Ann Lee", "ann.lee@example.org", std::nullopt, QStringLiteral("u1")});
    h.advance(0ms);
    ASSERT_TRUE(account->emailRow());
    EXPECT_EQ(account->emailRow()->email(), "ann.lee@example.org");
    EXPECT_EQ(account->secondary()->text(), "ann.lee@example.org");
    QTest::mouseClick(account->emailRow(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "ann.lee@example.org");

    h.service().setAccount(Account{"Ann Lee", "", std::nullopt, QStringLiteral("u1")});
    h.advance(0ms);
    EXPECT_FALSE(account->emailRow());
    // A third address, unlike both earlier ones, so text left on the clipboard by the last copy
    // can't satisfy the check below.
    h.service().setAccount(Account{"Ann Lee", "ann@example.net", std::nullopt, QStringLiteral("u1")});
    h.advance(0ms);
    ASSERT_TRUE(account->emailRow());
    QTest::mouseClick(account->emailRow(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "ann@example.net");
}

} // namespace pelmar::test
