/*
 * Checks a form card from typing to reply: when it may be sent, what goes out, how a refusal reads
 * and what outlives a recycled widget. The fixture's show() binds a card to one reused widget, the
 * tests fill the editors by field id, and submit or dismiss makes a call on the fake backend. A
 * held call keeps the card busy until the test answers it and advances the clock. Typed values and
 * the busy flag belong to the entry, so they can move to another widget, while passwords are never
 * kept.
 */
#include "app/cards/UserFormCardView.h"
#include "app/kit/Card.h"
#include "app/kit/CardParts.h"
#include "app/kit/StatusPill.h"
#include "core/account/PelmarAPIError.h"
#include "core/store/ServiceLink.h"

#include "app/chat/ActionsFixture.h"
#include "app/shell/ChatParts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace UserFormCardTests {

using namespace pelmar;
using namespace std::chrono_literals;
using Kind = UserFormCard::Kind;

// The fixed false is the secret flag, which hides the input of a plain text field; a test that
// needs it builds the field itself.
UserFormCard::Field field(const QString& id, Kind kind, bool required = true, QList<UserFormCard::Option> options = {})
{
    return UserFormCard::Field(id, id.toUpper(), kind, false, required, std::nullopt, std::move(options));
}

// Forms built from equal arguments must hash alike, because a later test finds the kept state with
// the hash of a freshly built form.
UserFormCard form(QList<UserFormCard::Field> fields, UserFormCard::State state = UserFormCard::State::Open)
{
    UserFormCard card;
    card.title = "Sign in to the bank";
    card.domain = "bank.example";
    card.instruction = "Your login, please.";
    card.fields = std::move(fields);
    card.state = state;
    return card;
}

// Members are destroyed in reverse order, so the view goes before the host it uses and before the
// window. If the window went first, it would delete its child view and the pointer would delete it
// again.
struct FormFixture : test::ActionsFixture {
    QWidget window;
    std::unique_ptr<RowHost> host;
    std::unique_ptr<UserFormCardView> view;

    void SetUp() override
    {
        // Comes first because it creates the control that the host refers to.
        ActionsFixture::SetUp();
        window.resize(700, 900);
        window.show();
        recordMenusOn(&window);
        host = std::make_unique<RowHost>(RowHost{rowServices(context()), *control, {}});
    }
    UserFormCardView& show(const UserFormCard& card, const QString& entry = "f1")
    {
        // Later calls recycle the same widget; a test that wants a new one resets the view first.
        // The height is worked out after each bind, since it depends on the fields.
        if (!view)
            view = std::make_unique<UserFormCardView>(*host, &window);
        view->bindIfChanged(entry, "ada", card, qHash(card), look());
        view->resize(520, view->heightForWidth(520));
        view->show();
        return *view;
    }
    CardViewState& states() { return CardViewState::of(*control); }
    // Null when the field has no editor or is not a single-line input; a textarea has to be cast
    // separately.
    QLineEdit* line(const QString& id) { return qobject_cast<QLineEdit*>(view->editor(id)); }
};

TEST_F(FormFixture, RequiredBlankKeepsFillInDisabledLineBreaksFill)
{
    show(form({field("name", Kind::Text), field("note", Kind::Textarea), field("opt", Kind::Text, false)}));
    QAbstractButton* fill = view->fillButton();
    EXPECT_FALSE(fill->isEnabled());
    line("name")->setText(" \t ");
    // Line breaks alone do count for a textarea: once the name is set below, the form can be sent
    // with this note unchanged. The blank holding it back here is the name, where spaces and a tab
    // count as nothing. The optional field stays empty throughout.
    static_cast<QPlainTextEdit*>(view->editor("note"))->setPlainText("\n\n");
    EXPECT_FALSE(fill->isEnabled());
    // Return in a single-line input does nothing meanwhile.
    QTest::keyClick(line("name"), Qt::Key_Return);
    EXPECT_EQ(backend->count("rpc:submitUserForm"), 0);
    line("name")->setText("Ada");
    EXPECT_TRUE(fill->isEnabled());
}

