#include "OrcaJourney.h"

#include "app/composer/private/FieldChips.h"
#include "app/composer/MessageField.h"
#include "app/shell/MainScreen.h"
#include "app/sidebar/AgentList.h"
#include "app/state/SearchState.h"
#include "app/state/PaneState.h"
#include "app/state/SettingsState.h"
#include "app/state/Viewers.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/SettingsBlocks.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/store/AgentRoster.h"
#include "core/transcript/ChatRow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>

// Everyday tasks done by keys alone with Orca listening, asserted on the
// words it speaks; each key acts once, and the window keeps answering.
namespace OrcaKeysJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class OrcaKeys : public OrcaJourney {
protected:
    // What a window may take to answer a key beyond its idle pauses.
    static constexpr std::chrono::milliseconds answerMoment{400};

    // A key, once it has reached the window, then what Orca says about it.
    void press(std::initializer_list<const char*> keys)
    {
        pressAndDeliver(keys, "the key reaching the window");
        waitForQuiet();
    }
};

// (a) F6 goes to the sidebar, the arrows find an agent one row a press,
// each heard by name, and Return opens its chat, its composer ready.
TEST_F(OrcaKeys, FindAnAgentAndOpenItsChat)
{
    AgentList& list = sidebarList();
    QWidget* sidebar = screen().sidebarColumn();
    for (int i = 0; i < 4 && !list.hasFocus(); ++i) {
        input.chord({"F6"});
        waitForQuiet();
        if (sidebar->isAncestorOf(QApplication::focusWidget()) && !list.hasFocus())
            break;
    }
    ASSERT_TRUE(waitFor([&] { return list.hasFocus() || sidebar->isAncestorOf(QApplication::focusWidget()); },
                        "the sidebar by F6"));
    if (!list.hasFocus())
        list.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return list.hasFocus() && list.focusSpot(); }, "a row of the list in the ring"));
    waitForQuiet();

    // Down, a row at a time, until an agent's row.
    const QList<AgentList::Spot> stops = list.focusStops();
    const qsizetype start = stops.indexOf(*list.focusSpot());
    ASSERT_GE(start, 0);
    QString agent;
    for (qsizetype at = start + 1; at < stops.size() && agent.isEmpty(); ++at) {
        const Mark mark = heardCount();
        input.chord({"Down"});
        ASSERT_TRUE(waitFor([&] { return list.focusSpot() && *list.focusSpot() == stops[at]; }, "the next row"));
        waitForQuiet();
        EXPECT_EQ(stops.indexOf(*list.focusSpot()), at) << "Down moved more than one row";
        if (stops[at].kind == SidebarItem::Kind::row && !stops[at].id.isEmpty() && at > start + 1) {
            agent = stops[at].id;
            const Agent* known = roster().agent(agent);
            ASSERT_TRUE(known);
            waitToHear(known->name, mark, "the agent's row by name");
        }
    }
    ASSERT_FALSE(agent.isEmpty()) << "no agent's row under the first";

    const Mark mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return shownChat() == agent; }, "the agent's chat open"));
    waitForQuiet();
    // Return acted once: the chat stays open and nothing else opened.
    EXPECT_EQ(shownChat(), agent);
    EXPECT_FALSE(context().search().isOpen());
    EXPECT_FALSE(heardSince(mark).isEmpty()) << "nothing said as the chat opened";
}

