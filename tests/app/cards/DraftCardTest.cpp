/*
 * Tests the draft card in two ways: first its static rules on plain values, then whole cards that
 * the fixture builds with make and fills again with bind. Most of it starts from draftCard(), an
 * editable draft, and sets just the fields a case needs. Keys and clicks go in through QTest, and
 * the backend then tells how often a call was made and with which arguments. Replies and focus
 * changes take effect through the event loop, so events are drained before results are read.
 */
#include "app/cards/DraftCardView.h"
#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/PaneTextArea.h"
#include "app/kit/StatusPill.h"

#include "app/cards/CardTestData.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace DraftCardTests {

using namespace pelmar;

// The fields not set here, such as the thread, the cc list and the reply flag, keep the defaults
// of DraftCard. Tests compare against these exact words, so changing the body or sender here
// breaks expectations further down.
DraftCard draftCard(DraftCard::Kind kind)
{
    DraftCard card;
    card.kind = kind;
    card.from = "me@example.org";
    card.to = {"ann@example.org"};
    card.subject = "Lunch";
    card.body = "See you at noon.";
    card.workspace = "";
    card.target = "";
    card.state = "editable";
    return card;
}

TEST(DraftCardRules, AddressesSendObjectAndEditorHeight)
{
    // Semicolons and commas both separate, each part is trimmed and empty parts are dropped, so
    // the doubled comma and the last semicolon add no address.
    EXPECT_EQ(DraftCardView::addressList("a ; b,, c ;"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(DraftCardView::addressList(" ,; \t;"), QStringList());
    // Only the outer whitespace goes: the space inside "x y" stays and does not split the address.
    EXPECT_EQ(DraftCardView::addressList("\tx y ,z"), QStringList({"x y", "z"}));

    DraftCardView::State state;
    state.to = "a ; b,, c ;";
    state.cc = "";
    state.subject = "Hi";
    // The spaces around the words must reach the send object untouched, unlike those around
    // addresses.
    state.words = " body ";
    const JSON mail = DraftCardView::sendObject(draftCard(DraftCard::Kind::Email), state);
    EXPECT_EQ(mail, JSON::object({{"body", " body "},
                                  {"from", "me@example.org"},
                                  {"to", JSON::fromStrings({"a", "b", "c"})},
                                  {"cc", JSON::fromStrings(QStringList())},
                                  {"subject", "Hi"}}));
    // The same state goes in, but a Slack draft sends no recipients or subject. Empty workspace
    // and target are still sent as empty strings, while an unset thread leaves its key out.
    DraftCard slack = draftCard(DraftCard::Kind::Slack);
    const JSON message = DraftCardView::sendObject(slack, state);
    EXPECT_EQ(message, JSON::object({{"body", " body "}, {"workspace", ""}, {"target", ""}}));
    slack.thread = "t-1";
    EXPECT_EQ(DraftCardView::sendObject(slack, state).value(u"thread")->stringValue(), "t-1");

    // Pairs of text height and expected editor height. The editor adds 20 to the text and stays
    // between 86 and 284: 100 gives 120, 65.9 would give 85.9 and is raised to 86, and 300 would
    // give 320 and is cut to 284.
    const std::pair<double, double> heights[] = {{0, 86}, {65.9, 86}, {66, 86}, {100, 120}, {264, 284}, {300, 284}};
    for (const auto& [words, editor] : heights)
        EXPECT_DOUBLE_EQ(DraftCardView::editorHeight(words), editor) << words;

    DraftCard reply = draftCard(DraftCard::Kind::Email);
    reply.isReply = true;
    EXPECT_EQ(DraftCardView::title(reply), "Reply");
    EXPECT_EQ(DraftCardView::title(draftCard(DraftCard::Kind::Email)), "New email");
    // The reply flag changes the title of an email only; a Slack draft keeps its title either way.
    DraftCard slackReply = draftCard(DraftCard::Kind::Slack);
    slackReply.isReply = true;
    EXPECT_EQ(DraftCardView::title(slackReply), "Slack message");
}

struct DraftCardFixture : test::CardFixture {};

TEST_F(DraftCardFixture, DoubleClickOnSendSendsOnceWithTheEdits)
{
    // Holding the reply keeps the first send under way while the further clicks arrive. An early
    // answer would enable the button again and hide a second send.
    auto hold = backend->hold("rpc:sendDraft");
    auto view = make<DraftCardView>("d1", draftCard(DraftCard::Kind::Email));
    EXPECT_EQ(view->sendButton()->text(), "Send email");
    view->toField()->setFocus();
    // With everything selected, the typed text replaces the draft's address instead of being added
    // to it.
    view->toField()->selectAll();
    QTest::keyClicks(view->toField(), "a ; b,, c ;");
    // The double click and the single click after it press the button three times in all, yet one
    // call may go out.
    QTest::mouseDClick(view->sendButton(), Qt::LeftButton);
    QTest::mouseClick(view->sendButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(backend->count("rpc:sendDraft"), 1);
    EXPECT_FALSE(view->sendButton()->isEnabled() && view->sendButton()->isEnabledTo(view.get()));
    const JSON sent = backend->lastArgs("rpc:sendDraft");
    EXPECT_EQ(*sent.value(u"draft")->value(u"to"), JSON::fromStrings({"a", "b", "c"}));
    hold->answer(JSON::object({}));
    test::drainEvents();
    // The call returned: the buttons answer again until the entry moves on.
    EXPECT_TRUE(view->sendButton()->isEnabledTo(view.get()));
}

// The body is plain text: Tab and Shift+Tab move on through the card,
// typing no tab.
TEST_F(DraftCardFixture, TabLeavesTheBodyWithoutTypingATab)
{
    auto view = make<DraftCardView>("d1", draftCard(DraftCard::Kind::Email));
    // A widget has focus only inside the active window, so without this the hasFocus checks would
    // fail whatever Tab does.
    QApplication::setActiveWindow(view.get());
    PaneTextArea* body = view->editor();
    body->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(body->hasFocus());
    QTest::keyClick(body, Qt::Key_Tab);
    EXPECT_FALSE(body->hasFocus());
    // The next key goes to this widget, so the test has to stop here if Tab left nothing focused.
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(body->hasFocus());
    QTest::keyClick(body, Qt::Key_Backtab);
    EXPECT_FALSE(body->hasFocus());
    EXPECT_EQ(body->text(), "See you at noon.");
}

TEST_F(DraftCardFixture, SlackRowsAndARecycledCardKeepsItsEdits)
{
    auto view = make<DraftCardView>("d1", draftCard(DraftCard::Kind::Slack));
    const QList<QPair<QString, QString>> rows = view->rows();
    ASSERT_EQ(rows.size(), 3);
    // The draft has no thread, and the row says so in words instead of staying empty.
    EXPECT_EQ(rows[2], qMakePair(QString("Thread"), QString("New message")));
    EXPECT_EQ(view->sendButton()->text(), "Send message");

    view->editor()->setText("Edited words");
    // The signal is emitted by hand, so the card learns of the edit as it would from typing.
    Q_EMIT view->editor()->textEdited("Edited words");
    bind(*view, "d2", draftCard(DraftCard::Kind::Email));
    EXPECT_EQ(view->editor()->text(), "See you at noon.");
    // The draft passed for "d1" carries the original body again, yet the edited words win: edits
    // belong to the entry's id and outlive the view's use for "d2".
    bind(*view, "d1", draftCard(DraftCard::Kind::Slack));
    EXPECT_EQ(view->editor()->text(), "Edited words");

    DraftCard sent = draftCard(DraftCard::Kind::Email);
    sent.state = "sent";
    // Each path is shown by its last part. A closing slash is ignored, so "/tmp/folder/" gives
    // "folder", and "/" has no name left and shows as it is.
    sent.attachments = {"/home/me/files/report.pdf", "/tmp/folder/", "/"};
    bind(*view, "d3", sent);
    EXPECT_EQ(view->pill()->text(), "Sent");
    EXPECT_FALSE(view->sendButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->toField()->isEnabled());
    EXPECT_EQ(view->attachmentsShown(), QStringList({"report.pdf", "folder", "/"}));
}

// A card on screen when the look changes paints as one made in the new
// look: the rows' labels, the lines between them and the values of a sent
// email's fields included, from light to dark and back.
TEST_F(DraftCardFixture, ACardShownAcrossAChangeOfLookPaintsAsOneMadeInIt)
{
    DraftCard sent = draftCard(DraftCard::Kind::Email);
    sent.state = "sent";
    sent.cc = {"sam@example.org"};
    DraftCard slack = draftCard(DraftCard::Kind::Slack);
    slack.workspace = "Quillfen";
    slack.target = "#launch";
    const std::pair<const char*, DraftCard> cases[] = {
        {"open email", draftCard(DraftCard::Kind::Email)}, {"sent email", sent}, {"slack message", slack}};
    for (const auto& [name, card] : cases) {
        for (const bool dark : {true, false}) {
            // The first card must be made in the opposite look and the second after the switch;
            // otherwise both would start in the same look and the comparison would prove nothing.
            setDark(!dark);
            auto shown = make<DraftCardView>("d1", card);
            setDark(dark);
            bind(*shown, "d1", card);
            test::drainEvents();
            auto fresh = make<DraftCardView>("d1", card);
            // Images of different sizes can never be equal, so a layout difference is reported
            // here, before the pixels are compared.
            ASSERT_EQ(shown->size(), fresh->size()) << name;
            // The text cursor of whichever window took the focus aside.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            EXPECT_EQ(shown->grab().toImage(), fresh->grab().toImage())
                << name << (dark ? ", made light, shown dark" : ", made dark, shown light");
            // The guard lets a card without a To field pass through the same loop.
            if (shown->toField()) {
                EXPECT_EQ(shown->toField()->palette().color(QPalette::Disabled, QPalette::Text),
                          fresh->toField()->palette().color(QPalette::Disabled, QPalette::Text))
                    << name;
            }
        }
    }
}

} // namespace DraftCardTests