TEST_F(FormFixture, FillSendsEveryFieldOnceAndEmptiesTheInputs)
{
    // Holding the reply keeps the request in flight, so the busy state can be looked at before the
    // answer comes.
    auto held = backend->hold("rpc:submitUserForm");
    UserFormCard::Field secret("pin", "PIN", Kind::Text, true, false, std::nullopt, {});
    show(form({field("mail", Kind::Email, false), field("pass", Kind::Password, false), field("ok", Kind::Checkbox),
               field("pick", Kind::Select, false, {{"One", "1"}}), secret}));
    ASSERT_EQ(line("pass")->echoMode(), QLineEdit::Password);
    ASSERT_EQ(line("pin")->echoMode(), QLineEdit::Password);
    // The checkbox is required and unticked, yet the form can be sent: its value is "false", not a
    // blank.
    EXPECT_TRUE(view->fillButton()->isEnabled());
    line("pass")->setText("hunter2");
    QTest::mouseClick(view->fillButton(), Qt::LeftButton);
    QTest::mouseClick(view->fillButton(), Qt::LeftButton);
    // Calling submit() goes past the disabled button, so submit itself has to refuse a second
    // request while busy.
    view->submit();
    test::drainEvents();
    EXPECT_EQ(backend->count("rpc:submitUserForm"), 1);
    // Blank optional fields are sent too, as empty strings, and a select with no choice made does
    // not fall back to its first option.
    EXPECT_EQ(backend->lastArgs("rpc:submitUserForm"),
              JSON::object({{"agentId", "ada"},
                            {"entryId", "f1"},
                            {"values", JSON::object({{"mail", ""}, {"pass", "hunter2"}, {"ok", "false"},
                                                     {"pick", ""}, {"pin", ""}})}}));
    // The inputs are emptied when the form is sent, not when the reply arrives, which is still
    // held here.
    EXPECT_TRUE(line("pass")->text().isEmpty());
    EXPECT_TRUE(view->busy());
    EXPECT_FALSE(view->fillButton()->isEnabled());
    held->answer(JSON::object({{"ok", true}}));
    h.advance(10ms);
    EXPECT_FALSE(view->busy());
    EXPECT_FALSE(view->refusal());
}

TEST_F(FormFixture, RefusedOrFailedFillsSayWhy)
{
    show(form({field("code", Kind::Otp)}));
    // The call succeeds but its reply says no, and the reply's own message is shown.
    backend->answer("rpc:submitUserForm", JSON::object({{"ok", false}, {"message", "The code has expired"}}));
    line("code")->setText("123456");
    QTest::keyClick(line("code"), Qt::Key_Return);
    h.advance(10ms);
    EXPECT_EQ(view->refusal(), "The code has expired");
    EXPECT_TRUE(view->refusalText()->isVisible());
    EXPECT_EQ(view->refusalText()->text(), "The code has expired");
    EXPECT_TRUE(line("code")->text().isEmpty());

    // A refusal without a message gets the fixed wording.
    backend->answer("rpc:submitUserForm", JSON::object({{"ok", false}}));
    line("code")->setText("654321");
    view->submit();
    h.advance(10ms);
    EXPECT_EQ(view->refusal(), "The form wasn't sent");

    // A failed call gets the same fixed wording; the error's own text is not shown on the card.
    backend->fail("rpc:submitUserForm", PelmarAPIError("Bad gateway", 502));
    line("code")->setText("000000");
    view->submit();
    h.advance(10ms);
    EXPECT_EQ(view->refusal(), "The form wasn't sent");
    // The secret is in no problem text.
    EXPECT_FALSE(h.service().problem().value_or(QString()).contains("000000"));

    // A fill that succeeds clears the refusal left by the one before.
    backend->answer("rpc:submitUserForm", JSON::object({{"ok", true}}));
    line("code")->setText("111111");
    view->submit();
    h.advance(10ms);
    EXPECT_FALSE(view->refusal());
    EXPECT_FALSE(view->refusalText()->isVisible());
}

