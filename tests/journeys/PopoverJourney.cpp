#include "Journey.h"
#include "ModalMenu.h"

#include "app/chat/ChatPane.h"
#include "app/chat/private/EmojiPopover.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/Tapback.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/state/ChatControl.h"
#include "core/store/ChatBook.h"
#include "core/transcript/ChatRow.h"

#include <QApplication>
#include <QMenu>

namespace PopoverJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// The window's content in screen coordinates.
QRect contentOnScreen(const QWidget& window)
{
    return QRect(window.mapToGlobal(QPoint(0, 0)), window.size());
}

// Reactions by the pointer: the message's hover bar, its smiley, then the
// reactions bar's way to the full picker.
class EmojiPickerJourney : public Journey {
protected:
    // The pointer rests at `at` in the transcript, on the message `id`.
    void openPickerByPointer(TranscriptView& rows, const QString& id, QPoint at)
    {
        input.moveTo(*rows.viewport(), at);
        HoverBar* bar = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                for (HoverBar* shown : window().findChildren<HoverBar*>()) {
                    if (shown->isVisible() && shown->bubble().id == id)
                        bar = shown;
                }
                return bar != nullptr;
            },
            "the hover bar of the message"));
        BarButton* react = nullptr;
        for (BarButton* button : bar->buttons()) {
            if (button->symbol() == u"face.smiling")
                react = button;
        }
        ASSERT_TRUE(react);
        input.click(*react);
        ASSERT_TRUE(
            waitFor([] { return TapbackBar::openBar() && TapbackBar::openBar()->isVisible(); }, "the reactions bar"));
        TapbackBar::openBar()->finishEntrance();
        input.click(*TapbackBar::openBar()->moreButton());
    }
};

// The full emoji picker opened from the reactions bar of the user's own
// short message, low at the window's right, opens inside the window:
// flipped above the message and moved in from the right edge.
TEST_F(EmojiPickerJourney, TheEmojiPickerOfALowMessageOpensInsideTheWindow)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    input.click(*composerField());
    input.type(QStringLiteral("ok\n"));
    QString sent;
    ASSERT_TRUE(advanceUntil(
        [&] {
            const QList<Entry> entries = chatBook().transcript(chat);
            for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
                if (entry->is(EntryKind::Message) && entry->isFromUser()) {
                    sent = entry->id;
                    return true;
                }
            }
            return false;
        },
        "the message in the chat", 5s, 50ms));
    TranscriptView* rows = transcript();
    ASSERT_TRUE(waitFor([&] { return rows->rowContentRect(sent).has_value(); }, "the message laid out"));
    const QRectF bubble = *rows->rowContentRect(sent);
    // The bubble's own right end, where the pointer rests on it.
    ASSERT_NO_FATAL_FAILURE(
        openPickerByPointer(*rows, sent, QPoint(int(bubble.right()) - 6, int(bubble.center().y()))));

    QWidget* popup = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            popup = QApplication::activePopupWidget();
            return popup && popup->findChild<EmojiPicker*>() && popup->isVisible();
        },
        "the emoji picker"));
    const QRect inside = contentOnScreen(window());
    EXPECT_TRUE(inside.contains(popup->frameGeometry()))
        << "the picker at (" << popup->x() << ", " << popup->y() << ") " << popup->width() << " × " << popup->height()
        << " leaves the window at (" << inside.x() << ", " << inside.y() << ") " << inside.width() << " × "
        << inside.height();
    input.chord({"Escape"});
}

