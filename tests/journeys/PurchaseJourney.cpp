#include "GalleryCards.h"

#include "app/cards/PurchaseCardView.h"
#include "app/composer/MessageField.h"
#include "app/requests/OwnerPasswordDialog.h"
#include "core/store/ChatBook.h"
#include "desktop/DesktopOwnerAuthenticator.h"

#include "support/Needs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace PurchaseJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// Allow on a purchase asks for the person's own password, checked by PAM
// (here a stack of its own over a test password file). A wrong one keeps
// the prompt up and says so; three wrong ones end the prompt and nothing
// is paid; the right one pays.
class PurchasePassword : public GalleryCards {
protected:
    void SetUp() override
    {
        const char* const matrix = "/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so";
        if (!QFile::exists(matrix))
            PELMAR_NEEDS("pam_matrix (libpam-wrapper)");
        GalleryCards::SetUp();
        if (HasFatalFailure())
            return;
        const QDir home = QDir::home();
        const QString user = DesktopOwnerAuthenticator::currentUser();
        ASSERT_FALSE(user.isEmpty());
        write(home.filePath("passdb"), user + ":right horse:pelmar-journey\n");
        const QString module = QString::fromLatin1(matrix) + " passdb=" + home.filePath("passdb");
        write(home.filePath("pelmar-journey"), "auth required " + module + "\naccount required " + module + "\n");
        const PamPasswordCheck::Setup setup{QStringLiteral("pelmar-journey"), home.path()};
        context().setOwnerAuthenticator(
            std::make_shared<DesktopOwnerAuthenticator>(OwnerPasswordDialog::asker(), setup, user));
    }
    static void write(const QString& path, const QString& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    OwnerPasswordDialog* prompt() { return qobject_cast<OwnerPasswordDialog*>(QApplication::activeModalWidget()); }
    bool waitForPrompt()
    {
        return waitFor([&] { return prompt() && prompt()->isActiveWindow(); }, "the password prompt");
    }
    // The prompt's word on the last password, "" while it has none.
    QString problem()
    {
        auto* label = prompt() ? prompt()->findChild<QLabel*>(QStringLiteral("ownerPasswordProblem")) : nullptr;
        return label && label->isVisible() ? label->text() : QString();
    }
    QString purchaseState()
    {
        for (const Entry& entry : chatBook().transcript(QStringLiteral("cards"))) {
            if (entry.id == u"x12p")
                return entry.raw.value(u"purchaseState").value_or(JSON()).stringValue().value_or(QString());
        }
        return QString();
    }
};

TEST_F(PurchasePassword, AWrongPasswordIsSaidAndThreeCancelTheRightOnePays)
{
    auto* card = bringIntoView<PurchaseCardView>(QStringLiteral("x12p"));
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->allowButton()->isVisible());
    input.click(*card->allowButton());
    ASSERT_TRUE(waitForPrompt());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        input.type(QStringLiteral("wrong horse\n"));
        EXPECT_TRUE(waitFor([&] { return !problem().isEmpty(); }, "the prompt saying the password was wrong"));
        ASSERT_TRUE(prompt()) << "the prompt went away after a wrong password";
        EXPECT_TRUE(prompt()->passwordField()->text().isEmpty());
        EXPECT_TRUE(waitFor([&] { return prompt()->passwordField()->hasFocus(); }, "the field ready again"));
    }
    input.type(QStringLiteral("wrong horse\n"));
    EXPECT_TRUE(waitFor([&] { return !prompt(); }, "the third wrong password ending the prompt"));
    advance(std::chrono::seconds(1));
    EXPECT_EQ(purchaseState(), QString()) << "nothing is paid";

    ASSERT_TRUE(waitFor([&] { return card->allowButton()->isEnabled(); }, "Allow usable again"));
    input.click(*card->allowButton());
    ASSERT_TRUE(waitForPrompt());
    EXPECT_EQ(problem(), QString()) << "a new prompt starts afresh";
    input.type(QStringLiteral("right horse\n"));
    EXPECT_TRUE(waitFor([&] { return !prompt(); }, "the prompt closed"));
    EXPECT_TRUE(advanceUntil([&] { return !purchaseState().isEmpty(); }, "the purchase allowed", 5s, 50ms));
}

// The card's Allow is out of use while the prompt asks, so Qt hands the
// keyboard behind the prompt on to the next card. Cancelling the prompt
// gives it back to Allow when the keys had taken it there, else to the
// composer: never to some other card of the transcript.
TEST_F(PurchasePassword, CancellingThePromptGivesTheKeyboardBackToWhatAskedForIt)
{
    auto* card = bringIntoView<PurchaseCardView>(QStringLiteral("x12p"));
    ASSERT_TRUE(card);
    QAbstractButton* allow = card->allowButton();
    ASSERT_TRUE(allow->isVisible());

    input.click(*allow);
    ASSERT_TRUE(waitForPrompt());
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !prompt() && window().isActiveWindow(); }, "the prompt cancelled"));
    EXPECT_TRUE(waitAtRest([] { return QApplication::focusWidget(); }, "the keyboard settling"));
    EXPECT_EQ(QApplication::focusWidget(), composerField()) << "a click left the keyboard in no chosen place";

    ASSERT_TRUE(waitFor([&] { return allow->isEnabled(); }, "Allow usable again"));
    allow->setFocus(Qt::TabFocusReason);
    input.chord({"space"});
    ASSERT_TRUE(waitForPrompt());
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !prompt() && window().isActiveWindow(); }, "the prompt cancelled by keys"));
    EXPECT_TRUE(waitAtRest([] { return QApplication::focusWidget(); }, "the keyboard settling"));
    EXPECT_EQ(QApplication::focusWidget(), allow) << "the keys had taken the keyboard to Allow";
    // The key there does what it says: asks again.
    input.chord({"space"});
    ASSERT_TRUE(waitForPrompt());
    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !prompt(); }, "the second prompt cancelled"));
    advance(std::chrono::seconds(1));
    EXPECT_EQ(purchaseState(), QString()) << "nothing is paid";
}

} // namespace PurchaseJourneys