// (e) Ctrl+K opens the palette, heard as the search field, and stays open;
// typing lights a command (the field describes it), Enter runs it, and the
// keyboard goes back where it was, heard there.
TEST_F(OrcaKeys, OpenThePaletteAndRunACommand)
{
    SearchState& search = context().search();
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, "the composer focused"));
    waitForQuiet();

    Mark mark = heardCount();
    input.chord({"Control_L", "k"});
    ASSERT_TRUE(waitFor([&] { return search.isOpen(); }, "the palette open"));
    QLineEdit* query = nullptr;
    ASSERT_TRUE(advanceUntil([&] { return (query = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr; },
                             "the palette's field focused", 2s, 20ms));
    waitForQuiet();
    EXPECT_TRUE(search.isOpen()) << "Ctrl+K opened the palette and shut it again";
    waitToHear(QStringLiteral("Search"), mark, "the palette's field");

    input.type(QStringLiteral("theme dark"));
    // With a screen reader each key comes once it has heard of it.
    ASSERT_TRUE(waitFor([&] { return search.query() == u"theme dark"; }, "the query typed"))
        << search.query().toStdString();
    ASSERT_TRUE(waitFor([&] { return query->accessibleDescription() == u"Theme: Dark"; }, "the command lit"))
        << query->accessibleDescription().toStdString();
    waitForQuiet();

    ASSERT_FALSE(context().theme().look().dark);
    mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return !search.isOpen() && context().theme().look().dark; }, "the command run"));
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, "the keyboard back in the composer"));
    waitForQuiet();
    waitToHear(field->accessibleName(), mark, "the composer, the keyboard back");
    EXPECT_FALSE(search.isOpen()) << "Return ran the command and opened the palette again";
}

// (f) Ctrl+, opens Settings as a dialog holding the keyboard; Tab reaches
// Mode, heard with its choice; an arrow changes it, heard; Escape closes
// Settings and the keyboard goes back.
TEST_F(OrcaKeys, OpenSettingsAndChangeMode)
{
    SettingsState& settings = context().settingsState();
    QWidget* before = QApplication::focusWidget();
    Mark mark = heardCount();
    input.chord({"Control_L", "comma"});
    ASSERT_TRUE(waitFor([&] { return settings.isOpen(); }, "Settings open"));
    QWidget* layer = screen().layer(MainScreen::Layer::settings);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(waitFor([&] { return layer->isAncestorOf(QApplication::focusWidget()); }, "the keyboard in Settings"));
    waitForQuiet();
    waitToHear(QStringLiteral("Pelmar settings"), mark, "the dialog by name");

    // Tab stays in Settings and comes to Mode, heard with its choice.
    SettingsSymbolPicker* mode = nullptr;
    QStringList visited;
    for (int i = 0; i < 40 && !mode; ++i) {
        QWidget* was = QApplication::focusWidget();
        mark = heardCount();
        input.chord({"Tab"});
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != was; }, "Tab moving on"));
        ASSERT_TRUE(layer->isAncestorOf(QApplication::focusWidget())) << "Tab left Settings";
        QWidget* now = QApplication::focusWidget();
        visited << (now->accessibleName().isEmpty() ? QString::fromLatin1(now->metaObject()->className()) : now->accessibleName());
        if (now->accessibleName() == u"Mode")
            mode = qobject_cast<SettingsSymbolPicker*>(now);
    }
    ASSERT_TRUE(mode) << "Tab never reached Mode: " << visited.join(u", ").toStdString();
    auto chosenLabel = [&] {
        for (const SettingsSymbolPicker::Option& option : mode->options())
            if (option.value == mode->value())
                return option.label;
        return QString();
    };
    const QString wasChosen = chosenLabel();
    ASSERT_FALSE(wasChosen.isEmpty());
    waitToHear(QStringLiteral("Mode"), mark, "Mode by name");
    waitToHear(wasChosen, mark, "Mode's choice");
    waitForQuiet();

    // Towards the middle (the arrows stop at the ends): the new choice is
    // heard as the arrow makes it.
    mark = heardCount();
    input.chord({wasChosen == u"System" ? "Left" : "Right"});
    ASSERT_TRUE(waitFor([&] { return chosenLabel() != wasChosen; }, "Mode changed"));
    const QString chosen = chosenLabel();
    waitToHear(chosen, mark, "the new choice as the arrow makes it");
    waitForQuiet();
    EXPECT_EQ(QApplication::focusWidget(), mode) << "the arrow moved the keyboard off Mode";
    // Away and back: Mode is heard with its new choice.
    mark = heardCount();
    press({"Shift_L", "Tab"});
    press({"Tab"});
    ASSERT_EQ(QApplication::focusWidget(), mode);
    waitToHear(chosen, mark, "Mode with its new choice");

    mark = heardCount();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !settings.isOpen(); }, "Settings closed by Escape"));
    waitForQuiet();
    ASSERT_TRUE(QApplication::focusWidget()) << "the keyboard went nowhere after Settings";
    if (before && before->isVisible()) {
        EXPECT_EQ(QApplication::focusWidget(), before) << "the keyboard did not go back";
    }
}