// A reaction picked from the picker's grid by keys, the picker opened with
// the pointer while a draft was being written: the keyboard goes back to
// the draft, and what is typed next joins it.
TEST_F(EmojiPickerJourney, APickFromTheEmojiGridGivesTheKeyboardBackToTheDraft)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    MessageField* field = composerField();
    input.click(*field);
    input.type(QStringLiteral("ab"));
    ASSERT_TRUE(waitFor([&] { return field->toPlainText() == u"ab"; }, "the draft typed"));
    TranscriptView* rows = transcript();
    std::optional<Bubble> last;
    for (const ChatRow& row : chatBook().rows(chat))
        if (const Bubble* bubble = row.get<Bubble>())
            last = *bubble;
    ASSERT_TRUE(last);
    ASSERT_TRUE(waitFor([&] { return rows->rowContentRect(last->id).has_value(); }, "the message laid out"));
    const QRectF bubble = *rows->rowContentRect(last->id);
    ASSERT_NO_FATAL_FAILURE(openPickerByPointer(*rows, last->id, bubble.center().toPoint()));
    EmojiPicker* picker = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            QWidget* popup = QApplication::activePopupWidget();
            picker = popup ? popup->findChild<EmojiPicker*>() : nullptr;
            return picker && picker->field()->hasFocus();
        },
        "the picker's search"));

    input.type(QStringLiteral("rock"));
    ASSERT_TRUE(waitFor([&] { return picker->field()->text() == u"rock"; }, "the query typed"));
    ASSERT_FALSE(picker->sections().isEmpty());
    const QString chosen = picker->sections().first().emojis.first().character;
    input.chord({"Down"});
    ASSERT_TRUE(waitFor([&] { return picker->grid()->hasFocus(); }, "the grid by Down"));
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([] { return !QApplication::activePopupWidget(); }, "the picker closed"));
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const ChatRow& row : chatBook().rows(chat))
                if (const Bubble* shown = row.get<Bubble>(); shown && shown->id == last->id)
                    return shown->myReactions.contains(chosen);
            return false;
        },
        "the reaction on the message", 5s, 50ms));
    ASSERT_TRUE(waitAtRest([&] { return QApplication::focusWidget(); }, "the keyboard at rest"));
    EXPECT_TRUE(field->hasFocus()) << "the keyboard is on "
                                   << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                   : "nothing");
    input.type(QStringLiteral("cd"));
    EXPECT_TRUE(waitFor([&] { return field->toPlainText() == u"abcd"; }, "the draft carried on"))
        << field->toPlainText().toStdString();
}

// "Add reaction" from a message's right-click menu opens the reactions bar
// where the hover bar's smiley does: just above the message, not over the
// composer below it.
TEST_F(Journey, AddReactionFromTheRightClickMenuOpensAboveTheMessage)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    TranscriptView* rows = transcript();
    ASSERT_TRUE(rows);
    // A message well inside the viewport, with room above it.
    QString id;
    QRectF bubble;
    ASSERT_TRUE(waitFor(
        [&] {
            rows->settle();
            for (const qsizetype index : rows->rowsOnScreen()) {
                const ChatRow& row = rows->rows().at(index);
                const std::optional<QRectF> content = row.get<Bubble>() ? rows->rowContentRect(row.id()) : std::nullopt;
                if (content && content->top() > 160 && content->bottom() < rows->viewport()->height() - 40) {
                    id = row.id();
                    bubble = *content;
                }
            }
            return !id.isEmpty();
        },
        "a message in the middle of the chat"));
    input.moveTo(*rows->viewport(), bubble.center().toPoint());
    ASSERT_TRUE(waitFor([&] { return chatPane()->control().hovered().has_value(); }, "the message hovered"));
    ASSERT_TRUE(pickFromContextMenu(input, QStringLiteral("Add reaction")));
    ASSERT_TRUE(waitFor([] { return TapbackBar::openBar() && TapbackBar::openBar()->isVisible(); }, "the reactions bar"));
    TapbackBar* bar = TapbackBar::openBar();
    const QRect message(rows->viewport()->mapTo(&window(), bubble.topLeft().toPoint()), bubble.size().toSize());
    EXPECT_LT(bar->geometry().center().y(), message.top())
        << "the bar centred at y " << bar->geometry().center().y() << " for a message from " << message.top() << " to "
        << message.bottom();
    EXPECT_GT(bar->geometry().bottom(), message.top() - bar->height()) << "the bar stands far from the message";
    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([] { return !TapbackBar::openBar(); }, "the reactions bar closed"));
}

} // namespace PopoverJourneys
