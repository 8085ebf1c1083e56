/*
 * Checks that a secret card sends exactly what was typed, empties its field afterwards and takes
 * its form from the card's two flags. Each test binds cards by entry id, drives the field and
 * button, and drains events before counting rpc:submitSecret calls. The failure test also swaps
 * Qt's message handler, which is shared by the whole process, and must put the old one back.
 */
#include "app/cards/SecretCardView.h"
#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/StatusPill.h"
#include "core/store/ServiceLink.h"

#include "app/cards/CardTestData.h"

#include <QTest>

namespace SecretCardTests {

using namespace pelmar;
using Form = SecretCardView::Form;

// Kept outside the test because Qt takes the message handler as a plain function, which cannot
// capture a local list.
QStringList secretCardLogLines;

void secretCardKeepLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    secretCardLogLines.append(message);
}

RequestCard::Secret secretCard(bool provided = false, bool dismissed = false)
{
    return RequestCard::Secret{"OPENAI_API_KEY", "For the summaries", provided, dismissed};
}

struct SecretCardFixture : test::CardFixture {};

TEST_F(SecretCardFixture, SpacesAreASecretAndGoOutUnchangedThenTheFieldEmpties)
{
    auto view = make<SecretCardView>("s1", secretCard());
    EXPECT_EQ(view->field()->placeholderText(), "Paste your OPENAI_API_KEY");
    EXPECT_EQ(view->field()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    // Return in the empty field does nothing.
    QTest::keyClick(view->field(), Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(backend->count("rpc:submitSecret"), 0);

    // Unlike a question's own answer, a secret is not trimmed: three spaces enable the button and
    // arrive as three spaces.
    QTest::keyClicks(view->field(), "   ");
    EXPECT_TRUE(view->saveButton()->isEnabled());
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    test::drainEvents();
    ASSERT_EQ(backend->count("rpc:submitSecret"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:submitSecret").value(u"value")->stringValue(), "   ");
    EXPECT_TRUE(view->field()->text().isEmpty());
    // Sending alone does not turn the card to its saved form; that comes with a card whose
    // provided flag is set.
    EXPECT_EQ(view->form(), Form::open);
}

TEST_F(SecretCardFixture, FailedSaveEmptiesTheFieldAndLeaksTheSecretNowhere)
{
    const QString secret = "sk-live-0123456789abcdef";
    // The error text itself carries the secret, so a problem text or log line that copied the
    // error would fail the checks below.
    backend->fail("rpc:submitSecret", std::runtime_error("refused " + secret.toStdString()));
    secretCardLogLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(secretCardKeepLog);
    auto view = make<SecretCardView>("s1", secretCard());
    QTest::keyClicks(view->field(), secret);
    QTest::keyClick(view->field(), Qt::Key_Return);
    test::drainEvents();
    // Put back before the first check, since a failing ASSERT leaves the test at once and would
    // keep the handler installed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(backend->count("rpc:submitSecret"), 1);
    EXPECT_TRUE(view->field()->text().isEmpty());
    EXPECT_TRUE(view->saveButton()->isVisibleTo(view.get()));
    ASSERT_TRUE(app.service().problem().has_value());
    EXPECT_TRUE(app.service().problem()->startsWith("The secret wasn't saved"));
    EXPECT_FALSE(app.service().problem()->contains(secret));
    for (const QString& line : std::as_const(secretCardLogLines))
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST_F(SecretCardFixture, FormsAndARecycledCardNeverShowsAnotherRowsSecret)
{
    auto view = make<SecretCardView>("s1", secretCard());
    QTest::keyClicks(view->field(), "typed");
    // Both cards have the same content, so it is the change of entry alone that empties the field.
    bind(*view, "s2", secretCard());
    EXPECT_TRUE(view->field()->text().isEmpty());

    // With both flags set, provided wins over dismissed.
    bind(*view, "s3", secretCard(true, true));
    EXPECT_EQ(view->form(), Form::saved);
    EXPECT_EQ(view->pill()->text(), "Saved");
    EXPECT_EQ(view->secondLine()->text(), "Saved securely and kept private.");
    EXPECT_FALSE(view->field()->isVisibleTo(view.get()));

    bind(*view, "s4", secretCard(false, true));
    EXPECT_EQ(view->form(), Form::dismissed);
    EXPECT_EQ(view->pill()->text(), "Dismissed");
    // The card still has its description here; the dismissed form hides that line. In the open
    // form below it is hidden because the description is empty.
    EXPECT_FALSE(view->secondLine()->isVisibleTo(view.get()));

    RequestCard::Secret bare = secretCard();
    bare.description.clear();
    bind(*view, "s5", bare);
    EXPECT_FALSE(view->secondLine()->isVisibleTo(view.get()));
    EXPECT_EQ(view->dismissButton()->toolTip(), "Dismiss without giving it");
    EXPECT_EQ(view->dismissButton()->accessibleName(), "Dismiss request");
}

} // namespace SecretCardTests
