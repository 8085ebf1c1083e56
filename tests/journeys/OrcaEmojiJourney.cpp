#include "OrcaJourney.h"

#include "app/chat/TranscriptView.h"
#include "app/chat/private/EmojiPopover.h"
#include "app/chat/private/Tapback.h"
#include "app/composer/MessageField.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/PlainText.h"

#include "support/EventLoop.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

// Reacting to a message with Orca, by keys alone: the message's menu, the
// reactions bar, "More emoji", a search whose first result is heard, the
// grid's cells heard by name as the arrows light them, and the reaction
// heard once it is made.
namespace OrcaEmojiJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class OrcaEmoji : public OrcaJourney {
protected:
    // The transcript by F6, or back from the composer with Shift+Tab.
    bool focusTranscript()
    {
        auto there = [&] { return transcript() && transcript()->hasFocus(); };
        if (pressUntil({"F6"}, there, 4))
            return true;
        if (!pressUntil({"F6"}, [&] { return composerField() && composerField()->hasFocus(); }, 4))
            return false;
        pressUntil({"Shift_L", "Tab"}, there, 40);
        return waitFor(there, "the transcript focused", 2000);
    }

    // The agent's message the transcript's ring is on, if it is one.
    const Bubble* ringedAgentMessage() const
    {
        TranscriptView* rows = transcript();
        for (const ChatRow& row : rows->rows())
            if (row.id() == rows->focusRow())
                if (const Bubble* bubble = row.get<Bubble>(); bubble && !bubble->fromPerson)
                    return bubble;
        return nullptr;
    }

    static EmojiPicker* openPicker()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                if (auto* picker = top->findChild<EmojiPicker*>(); picker && picker->isVisible())
                    return picker;
        return nullptr;
    }
};

// (E) Shift+F10 on an agent's message, "Add reaction", End to "More
// emoji", Return: the picker's search. Typing lights its first result,
// heard by name; Tab into the grid and Right to the next cell, heard by
// name; Return reacts with it, heard with the message it went on.
TEST_F(OrcaEmoji, AReactionFromThePickerBySearchAndArrowsIsHeard)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    ASSERT_TRUE(waitFor([&] { return transcript() && !transcript()->rows().isEmpty(); }, "the chat's rows"));
    transcript()->settle();
    ASSERT_TRUE(focusTranscript());
    input.chord({"End"});
    ASSERT_TRUE(waitFor([&] { return !transcript()->focusRow().isEmpty(); }, "the ring on the last row"));
    pressUntil({"Up"}, [&] { return ringedAgentMessage() != nullptr; }, 12);
    ASSERT_TRUE(ringedAgentMessage()) << "no agent's message near the end";
    const Bubble message = *ringedAgentMessage();
    waitForQuiet();

    // The message's menu runs a loop of its own: driven from inside it.
    Mark mark = heardCount();
    bool menuShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || menuShown)
            return;
        menuShown = true;
        poll.stop();
        auto onReact = [&] { return menu->activeAction() && menu->activeAction()->text() == u"Add reaction"; };
        for (int i = 0; i < 4 && !onReact(); ++i) {
            input.chord({"Down"});
            test::waitUntil(onReact, 1500);
        }
        EXPECT_TRUE(waitToHear(QStringLiteral("Add reaction"), mark, "the menu's item"));
        input.chord({"Return"});
        test::waitUntil([&] { return !menu->isVisible(); }, 5000);
        if (menu->isVisible())
            menu->close();
    });
    poll.start(20);
    input.chord({"Shift_L", "F10"});
    ASSERT_TRUE(waitFor([] { return TapbackBar::openBar() != nullptr; }, "the reactions bar"));
    ASSERT_TRUE(menuShown);
    TapbackBar* bar = TapbackBar::openBar();
    ASSERT_TRUE(waitFor([&] { return bar->cells().first()->hasFocus(); }, "the bar's first emoji focused"));
    waitForQuiet();

    mark = heardCount();
    input.chord({"End"});
    ASSERT_TRUE(waitFor([&] { return bar->moreButton()->hasFocus(); }, "More emoji focused"));
    EXPECT_TRUE(waitToHear(QStringLiteral("More emoji"), mark, "the bar's last button"));
    waitForQuiet();
    mark = heardCount();
    input.chord({"Return"});
    EmojiPicker* picker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (picker = openPicker()) && picker->field()->hasFocus(); }, "the picker's search"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Search emoji"), mark, "the picker's search field"));
    waitForQuiet();
    // The window stays the active one around its popup: the frame is not
    // announced again as the picker opens.
    EXPECT_FALSE(heardSince(mark).contains(u"Pelmar frame")) << heardSince(mark).toStdString();

    mark = heardCount();
    input.type(QStringLiteral("heart"));
    ASSERT_TRUE(waitFor([&] { return picker->field()->text() == u"heart"; }, "the query typed"));
    const EmojiPicker::Section results = picker->sections().first();
    ASSERT_GE(results.emojis.size(), 2);
    EXPECT_TRUE(waitToHear(QStringLiteral("React with ") + results.emojis[0].name, mark, "the first result lit"));
    waitForQuiet();

    mark = heardCount();
    input.chord({"Tab"});
    ASSERT_TRUE(waitFor([&] { return picker->grid()->hasFocus(); }, "the grid by Tab"));
    EXPECT_TRUE(waitToHear(QStringLiteral("React with ") + results.emojis[0].name, mark, "the grid's lit cell"));
    waitForQuiet();
    mark = heardCount();
    input.chord({"Right"});
    const Emoji chosen = results.emojis[1];
    EXPECT_TRUE(waitToHear(QStringLiteral("React with ") + chosen.name, mark, "the cell Right lit"));
    waitForQuiet();

    mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return !openPicker(); }, "the picker closed"));
    EXPECT_TRUE(waitToHear(chosen.name + QStringLiteral(" to "), mark, "the reaction made"));
    EXPECT_TRUE(heardSince(mark).contains(u"Reacted")) << heardSince(mark).toStdString();
    const QString firstWord = Chat::plainText(message.text).section(u' ', 0, 0);
    EXPECT_TRUE(heardSince(mark).contains(firstWord)) << "the message not named: " << heardSince(mark).toStdString();
    // Nor as it closes.
    waitForQuiet();
    EXPECT_FALSE(heardSince(mark).contains(u"Pelmar frame")) << heardSince(mark).toStdString();
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const ChatRow& row : chatBook().rows(chat))
                if (const Bubble* bubble = row.get<Bubble>(); bubble && bubble->id == message.id)
                    return bubble->myReactions.contains(chosen.character);
            return false;
        },
        "the reaction on the message", 5s, 50ms));
}

} // namespace OrcaEmojiJourneys