// (g) A file opened from the transcript by Return is heard by its name, as
// a dialog holding the keyboard; Escape closes it and the keyboard goes
// back to the transcript.
TEST_F(OrcaKeys, OpenAFileAndCloseIt)
{
    openChat(QStringLiteral("pelmar"));
    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    view->settle();
    QString fileRow;
    QString fileName;
    for (const ChatRow& row : view->rows()) {
        if (const auto* file = row.get<ChatRow::File>()) {
            fileRow = row.id();
            fileName = file->name;
        }
    }
    ASSERT_FALSE(fileRow.isEmpty()) << "the chat shows no file";

    // F6 round to the transcript.
    for (int i = 0; i < 5 && !view->hasFocus(); ++i)
        press({"F6"});
    ASSERT_TRUE(view->hasFocus()) << "F6 never came to the transcript";
    // Up from the last row to the file's.
    const QList<ChatRow> rows = view->rows();
    auto indexOf = [&](const QString& id) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].id() == id)
                return i;
        return qsizetype(-1);
    };
    if (view->focusRow().isEmpty())
        input.chord({"Up"});
    ASSERT_TRUE(waitFor([&] { return !view->focusRow().isEmpty(); }, "a row in the ring"));
    const int step = indexOf(view->focusRow()) > indexOf(fileRow) ? -1 : 1;
    for (int i = 0; i < 80 && view->focusRow() != fileRow; ++i) {
        const QString was = view->focusRow();
        input.chord({step < 0 ? "Up" : "Down"});
        ASSERT_TRUE(waitFor([&] { return view->focusRow() != was; }, "the ring moving"));
        // One row a press (rows of no height are passed over).
        for (qsizetype at = indexOf(was) + step; at != indexOf(view->focusRow()); at += step)
            ASSERT_TRUE(at >= 0 && at < rows.size()
                        && (!view->rowRect(rows[at].id()) || view->rowRect(rows[at].id())->height() <= 0))
                << "the ring skipped a row";
    }
    ASSERT_EQ(view->focusRow(), fileRow);
    waitForQuiet();

    Mark mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return context().viewers().shown().has_value(); }, "the viewer open"));
    QWidget* layer = screen().layer(MainScreen::Layer::viewer);
    ASSERT_TRUE(waitFor([&] { return layer->isAncestorOf(QApplication::focusWidget()); }, "the keyboard in the viewer"));
    waitForQuiet();
    waitToHear(fileName, mark, "the file's name as the viewer opened");

    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !context().viewers().shown(); }, "the viewer closed by Escape"));
    waitForQuiet();
    EXPECT_EQ(QApplication::focusWidget(), view)
        << "the keyboard did not go back to the transcript but to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// (h) A draft that starts with a chip is read by word, line and sentence
