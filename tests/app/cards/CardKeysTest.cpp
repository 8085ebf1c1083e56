/*
 * Drives a transcript by keyboard and follows the focus from a row into its card's controls, back
 * out to the transcript, and onto the row again after an answer. The rows are written to the store
 * as raw entries, so the cards are the ones the transcript itself makes from them. onRow() puts
 * the keyboard on a row, and press() then records who has the focus after each key. There is one
 * focus widget for the whole application, so the view is shown and its window made active before a
 * key is sent.
 */
#include "app/cards/ApprovalCardView.h"
#include "app/cards/QuestionCardView.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/CardButton.h"
#include "core/store/ChatBook.h"

#include "app/cards/CardTestData.h"
#include "app/shell/ChatParts.h"
#include "app/shell/RowKinds.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace CardKeysTests {

using namespace pelmar;

// A chat with an approval, a question and a secret request below them (a
// field the keyboard must not fall into), in a transcript with the
// keyboard.
struct CardKeysFixture : test::CardFixture {
    std::unique_ptr<TranscriptView> view;

    void SetUp() override
    {
        test::CardFixture::SetUp();
        lines.add(lines.text("t0", "Before we start"));
        lines.add(lines.post(
            "a1", JSON::object({{"type", "auto-review-approval"},
                                {"approval", JSON::object({{"requestId", "r1"},
                                                           {"surface", "host_shell"},
                                                           {"summary", "Delete 3 files"},
                                                           {"reason", "Cleaning up the exports"},
                                                           {"status", "pending"},
                                                           {"command", "rm ~/Downloads/export-*.csv"}})}})));
        lines.add(lines.post(
            "q1", JSON::object({{"type", "widget"},
                                {"widget", JSON::object({{"prompt", "Which plan?"},
                                                         {"options", JSON::array({JSON::object({{"label", "Team"}}),
                                                                                  JSON::object({{"label", "Pro"}})})},
                                                         {"allowCustom", true}})}})));
        lines.add(lines.secret("s1", "API_KEY"));
        // All four entries go in together, under the agent id that the view is then opened on.
        lines.store(app.chats());
        view = std::make_unique<TranscriptView>(transcriptParts(*app.context), standardRows(), *control, lines.agentId);
        // The tests never scroll, so the view is made high enough for the rows they look up to
        // have widgets.
        view->resize(700, 1400);
        view->show();
        QApplication::setActiveWindow(view.get());
        test::drainEvents();
        view->settle();
        test::drainEvents();
    }
    void TearDown() override
    {
        // The view works on the app's context and the chat control, so it goes first, before the
        // base signs out underneath it.
        view.reset();
        test::CardFixture::TearDown();
    }

    template <typename T>
    T* card(const QString& row) const
    {
        // A request's row holds the card of its kind.
        QWidget* widget = view->rowWidget(row);
        // A row without a widget gives null, as does a row holding another kind of card, so
        // callers check the result before using it.
        if (!widget)
            return nullptr;
        if (auto* own = qobject_cast<T*>(widget))
            return own;
        return widget->findChild<T*>();
    }
    // The keyboard on a row of the transcript.
    void onRow(const QString& row)
    {
        // The transcript itself takes the focus, not a widget in the row; the focus row is a mark
        // of its own that tells Tab where to enter.
        view->setFocus(Qt::TabFocusReason);
        view->setFocusRow(row);
        test::drainEvents();
    }
    // Who has the keyboard after each of `count` presses of `key`.
    QList<QWidget*> press(Qt::Key key, int count)
    {
        QList<QWidget*> went;
        for (int i = 0; i < count; ++i) {
            // The key goes to whoever has the focus now, so each press starts where the last one
            // ended. Something must have the focus when this is called.
            QTest::keyClick(QApplication::focusWidget(), key);
            went.append(QApplication::focusWidget());
        }
        return went;
    }
};

TEST_F(CardKeysFixture, TabFromTheApprovalsRowGoesThroughItsOwnControlsAndShiftTabComesBack)
{
    auto* approval = card<ApprovalCardView>("a1");
    ASSERT_TRUE(approval);
    onRow("a1");
    ASSERT_EQ(QApplication::focusWidget(), view.get());
    const QList<QWidget*> forth{approval->unfoldButton(), approval->allowOnce(), approval->alwaysAllow(),
                                approval->deny()};
    EXPECT_EQ(press(Qt::Key_Tab, 4), forth);
    // Starting from the deny button, three presses go back through the controls and the fourth
    // leaves the card for the transcript, which still has the same row marked.
    const QList<QWidget*> back{approval->alwaysAllow(), approval->allowOnce(), approval->unfoldButton(), view.get()};
    EXPECT_EQ(press(Qt::Key_Backtab, 4), back);
    EXPECT_EQ(view->focusRow(), "a1");

    // The card is read with the command it would allow.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(approval);
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->text(QAccessible::Name).contains(u"rm ~/Downloads/export-*.csv"))
        << element->text(QAccessible::Name).toStdString();
}

TEST_F(CardKeysFixture, QuestionOptionsAreTabStopsAsShownAndAnsweringLeavesTheKeyboardOnItsRow)
{
    auto* question = card<QuestionCardView>("q1");
    ASSERT_TRUE(question);
    // Exactly two are needed, because the second is taken by its index below.
    ASSERT_EQ(question->optionRows().size(), 2);
    onRow("q1");
    QStringList names;
    // The stops are compared by their spoken names, so this holds both the order and what a screen
    // reader says at each.
    for (QWidget* stop : press(Qt::Key_Tab, 4))
        names.append(stop ? stop->accessibleName() : QStringLiteral("(none)"));
    EXPECT_EQ(names, (QStringList{"Dismiss question", "Team", "Pro", "Custom answer"}));

    // Back on "Pro", Space answers; the keyboard stays on the card's row,
    // not in the secret request's field below.
    press(Qt::Key_Backtab, 1);
    // The fourth stop was the custom answer, so one step back is the second option, at index 1.
    ASSERT_EQ(QApplication::focusWidget(), question->optionRows()[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    test::drainEvents();
    // Where the keyboard is matters only once the card has changed to its answered form, so that
    // is settled first.
    ASSERT_EQ(question->form(), QuestionCardView::Form::answered);
    EXPECT_EQ(QApplication::focusWidget(), view.get())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(view->focusRow(), "q1");
}

} // namespace CardKeysTests
