#include "app/chat/TranscriptView.h"
#include "app/chat/private/ToldCards.h"
#include "app/kit/Card.h"

#include "app/ReaderListening.h"
#include "app/cards/CardTestData.h"
#include "app/shell/ChatParts.h"
#include "app/shell/RowKinds.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>

namespace TranscriptToldCardsTests {

using namespace pelmar;

// A chat of question cards with a long run of messages after them, in a
// transcript with the keyboard: the ring walks up the cards as a quick walk
// of Up keys does, each told to whatever listens as the keyboard's.
struct TranscriptToldCards : test::CardFixture {
    static constexpr int cards = int(ToldCards::kept) + 2;
    std::unique_ptr<TranscriptView> view;

    // A card the keyboard was on: its widget, and its element as a reader
    // was told of it.
    struct Told {
        QPointer<QWidget> widget;
        QAccessible::Id id = 0;
        QString name;
    };

    void SetUp() override
    {
        test::CardFixture::SetUp();
        const JSON options = JSON::array({JSON::object({{"label", "Team"}}), JSON::object({{"label", "Pro"}})});
        for (int i = 0; i < cards; ++i) {
            const QString n = QString::number(i);
            const JSON question = JSON::object({{"prompt", QString("Which plan for team " + n + "?")}, {"options", options}});
            lines.add(lines.post("q" + n, JSON::object({{"type", "widget"}, {"widget", question}})));
        }
        for (int i = 0; i < 30; ++i)
            lines.add(lines.text("t" + QString::number(i), "Message " + QString::number(i) + " after the cards"));
        lines.store(app.chats());
        view = std::make_unique<TranscriptView>(transcriptParts(*app.context), standardRows(), *control, lines.agentId);
        view->resize(700, 600);
        view->show();
        QApplication::setActiveWindow(view.get());
        test::drainEvents();
        view->settle();
        view->setFocus(Qt::TabFocusReason);
        test::drainEvents();
    }
    void TearDown() override
    {
        view.reset();
        test::CardFixture::TearDown();
    }

    // What is due, widgets let go among it: the loop's own turns end them,
    // which processing events alone does not.
    void settle()
    {
        test::drainEvents();
        view->settle();
        test::drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void onRow(const QString& row)
    {
        view->setFocusRow(row);
        settle();
    }
    // Up the cards from the last to the first.
    QHash<QString, Told> walkUp()
    {
        QHash<QString, Told> told;
        for (int i = cards - 1; i >= 0; --i) {
            const QString row = "q" + QString::number(i);
            onRow(row);
            auto* card = qobject_cast<Card*>(view->rowWidget(row));
            if (!card) {
                ADD_FAILURE() << "no card shown for " << row.toStdString();
                continue;
            }
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(card->speaker());
            told.insert(row, {card, QAccessible::uniqueId(element), element->text(QAccessible::Name)});
        }
        return told;
    }
    // Far down the chat, out of sight of every card.
    void awayFromTheCards()
    {
        onRow("t29");
        ASSERT_TRUE(view->rowWidget("q" + QString::number(cards - 1)) == nullptr) << "a card is still in view";
    }
    QSet<QWidget*> cardWidgets() const
    {
        QSet<QWidget*> all;
        for (Card* card : view->viewport()->findChildren<Card*>(Qt::FindDirectChildrenOnly))
            all.insert(card);
        return all;
    }
    QSet<QAccessibleInterface*> listed() const
    {
        QSet<QAccessibleInterface*> all;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.get());
        for (int i = 0; i < list->childCount(); ++i)
            all.insert(list->child(i));
        return all;
    }
};

// The cards a reader was told the keyboard was on stay for it once their
// rows scroll far out of view, each still answering with its name (Orca,
// behind the keys, asks after the last it caught up with, and says nothing
// of the row it lands on when that one is gone); only the latest few, and
// listed nowhere. A kept card's row coming back shows its own widget, never
// another row's; a row leaving the chat takes its kept card with it, and
// the reader stopping takes them all.
TEST_F(TranscriptToldCards, TheLatestCardsAReaderWasToldOfStayForItWhileTheChatHoldsThem)
{
    test::ReaderListening reader;
    ASSERT_TRUE(QAccessible::isActive());
    const QHash<QString, Told> told = walkUp();
    ASSERT_EQ(told.size(), cards);
    awayFromTheCards();
    ASSERT_FALSE(HasFatalFailure());

    const QSet<QAccessibleInterface*> shown = listed();
    for (int i = 0; i < cards; ++i) {
        const QString row = "q" + QString::number(i);
        const Told& card = told[row];
        QAccessibleInterface* element = QAccessible::accessibleInterface(card.id);
        if (i >= ToldCards::kept) {
            EXPECT_FALSE(card.widget) << row.toStdString() << ", beyond the latest kept, was kept";
            EXPECT_FALSE(element) << row.toStdString();
            continue;
        }
        ASSERT_TRUE(card.widget) << row.toStdString() << " was let go out of view";
        EXPECT_FALSE(card.widget->isVisible()) << row.toStdString();
        ASSERT_TRUE(element) << row.toStdString();
        EXPECT_TRUE(element->isValid());
        EXPECT_FALSE(card.name.isEmpty());
        EXPECT_EQ(element->text(QAccessible::Name), card.name) << row.toStdString();
        EXPECT_FALSE(shown.contains(element)) << row.toStdString() << " is listed out of view";
    }

    // Back up the chat: each card shown is its own.
    onRow("q3");
    ASSERT_EQ(view->rowWidget("q3"), told["q3"].widget.data());
    for (auto it = told.cbegin(); it != told.cend(); ++it) {
        QWidget* widget = view->rowWidget(it.key());
        if (!widget)
            continue;
        for (auto other = told.cbegin(); other != told.cend(); ++other)
            EXPECT_TRUE(other.key() == it.key() || other->widget != widget)
                << it.key().toStdString() << " shows " << other.key().toStdString() << "'s card";
    }
    EXPECT_TRUE(view->rowWidget("q3")->isVisible());

    // A row the chat no longer holds takes its kept card.
    awayFromTheCards();
    ASSERT_TRUE(told["q5"].widget);
    lines.entries.removeIf([](const Entry& entry) { return entry.id == "q5"; });
    lines.store(app.chats());
    settle();
    EXPECT_FALSE(told["q5"].widget) << "a kept card outlived its row";
    EXPECT_TRUE(told["q4"].widget);

    // The reader gone, no card is kept for it.
    reader.stop();
    settle();
    for (auto it = told.cbegin(); it != told.cend(); ++it)
        EXPECT_FALSE(it->widget) << it.key().toStdString() << " was kept with no reader";
}

// With no reader, a card leaving the view goes back to be reused for the
// next row of its kind, as ever: the same walk keeps none, and coming back
// makes none anew.
TEST_F(TranscriptToldCards, WithoutAReaderCardsLeavingTheViewAreReusedAndNoneKept)
{
    ASSERT_FALSE(QAccessible::isActive());
    const QHash<QString, Told> walked = walkUp();
    awayFromTheCards();
    ASSERT_FALSE(HasFatalFailure());
    const QSet<QWidget*> made = cardWidgets();
    for (auto it = walked.cbegin(); it != walked.cend(); ++it) {
        EXPECT_TRUE(it->widget) << it.key().toStdString();
        EXPECT_TRUE(made.contains(it->widget)) << it.key().toStdString();
    }

    onRow("q3");
    ASSERT_TRUE(view->rowWidget("q3"));
    EXPECT_EQ(cardWidgets(), made) << "cards were made anew rather than reused";
}

} // namespace TranscriptToldCardsTests