// with the window answering throughout; F6 goes round the sidebar, the
// transcript and the composer, and comes back to the composer.
TEST_F(OrcaKeys, ReadAChipFirstDraftAndReturnToTheComposerWithF6)
{
    openChat(chats().value(0));
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    QString other;
    for (const Agent& agent : roster().agents())
        if (!agent.isHidden && agent.id != shownChat() && agent.name.size() >= 3 && !agent.isGroup)
            other = agent.name;
    ASSERT_FALSE(other.isEmpty());
    input.click(*field);
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, "the field focused"));
    waitForQuiet();
    const QString typed = QStringLiteral("@") + other.left(3).toLower();
    input.type(typed);
    ASSERT_TRUE(waitFor([&] { return field->toPlainText() == typed; }, "the mention typed"));
    advance(100ms);
    waitForQuiet();
    input.type(QStringLiteral("\n"));
    ASSERT_TRUE(waitFor([&] { return !FieldChips::readField(*field->document()).chips.isEmpty(); }, "the mention chosen"))
        << field->toPlainText().toStdString();
    input.type(QStringLiteral("is great. Fine?"));
    ASSERT_TRUE(waitFor([&] { return field->toPlainText().endsWith(u"Fine?"); }, "the draft typed"));
    const ComposerDocument::Content content = FieldChips::readField(*field->document());
    ASSERT_EQ(content.chips.size(), 1);
    ASSERT_EQ(content.chips.first().start, 0) << "the chip starts the draft";
    const QString title = FieldChips::ChipPainter::title(content.chips.first().node);
    waitForQuiet();

    // Home: the chip is heard by its title; then word by word and back,
    // each heard, the window answering throughout (held no longer than
    // twice what the idle window is, and a moment more, on this machine
    // now); then the line.
    const auto idle = idlePause();
    resetLongestPause();
    Mark mark = heardCount();
    press({"Home"});
    waitToHear(title, mark, "the chip at the start");
    for (const char* way : {"Right", "Right", "Left"}) {
        mark = heardCount();
        const int caret = field->textCursor().position();
        input.chord({"Control_L", way});
        ASSERT_TRUE(waitFor([&] { return field->textCursor().position() != caret; }, "the caret moving a word"));
        waitForQuiet();
        EXPECT_GT(heardCount(), mark) << "nothing heard moving a word " << way;
    }
    press({"End"});
    EXPECT_LT(longestPause(), 2 * idle + answerMoment)
        << "the window was held for " << longestPause().count() << " ms, " << idle.count() << " ms when idle";
    mark = heardCount();
    // Orca's own command reads the current line (the keypad's 8 on the
    // desktop layout, Num Lock off): Orca keeps the key.
    input.chord({"KP_Up"});
    waitForQuiet();
    waitToHear(title + QStringLiteral(" is great."), mark, "the line read with the chip's title");
    EXPECT_TRUE(field->hasFocus());

    // F6: sidebar, transcript, composer.
    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    press({"F6"});
    EXPECT_TRUE(screen().sidebarColumn()->isAncestorOf(QApplication::focusWidget()));
    press({"F6"});
    EXPECT_EQ(QApplication::focusWidget(), view);
    mark = heardCount();
    press({"F6"});
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, "the composer by F6"));
    waitToHear(field->accessibleName(), mark, "the composer's name");
    EXPECT_EQ(FieldChips::readField(*field->document()).chips.size(), 1) << "the draft was changed";
}

} // namespace OrcaKeysJourneys

