#include "Journey.h"

#include "app/chat/ChatPane.h"
#include "app/chat/EmojiPopover.h"
#include "app/chat/HoverBar.h"
#include "app/chat/Tapback.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "core/store/AppStore.h"

#include <QApplication>

namespace PopoverJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// The window's content in screen coordinates.
QRect contentOnScreen(const QWidget& window)
{
    return QRect(window.mapToGlobal(QPoint(0, 0)), window.size());
}

// The full emoji picker opened from the reactions bar of the user's own
// short message, low at the window's right, opens inside the window:
// flipped above the message and moved in from the right edge.
TEST_F(Journey, TheEmojiPickerOfALowMessageOpensInsideTheWindow)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    input.click(*composerField());
    input.type(QStringLiteral("ok\n"));
    QString sent;
    ASSERT_TRUE(advanceUntil(
        [&] {
            const QList<Entry> entries = store().transcript(chat);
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
    input.moveTo(*rows->viewport(), QPoint(int(bubble.right()) - 6, int(bubble.center().y())));

    HoverBar* bar = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (HoverBar* shown : window().findChildren<HoverBar*>()) {
                if (shown->isVisible() && shown->bubble().id == sent)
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
    ASSERT_TRUE(waitFor([] { return TapbackBar::openBar() && TapbackBar::openBar()->isVisible(); }, "the reactions bar"));
    TapbackBar::openBar()->finishEntrance();
    input.click(*TapbackBar::openBar()->moreButton());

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

} // namespace PopoverJourneys
