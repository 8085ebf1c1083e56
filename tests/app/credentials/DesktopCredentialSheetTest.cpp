/*
 * Tests the sheet that creates, edits and deletes a stored login or contact, by typing into its
 * fields and clicking its buttons over the fake backend. A draft passes from the fields to a POST
 * on "api:credentials" for a new entry, or to a request on "api:credentials/<id>" for a stored
 * one, and the sheet closes only when the answer is a success. Reading a stored password and
 * deleting use that same id path, so tests tell requests apart by method, body or count. Backend
 * answers must be set before the click that sends the request.
 */
#include "app/credentials/DesktopCredentialSheet.h"
#include "app/kit/SettingsBlocks.h"
#include "app/ui/Controls.h"
#include "app/ui/ProminentButton.h"
#include "core/gateway/GatewayError.h"

#include "app/credentials/CredentialsFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace DesktopCredentialSheetTests {

using namespace pelmar;
using Kind = StoredCredential::Kind;

// Helpers for acting on a sheet as a user would, with key and mouse events in place of setters, so
// the sheet's own change handling runs.
struct CredentialSheetFixture : test::CredentialsFixture {
    void type(DesktopCredentialSheet& sheet, const QString& key, const QString& text)
    {
        // The key must name a single-line field; the hints box is a separate widget and is typed
        // into directly.
        QLineEdit* field = sheet.field(key);
        // Selecting everything makes the first key replace the old text. With an empty text no key
        // is sent, so Backspace deletes the selection instead.
        field->selectAll();
        QTest::keyClicks(field, text);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
    }
    // The click goes to the host's native window, not to a widget, so Qt's normal dispatch decides
    // who receives it. The point is near the host's top left corner, and the host must have been
    // shown, since windowHandle is null before that.
    void clickOutside() { QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10)); }
    JSON savedAnswer(const JSON& entry) { return JSON::object({{"entry", entry}}); }
};

TEST_F(CredentialSheetFixture, RefusedDraftsShowTheirProblemBeepAndSendNothing)
{
    // The typed pairs are entered in order; each set is enough to enable saving but not enough to
    // be accepted.
    const struct {
        const char* name;
        Kind kind;
        QList<std::pair<QString, QString>> typed;
        QString problem;
    } cases[] = {
        {"login with only hints", Kind::Login, {{"hints", "for work"}}, "Add the website."},
        {"a word", Kind::Login, {{"website", "foo"}, {"username", "me"}}, "Write the website like example.com."},
        {"a space inside", Kind::Login, {{"website", "a b"}, {"username", "me"}},
         "Write the website like example.com."},
        {"contact with only a name", Kind::Contact, {{"name", "Home"}}, "Add at least one detail."},
    };
    for (const auto& c : cases) {
        // A new sheet per case starts its beep count at zero. The "this->" is needed because the
        // new variable hides the method of the same name from its own initialiser.
        auto sheet = this->sheet(DesktopCredentialEdit::newOf(c.kind));
        EXPECT_FALSE(sheet->saveButton()->isEnabled()) << c.name;
        for (const auto& [key, text] : c.typed) {
            if (key == "hints")
                QTest::keyClicks(sheet->hintsField(), text);
            else
                type(*sheet, key, text);
        }
        // Saving is enabled as soon as something is typed, even in a draft that will be refused;
        // the rules are applied at the click, which is what gives the user a message.
        ASSERT_TRUE(sheet->saveButton()->isEnabled()) << c.name;
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        test::drainEvents();
        EXPECT_EQ(sheet->problem(), c.problem) << c.name;
        EXPECT_TRUE(sheet->problemLabel()->isVisibleTo(sheet.get())) << c.name;
        EXPECT_EQ(sheet->beeps(), 1) << c.name;
        EXPECT_TRUE(sheet->isVisible()) << c.name;
        EXPECT_TRUE(sheet->saveButton()->isEnabled()) << c.name;
    }
    // Checked after the loop, so it covers the requests of all four drafts together.
    EXPECT_TRUE(backend->calls.isEmpty() || backend->count("api:credentials") == 0);
}