namespace OrcaKeysJourneys {

using namespace pelmar;
using namespace pelmar::journey;

namespace {

// Whether Orca said `words` whole (not a letter short) since `mark`.
bool saidWhole(const QStringList& heard, int mark, const QString& words)
{
    const QRegularExpression whole(QStringLiteral("(^|\\W)") + QRegularExpression::escape(words)
                                   + QStringLiteral("(\\W|$)"));
    for (qsizetype i = mark; i < heard.size(); ++i)
        if (whole.match(heard[i]).hasMatch())
            return true;
    return false;
}

} // namespace

// (G) An agent renamed from its profile and hidden from its row's menu by
// keys alone: the old name heard whole as the field takes the keyboard,
// the new one on its row, and the hidden agent named as it goes.
TEST_F(OrcaKeys, RenameAndHideAnAgentHearingWhich)
{
    AgentList& list = sidebarList();
    // F6 round to the sidebar, then Tab on to its list past the buttons
    // over it.
    const auto toSidebar = [&] {
        QWidget* sidebar = screen().sidebarColumn();
        for (int i = 0; i < 8 && !sidebar->isAncestorOf(QApplication::focusWidget()); ++i)
            press({"F6"});
        for (int i = 0; i < 4 && sidebar->isAncestorOf(QApplication::focusWidget()) && !list.hasFocus(); ++i)
            press({"Tab"});
        ASSERT_TRUE(waitFor([&] { return list.hasFocus() && list.focusSpot(); }, "the sidebar's list by F6"));
    };
    const auto pickFromRowMenu = [&](const QString& item) {
        Mark mark = heardCount();
        input.chord({"Shift_L", "F10"});
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
                            "the row's menu by Shift+F10"));
        waitForQuiet();
        for (int i = 0; i < 20 && !(menu->activeAction() && menu->activeAction()->text() == item); ++i) {
            mark = heardCount();
            press({"Down"});
        }
        ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == item) << item.toStdString();
        waitToHear(item, mark, "the menu's item as the arrow lights it");
        QPointer<QMenu> shown(menu);
        input.chord({"Return"});
        ASSERT_TRUE(waitFor([&] { return !shown || !shown->isVisible(); }, "the menu closed by Return"));
    };

    toSidebar();
    if (HasFatalFailure())
        return;
    // Down to an agent's row that is neither the chief nor a group.
    const std::optional<Agent> chief = Agent::chiefOfStaff(roster().agents());
    QString agent;
    for (int i = 0; i < 30 && agent.isEmpty(); ++i) {
        if (list.focusSpot()->kind == SidebarItem::Kind::row) {
            const Agent* shown = roster().agent(list.focusSpot()->id);
            if (shown && !shown->isGroup && !(chief && chief->id == shown->id))
                agent = shown->id;
        }
        if (agent.isEmpty())
            press({"Down"});
    }
    ASSERT_FALSE(agent.isEmpty()) << "no plain agent's row in the sidebar";
    const QString oldName = roster().agent(agent)->name;

    const Mark beforeMenu = heardCount();
    pickFromRowMenu(QStringLiteral("Edit Profile"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitFor([&] { return context().pane().isVisible(); }, "the profile shown"));
    // Chosen by keys, the profile takes the keyboard to its Name field:
    // heard by name, and the name it holds whole, all of it selected.
    const auto nameField = [&]() -> QLineEdit* {
        auto* now = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return now && now->accessibleName() == u"Agent name" && now->text() == oldName ? now : nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return nameField() != nullptr; }, "the keyboard on the Name field"))
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QLineEdit* field = nameField();
    waitToHear(QStringLiteral("Agent name"), beforeMenu, "the Name field by its name");
    Mark mark = beforeMenu;
    {
        const QStringList said = heard();
        for (qsizetype i = beforeMenu; i < said.size(); ++i) {
            if (said[i].contains(u"Agent name")) {
                mark.spoken = int(i);
                break;
            }
        }
    }
    waitForQuiet();
    EXPECT_TRUE(saidWhole(heard(), mark, oldName + QStringLiteral(" selected")))
        << "the name not heard whole and selected: " << heardSince(mark).toStdString();

    const QString newName = QStringLiteral("Ledgerkeeper");
    ASSERT_EQ(field->selectedText(), oldName);
    input.type(newName);
    ASSERT_TRUE(waitFor([&] { return field->text() == newName; }, "the new name typed"));
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return roster().agent(agent) && roster().agent(agent)->name == newName; },
                        "the agent renamed"));
    waitForQuiet();

    // The profile closed, back on its row, found by its new name's first
    // letters and heard by it.
    press({"Escape"});
    if (context().pane().isOpen())
        press({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !context().pane().isOpen(); }, "the profile closed by Escape"));
    mark = heardCount();
    toSidebar();
    if (HasFatalFailure())
        return;
    if (list.focusSpot()->id != agent)
        input.type(QStringLiteral("Ledg"));
    ASSERT_TRUE(waitFor([&] { return list.focusSpot() && list.focusSpot()->id == agent; }, "its row by typing"));
    waitToHear(newName, mark, "the row by its new name");
    waitForQuiet();

    mark = heardCount();
    pickFromRowMenu(QStringLiteral("Hide from sidebar"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitFor([&] { return roster().agent(agent) && roster().agent(agent)->isHidden; }, "the agent hidden"));
    waitToHear(newName + QStringLiteral(" hidden from the sidebar"), mark, "which agent was hidden");
    waitForQuiet();
    EXPECT_TRUE(QApplication::focusWidget()) << "the keyboard went nowhere after hiding";
}

} // namespace OrcaKeysJourneys