TEST_F(FormFixture, ARecycledRowKeepsTheEmailNeverThePassword)
{
    show(form({field("mail", Kind::Email), field("pass", Kind::Password)}));
    line("mail")->setText("ada@example.com");
    line("pass")->setText("hunter2");
    // Put away for another row: the password goes at once.
    view->hide();
    EXPECT_TRUE(line("pass")->text().isEmpty());
    // The same widget shows another entry, then comes back.
    show(form({field("mail", Kind::Email)}), "other");
    EXPECT_TRUE(line("mail")->text().isEmpty());
    show(form({field("mail", Kind::Email), field("pass", Kind::Password)}), "f1");
    EXPECT_EQ(line("mail")->text(), "ada@example.com");
    EXPECT_TRUE(line("pass")->text().isEmpty());
    // State is found by entry and card hash together. The password is missing from the kept values
    // altogether, not stored as an empty string.
    const auto kept = states().get<UserFormCardView::State>("f1", qHash(form({field("mail", Kind::Email), field("pass", Kind::Password)})));
    EXPECT_EQ(kept->values.value("mail"), "ada@example.com");
    EXPECT_FALSE(kept->values.contains("pass"));
    // A busy flag follows the entry into a new widget: one request.
    auto held = backend->hold("rpc:submitUserForm");
    line("pass")->setText("x");
    view->submit();
    // The widget that sent the request is gone before the reply, so the busy flag can only come
    // from the entry's state.
    view.reset();
    show(form({field("mail", Kind::Email), field("pass", Kind::Password)}), "f1");
    EXPECT_TRUE(view->busy());
    // Both required fields are filled again, so being busy is the one thing left to stop the
    // submit below.
    line("mail")->setText("b@example.com");
    line("pass")->setText("y");
    view->submit();
    test::drainEvents();
    EXPECT_EQ(backend->count("rpc:submitUserForm"), 1);
    held->answer();
    h.advance(10ms);
    EXPECT_FALSE(view->busy());
}

TEST_F(FormFixture, AnsweredCardsShowPillAndOutcomes)
{
    UserFormCard card = form({field("mail", Kind::Email), field("pass", Kind::Password), field("extra", Kind::Text)},
                             UserFormCard::State::Filled);
    // One field filled and one failed make the pill read "Partly filled", though the card's state
    // is Filled. The third field has no outcome, so none is shown for it.
    card.outcomes.insert("mail", UserFormCard::Outcome::Filled);
    card.outcomes.insert("pass", UserFormCard::Outcome::FillFailed);
    show(card);
    EXPECT_EQ(view->pill()->text(), "Partly filled");
    EXPECT_TRUE(view->pill()->isVisible());
    EXPECT_EQ(view->outcomeShown("pass"), "Couldn't type it in");
    EXPECT_EQ(view->outcomeShown("mail"), "Typed in");
    EXPECT_FALSE(view->outcomeShown("extra"));
    // An answered card has no inputs and nothing to dismiss, so both accessors give null.
    EXPECT_EQ(view->editor("mail"), nullptr);
    EXPECT_EQ(view->dismissButton(), nullptr);

    // The outcomes are still in the card, but a dismissed form does not show them.
    card.state = UserFormCard::State::Dismissed;
    show(card);
    EXPECT_EQ(view->pill()->text(), "Dismissed");
    EXPECT_EQ(view->outcomeShown("mail"), std::nullopt);
}

TEST_F(FormFixture, DismissSendsOnceAndKeepsWhatWasTyped)
{
    auto held = backend->hold("rpc:dismissUserForm");
    show(form({field("mail", Kind::Email)}));
    line("mail")->setText("ada@example.com");
    QTest::mouseClick(view->dismissButton(), Qt::LeftButton);
    // Dismissing makes the card busy, which stops a second dismissal and a submit alike. The
    // required mail is filled in, so a blank is not what holds the submit back.
    view->dismiss();
    view->submit();
    test::drainEvents();
    EXPECT_EQ(backend->count("rpc:dismissUserForm"), 1);
    EXPECT_EQ(backend->count("rpc:submitUserForm"), 0);
    held->answer();
    h.advance(10ms);
    // The card bound is still open, so its input remains, and unlike sending, dismissing does not
    // empty it.
    EXPECT_EQ(line("mail")->text(), "ada@example.com");
    EXPECT_FALSE(view->busy());
}

} // namespace UserFormCardTests