TEST_F(CredentialSheetFixture, ANewContactSavesEveryFieldAndCloses)
{
    auto sheet = this->sheet(DesktopCredentialEdit::newOf(Kind::Contact));
    EXPECT_EQ(sheet->title(), "New Contact Info");
    // A contact's sheet is taller than a login's, which the edit test below expects at 560.
    EXPECT_EQ(sheet->height(), look().px(720));
    EXPECT_EQ(sheet->width(), look().px(560));
    EXPECT_EQ(sheet->countryMenu()->faceText(), "Choose");
    // Masked, so other hints on the field do not matter.
    EXPECT_EQ(sheet->field("email")->inputMethodHints() & Qt::ImhEmailCharactersOnly, Qt::ImhEmailCharactersOnly);
    type(*sheet, "name", "Home");
    type(*sheet, "city", " Lisbon ");
    // The menu's signal is sent directly, which picks a country without opening a popup.
    Q_EMIT sheet->countryMenu()->picked(QStringLiteral("PT"));
    EXPECT_EQ(sheet->draft().country, "PT");
    EXPECT_NE(sheet->countryMenu()->faceText(), "Choose");
    backend->answer("api:credentials", savedAnswer(contact("c1", "Home", {}, "Lisbon")));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(backend->count("api:credentials"), 1);
    const JSON sent = backend->lastArgs("api:credentials");
    EXPECT_EQ(sent.value(u"method")->stringValue(), "POST");
    const JSON body = *sent.value(u"body");
    EXPECT_EQ(body.value(u"kind")->stringValue(), "contact");
    // Typed as " Lisbon " with a space at each end, and sent trimmed.
    EXPECT_EQ(body.value(u"city")->stringValue(), "Lisbon");
    EXPECT_EQ(body.value(u"country")->stringValue(), "PT");
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(CredentialSheetFixture, AnEditSavesOnlyWhenSomethingDiffersAndKeepsItsOpeningTitle)
{
    StoredCredential stored = entry(login("e1", "Bank", "bank.example", "me"));
    // This field is what puts the footer under the hints; the new entry at the end of the test has
    // none.
    stored.savedBy = "Ana";
    auto sheet = this->sheet(DesktopCredentialEdit::of(stored));
    EXPECT_EQ(sheet->height(), look().px(560));
    EXPECT_EQ(sheet->hintsGroup()->footerLabel()->text(), "Saved by Ana at a sign-up.");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Changes are judged by value, not by whether a field was touched: "Bank 2" enables saving,
    // and typing "Bank" back disables it. The heading keeps the name the sheet opened with all the
    // while.
    type(*sheet, "name", "Bank 2");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(sheet->titleLabel()->text(), "Bank");
    type(*sheet, "name", "Bank");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());

    // A failed save keeps the edits, beeps and shows the model's words.
    type(*sheet, "username", "you");
    backend->fail("api:credentials/e1", GatewayError("service down", false));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->beeps(), 1);
    EXPECT_TRUE(sheet->problem().has_value());
    EXPECT_EQ(sheet->field("username")->text(), "you");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // The backend records a request's arguments even when it is told to fail it, so the edit that
    // was sent can still be checked.
    EXPECT_EQ(backend->lastArgs("api:credentials/e1").value(u"body")->value(u"username")->stringValue(), "you");

    // A new entry has no footer.
    auto fresh = this->sheet(DesktopCredentialEdit::newOf(Kind::Login));
    EXPECT_FALSE(fresh->hintsGroup()->footerShown());
    EXPECT_EQ(fresh->title(), "New Login");
}

TEST_F(CredentialSheetFixture, AStoredPasswordShowsOnlyAfterTheOwnerApproves)
{
    auto sheet = this->sheet(DesktopCredentialEdit::of(entry(login("e1", "Bank", "bank.example", "me", true))));
    // Kept for the checks after saving. Closing only hides the sheet, and the unique_ptr keeps it
    // and its fields alive to the end of the test.
    QLineEdit* password = sheet->field("password");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The entry says only that a password exists, so the field is empty and the dots are a
    // placeholder, not hidden text.
    EXPECT_EQ(password->placeholderText(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    EXPECT_TRUE(password->inputMethodHints() & Qt::ImhSensitiveData);

    owner->cancel();
    QTest::mouseClick(sheet->eyeButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(owner->reasons, QStringList({"Show the password for Bank"}));
    // Cancelling counts as a change of mind: the password stays hidden, no error appears and no
    // request is made for it.
    EXPECT_FALSE(sheet->showsPassword());
    EXPECT_FALSE(sheet->passwordRead());
    EXPECT_FALSE(sheet->problem().has_value());
    EXPECT_EQ(backend->count("api:credentials/e1"), 0);

    owner->pass();
    // Reading the password uses the entry's own path and takes just this key from the answer.
    backend->answer("api:credentials/e1", JSON::object({{"entry", JSON::object({{"password", "s3cret"}})}}));
    QTest::mouseClick(sheet->eyeButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_TRUE(sheet->showsPassword());
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password->text(), "s3cret");
    // The field's text went from empty to the fetched password, yet that is not an edit: the
    // fetched value becomes what later changes are compared with.
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Hiding and showing again asks nothing more.
    QTest::mouseClick(sheet->eyeButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->eyeButton(), Qt::LeftButton);
    // One cancelled prompt and one approved. Once read, the password can be hidden and shown again
    // without a third.
    EXPECT_EQ(owner->reasons.size(), 2);

    // Cleared after showing: an empty password goes out.
    type(*sheet, "password", "");
    backend->answer("api:credentials/e1", JSON::object({{"entry", login("e1", "Bank", "bank.example", "me")}}));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    test::drainEvents();
    const JSON body = *backend->lastArgs("api:credentials/e1").value(u"body");
    // An empty string is sent because the password had been read and then cleared. The next test
    // covers the other case, where it was never read and the key is left out.
    EXPECT_EQ(body.value(u"password")->stringValue(), "");
    EXPECT_FALSE(sheet->isVisible());
    // What was shown is wiped from the field as the sheet closes.
    EXPECT_TRUE(password->text().isEmpty());
}

TEST_F(CredentialSheetFixture, ANeverShownEmptyPasswordKeepsTheStoredOne)
{
    auto sheet = this->sheet(DesktopCredentialEdit::of(entry(login("e1", "Bank", "bank.example", "me", true))));
    // Another field is changed so that saving is possible while the password is left alone.
    type(*sheet, "website", "bank2.example");
    backend->answer("api:credentials/e1", JSON::object({{"entry", login("e1", "Bank", "bank2.example", "me", true)}}));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    test::drainEvents();
    const JSON body = *backend->lastArgs("api:credentials/e1").value(u"body");
    // The key must be absent, not empty: the user never saw the stored password, so an empty field
    // does not mean they removed it.
    EXPECT_FALSE(body.value(u"password").has_value());
    EXPECT_EQ(body.value(u"website")->stringValue(), "bank2.example");
}

TEST_F(CredentialSheetFixture, AClickOutsideClosesOnlyAnUnchangedSheetThatIsNotSaving)
{
    auto unchanged = this->sheet(DesktopCredentialEdit::of(entry(login("e1", "Bank", "bank.example", "me"))));
    clickOutside();
    EXPECT_FALSE(unchanged->isVisible());

    auto changed = this->sheet(DesktopCredentialEdit::of(entry(login("e1", "Bank", "bank.example", "me"))));
    // From here the sheet holds unsaved work, which a stray click outside must not throw away.
    type(*changed, "username", "you");
    clickOutside();
    EXPECT_TRUE(changed->isVisible());
    // Typed back: unchanged again, and the click closes it.
    type(*changed, "username", "me");
    clickOutside();
    EXPECT_FALSE(changed->isVisible());

    auto saving = this->sheet(DesktopCredentialEdit::newOf(Kind::Login));
    type(*saving, "website", "bank.example");
    type(*saving, "username", "me");
    // Holds the request unanswered, so the sheet stays in its saving state until held->answer
    // below.
    auto held = backend->hold("api:credentials");
    QTest::mouseClick(saving->saveButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_TRUE(saving->saving());
    EXPECT_FALSE(saving->closeButton()->isEnabled());
    clickOutside();
    // Escape is the telling check. The outside click would be ignored for a changed sheet anyway,
    // but Escape closes a changed sheet, as shown at the end, so only the save in progress keeps
    // this one open.
    QTest::keyClick(saving.get(), Qt::Key_Escape);
    EXPECT_TRUE(saving->isVisible());
    held->answer(JSON::object({{"entry", login("n1", "", "bank.example", "me")}}));
    test::drainEvents();
    EXPECT_FALSE(saving->isVisible());

    // The close button and Escape close even a changed sheet.
    auto escaped = this->sheet(DesktopCredentialEdit::newOf(Kind::Login));
    type(*escaped, "username", "x");
    // The key goes to the focused field, as it would in use, and has to reach the sheet from
    // there.
    QTest::keyClick(escaped->field("username"), Qt::Key_Escape);
    EXPECT_FALSE(escaped->isVisible());
}

TEST_F(CredentialSheetFixture, ANewLoginShowsItsPasswordPlainAndTheEyeAsksNothing)
{
    auto sheet = this->sheet(DesktopCredentialEdit::newOf(Kind::Login));
    // There is no stored secret in a new login, so the text starts out readable and the eye only
    // switches the echo mode; its tooltip names what the next click does.
    EXPECT_EQ(sheet->field("password")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(sheet->field("password")->placeholderText(), "Required");
    EXPECT_EQ(sheet->eyeButton()->toolTip(), "Hide Password");
    QTest::mouseClick(sheet->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->field("password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet->eyeButton()->toolTip(), "Show Password");
    EXPECT_TRUE(owner->reasons.isEmpty());
    // A new entry has nothing to delete, so the row does not exist; callers must not use it
    // without a stored entry.
    EXPECT_EQ(sheet->deleteRow(), nullptr);
}

TEST_F(CredentialSheetFixture, DeletingAsksFirstAndAFailureKeepsTheSheetWithoutABeep)
{
    auto model = this->model();
    auto sheet = this->sheet(DesktopCredentialEdit::of(entry(login("e1", "Bank", "bank.example", "me"))), model);
    EXPECT_EQ(sheet->deleteRow()->title(), "Delete Login");

    // Space on the row asks, as a click does.
    QTest::keyClick(sheet->deleteRow(), Qt::Key_Space);
    // The question does not block: the key press returns with the alert open, and the test then
    // clicks its buttons.
    ASSERT_TRUE(sheet->deleteAlert());
    EXPECT_EQ(sheet->deleteAlert()->text(), "Delete this login?");
    EXPECT_EQ(sheet->deleteAlert()->informativeText(), "Your agents won't be able to use it anymore.");
    // The escape button is the way out; nothing may be sent and the sheet stays.
    sheet->deleteAlert()->escapeButton()->click();
    test::drainEvents();
    EXPECT_EQ(backend->count("api:credentials/e1"), 0);
    EXPECT_TRUE(sheet->isVisible());

    backend->fail("api:credentials/e1", GatewayError("not now", false));
    // Opens the same question without going through the row. The default button is the one that
    // deletes.
    sheet->confirmDelete();
    sheet->deleteAlert()->defaultButton()->click();
    test::drainEvents();
    // Saving an edit uses this same path, so the method is what shows that a deletion was sent.
    EXPECT_EQ(backend->lastArgs("api:credentials/e1").value(u"method")->stringValue(), "DELETE");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->problem().has_value());
    // Unlike a failed save, which beeps once, a failed deletion only shows its problem.
    EXPECT_EQ(sheet->beeps(), 0);

    backend->answer("api:credentials/e1", JSON::object({}));
    // The sheet is usable after the failure, and a second try with a good answer closes it.
    sheet->confirmDelete();
    sheet->deleteAlert()->defaultButton()->click();
    test::drainEvents();
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace DesktopCredentialSheetTests
