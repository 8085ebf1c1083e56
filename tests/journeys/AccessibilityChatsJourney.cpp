#include "Journey.h"

#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/kit/Card.h"
#include "app/network/OrgChartView.h"
#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/newchat/NewChatPane.h"
#include "app/newchat/private/RecipientMenu.h"
#include "app/search/SearchPanel.h"
#include "app/shell/MainScreen.h"
#include "app/sidebar/AgentList.h"
#include "app/ui/AccessibleList.h"
#include "app/state/NewChatState.h"
#include "app/state/SearchState.h"
#include "app/state/WindowState.h"
#include "core/search/Jump.h"
#include "core/store/AgentRoster.h"

#include "support/Needs.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

// Every chat opened in turn, by every way a person opens one, while a
// reader listens on the accessibility bus: each chat pane made anew tells
// the reader of its parts, and each message field typed in tells it of its
// text. The window must keep answering throughout, on the real clock.
namespace AccessibilityChatsJourneys {

using namespace pelmar;
using namespace pelmar::journey;

QString python()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo(debian).isExecutable() ? debian : QStringLiteral("python3");
}

class AccessibilityChats : public Journey {
protected:
    struct Event {
        QString type;
        int detail = 0;
        QString role;
        QString name;
    };

    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(python()).isEmpty())
            PELMAR_NEEDS("python3");
        // A listener of the reader's kind: it asks the bus for the events a
        // screen reader speaks from, so the window sends them.
        QObject::connect(&m_listener, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_listener.start(python(), {QStringLiteral(PELMAR_ATSPI_EVENTS),
                                    QString::number(QCoreApplication::applicationPid())});
        ASSERT_TRUE(waitFor([&] { return m_ready || m_listener.state() == QProcess::NotRunning; },
                            "the AT-SPI listener ready", 60000));
        ASSERT_TRUE(m_ready) << "the AT-SPI listener failed: " << m_listener.readAllStandardError().toStdString();
        keepRealTime();
        ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    }

    void TearDown() override
    {
        if (m_listener.state() != QProcess::NotRunning) {
            m_listener.closeWriteChannel();
            if (!m_listener.waitForFinished(10000)) {
                m_listener.kill();
                m_listener.waitForFinished();
            }
        }
    }

    void read()
    {
        m_partial += m_listener.readAllStandardOutput();
        for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n')) {
            const QByteArray line = m_partial.left(end);
            m_partial.remove(0, end + 1);
            if (line == "ready") {
                m_ready = true;
                continue;
            }
            const QJsonObject fields = QJsonDocument::fromJson(line).object();
            m_events.append({fields.value(u"type").toString(), fields.value(u"detail").toInt(),
                             fields.value(u"role").toString(), fields.value(u"name").toString()});
        }
    }

    qsizetype mark() const { return m_events.size(); }

    // Whether the listener heard, after `from`, an event of `type` (and,
    // for a state, turned on) from an element named `name`.
    bool heard(qsizetype from, const QString& type, const QString& name) const
    {
        for (qsizetype i = from; i < m_events.size(); ++i) {
            const Event& event = m_events[i];
            if (event.type.startsWith(type) && event.name == name
                && (!type.startsWith(u"object:state-changed") || event.detail == 1))
                return true;
        }
        return false;
    }

    static QWidget* focus() { return QApplication::focusWidget(); }

    bool pressUntil(std::initializer_list<const char*> keys, const std::function<bool()>& reached, int limit)
    {
        for (int i = 0; i < limit && !reached(); ++i) {
            input.chord(keys);
            test::waitUntil(reached, 1000);
        }
        return reached();
    }

    // The chat `agentId` shown, opened as `how` says: the keyboard taken to
    // its message field by F6 where the way left it elsewhere, the reader
    // told of the field, a word typed there and told as the field's text,
    // and the field emptied again.
    void typeIn(const QString& agentId, const char* how)
    {
        SCOPED_TRACE(how);
        ASSERT_TRUE(waitFor([&] { return shownChat() == agentId && composerField(); }, "the chat shown"));
        // Where the opening leaves the keyboard once it is done with it (a
        // pane takes it a moment after it shows); F6 from there, each press
        // waited out, on a machine however busy.
        ASSERT_TRUE(waitAtRest([] { return focus(); }, "the keyboard at rest"));
        for (int i = 0; i < 6 && focus() != composerField(); ++i) {
            QWidget* was = focus();
            input.chord({"F6"});
            waitFor([&] { return focus() != was; }, "F6 moving the keyboard");
            ASSERT_TRUE(waitAtRest([] { return focus(); }, "the keyboard at rest"));
        }
        ASSERT_EQ(focus(), composerField()) << "F6 never reached the message field of " << agentId.toStdString();
        MessageField* field = composerField();
        const QString name = field->accessibleName();
        EXPECT_TRUE(waitFor([&] { return heard(m_opened, QStringLiteral("object:state-changed:focused"), name); },
                            "the reader told of the message field"));
        const qsizetype typing = mark();
        input.type(QStringLiteral("hello"));
        ASSERT_TRUE(waitFor([&] { return field->toPlainText() == u"hello"; }, "the word in the field"));
        EXPECT_TRUE(waitFor([&] { return heard(typing, QStringLiteral("object:text-caret-moved"), name); },
                            "the reader told of the caret in the field"));
        input.chord({"Control_L", "a"});
        input.chord({"BackSpace"});
        ASSERT_TRUE(waitFor([&] { return field->toPlainText().isEmpty(); }, "the field emptied"));
        ++m_typedIn[agentId];
    }

    // Marks where an opening begins, for what the reader is told of it.
    void opening() { m_opened = mark(); }

    QString agentName(const QString& id) const
    {
        const Agent* agent = roster().agent(id);
        return agent ? agent->name : QString();
    }

    QProcess m_listener;
    QByteArray m_partial;
    bool m_ready = false;
    QList<Event> m_events;
    qsizetype m_opened = 0;
    QHash<QString, int> m_typedIn;
};

TEST_F(AccessibilityChats, EveryChatOpensEveryWayAndTakesTypingWhileAReaderListens)
{
    const QStringList order = chats();
    ASSERT_GE(order.size(), 3);
    const qsizetype n = order.size();
    auto at = [&](qsizetype i) { return order.at(((i % n) + n) % n); };

    // Ctrl+Tab through every chat and round to the first, then
    // Ctrl+Shift+Tab back.
    qsizetype here = order.indexOf(shownChat());
    ASSERT_GE(here, 0);
    for (qsizetype i = 0; i < n; ++i) {
        opening();
        input.chord({"Control_L", "Tab"});
        typeIn(at(++here), "Ctrl+Tab");
        ASSERT_FALSE(HasFatalFailure());
    }
    for (qsizetype i = 0; i < n; ++i) {
        opening();
        input.chord({"Control_L", "Shift_L", "Tab"});
        typeIn(at(--here), "Ctrl+Shift+Tab");
        ASSERT_FALSE(HasFatalFailure());
    }

    // A sidebar row's Return, for every row: F6 to the list, the arrows to
    // the row.
    AgentList& list = sidebarList();
    for (qsizetype i = 1; i <= n; ++i) {
        const QString chat = at(here + i);
        opening();
        ASSERT_TRUE(pressUntil({"F6"}, [&] { return focus() == &list; }, 6)) << "F6 never reached the sidebar";
        const auto onRow = [&] {
            const std::optional<AgentList::Spot>& spot = list.focusSpot();
            return spot && spot->kind == SidebarItem::Kind::row && spot->id == chat;
        };
        input.chord({"Home"});
        ASSERT_TRUE(waitFor([&] { return list.focusSpot() && list.focusSpot() == list.focusStops().value(0); },
                            "Home on the list's first place"));
        // Down a place at a time, each move waited out.
        for (int i = 0; i < int(n) + 6 && !onRow(); ++i) {
            const std::optional<AgentList::Spot> was = list.focusSpot();
            input.chord({"Down"});
            waitFor([&] { return list.focusSpot() != was; }, "Down moving in the list");
        }
        ASSERT_TRUE(onRow()) << "no row for " << chat.toStdString();
        input.chord({"Return"});
        typeIn(chat, "a sidebar row's Return");
        ASSERT_FALSE(HasFatalFailure());
    }

    // A hit of the palette: the agent's name typed, Return on the lit row.
    auto* layer = qobject_cast<SearchLayer*>(screen().layer(MainScreen::Layer::search));
    ASSERT_TRUE(layer);
    auto litAgent = [&](SearchPanel* panel) -> QString {
        const QList<Jump::Row>& rows = panel->listing().rows;
        const int lit = panel->lit();
        if (lit < 0 || lit >= rows.size())
            return {};
        const auto* agent = std::get_if<Jump::AgentRow>(&rows.at(lit).value);
        return agent ? agent->agent().id : QString();
    };
    for (const qsizetype step : {2, 3}) {
        const QString chat = at(here + step);
        opening();
        input.chord({"Control_L", "k"});
        SearchPanel* panel = nullptr;
        ASSERT_TRUE(waitFor([&] { return (panel = layer->panel()) && panel->isVisible() && panel->field()->hasFocus(); },
                            "the palette's field focused"));
        input.type(agentName(chat));
        ASSERT_TRUE(waitFor([&] { return litAgent(panel) == chat; }, "the agent lit in the palette"));
        input.chord({"Return"});
        typeIn(chat, "a palette hit");
        ASSERT_FALSE(HasFatalFailure());
    }

    // A hit of the global search: a found message, Return on it.
    {
        opening();
        input.chord({"Control_L", "Shift_L", "f"});
        SearchPanel* panel = nullptr;
        ASSERT_TRUE(waitFor([&] { return (panel = layer->panel()) && panel->isVisible() && panel->field()->hasFocus(); },
                            "the search's field focused"));
        input.type(QStringLiteral("thursday"));
        int message = -1;
        ASSERT_TRUE(waitFor(
            [&] {
                const QList<Jump::Row>& rows = panel->listing().rows;
                for (int i = 0; i < rows.size() && message < 0; ++i)
                    if (rows.at(i).asMessage())
                        message = i;
                return message >= 0;
            },
            "a message found"));
        const QString chat = panel->listing().rows.at(message).asMessage()->agentId;
        ASSERT_TRUE(pressUntil({"Down"}, [&] { return panel->lit() >= message; }, message + 2));
        ASSERT_EQ(panel->lit(), message);
        input.chord({"Return"});
        ASSERT_TRUE(waitFor([&] { return !context().search().isOpen(); }, "the search closed"));
        typeIn(chat, "a global search hit");
        ASSERT_FALSE(HasFatalFailure());
    }

    // New Chat: a name typed, Return on the agent it lights.
    NewChatState& newChat = context().newChat();
    {
        const QString chat = at(here + 1) == shownChat() ? at(here + 2) : at(here + 1);
        opening();
        input.chord({"Control_L", "Shift_L", "n"});
        NewChatPane* pane = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                for (auto* each : screen().findChildren<NewChatPane*>())
                    if (each->isVisible())
                        pane = each;
                return pane && newChat.isOpen() && focus() && pane->isAncestorOf(focus());
            },
            "the new chat pane's To field focused"));
        input.type(agentName(chat));
        ASSERT_TRUE(waitFor(
            [&] {
                const QList<NewChat::Row>& rows = pane->menu()->shownRows();
                const int lit = newChat.litRow(rows);
                return lit >= 0 && rows.at(lit).id == chat;
            },
            "the agent lit in the recipients"));
        input.chord({"Return"});
        ASSERT_TRUE(waitFor([&] { return !newChat.isOpen(); }, "the new chat pane closed"));
        typeIn(chat, "New Chat");
        ASSERT_FALSE(HasFatalFailure());
    }

    // New Agent: a name, Return to the title and Return there; the new
    // agent's chat opens.
    {
        opening();
        input.chord({"Control_L", "n"});
        DesktopNewAgentSheet* sheet = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                for (auto* shown : window().findChildren<DesktopNewAgentSheet*>())
                    if (shown->isVisible())
                        sheet = shown;
                return sheet && sheet->nameField()->hasFocus();
            },
            "the new agent sheet's name field focused"));
        input.type(QStringLiteral("Scout"));
        input.chord({"Return"});
        ASSERT_TRUE(waitFor([&] { return focus() && focus() != sheet->nameField() && sheet->isAncestorOf(focus()); },
                            "the title field focused"));
        input.chord({"Return"});
        QString made;
        ASSERT_TRUE(waitFor(
            [&] {
                const std::optional<QString>& selected = context().window().selected();
                if (!selected || order.contains(*selected))
                    return false;
                made = *selected;
                return shownChat() == made;
            },
            "the new agent's chat open"));
        typeIn(made, "New Agent");
        ASSERT_FALSE(HasFatalFailure());
    }

    // The org chart from "/org", and its Escape: the chat made again.
    {
        const QString chat = shownChat();
        input.type(QStringLiteral("/org"));
        ASSERT_TRUE(waitFor([&] { return composerField()->toPlainText() == u"/org"; }, "/org typed"));
        input.chord({"Return"});
        ASSERT_TRUE(waitFor([&] { return context().window().orgChart() && screen().findChild<OrgChartView*>(); },
                            "the org chart open"));
        ASSERT_TRUE(waitFor([&] { return focus() && screen().findChild<OrgChartView*>()->isAncestorOf(focus()); },
                            "the chart holding the keyboard"));
        opening();
        input.chord({"Escape"});
        ASSERT_TRUE(waitFor([&] { return !context().window().orgChart(); }, "the chart closed"));
        typeIn(chat, "the org chart's Escape");
        ASSERT_FALSE(HasFatalFailure());
    }

    for (const QString& chat : order)
        EXPECT_GE(m_typedIn.value(chat), 3) << chat.toStdString() << " was typed in too seldom";
    EXPECT_EQ(QApplication::activeWindow(), &window());
}

// Every row of a chat the arrows reach is told to a reader by what it
// shows: a message, a day's stamp, a file, a card, the record of a call.
// None is passed over in silence, so a reader going down a chat hears each.
TEST_F(AccessibilityChats, EveryRowTheArrowsReachIsToldByWhatItShows)
{
    for (const QString& chat : {QStringLiteral("bookkeeper"), QStringLiteral("cards")}) {
        SCOPED_TRACE(chat.toStdString());
        openChat(chat);
        TranscriptView* view = nullptr;
        ASSERT_TRUE(waitFor([&] { return (view = transcript()) && view->pinned() && !view->rows().isEmpty(); },
                            "the chat at its end"));
        ASSERT_TRUE(pressUntil({"F6"}, [&] { return focus() == view; }, 6)) << "F6 never reached the transcript";
        input.chord({"Home"});
        const QString first = view->rows().constFirst().id();
        ASSERT_TRUE(waitFor([&] { return view->focusRow() == first; }, "the ring on the first row"));
        QStringList silent;
        QStringList told;
        for (int step = 0; step < 200 && view->focusRow() != view->rows().constLast().id(); ++step) {
            const QString before = view->focusRow();
            const qsizetype from = mark();
            input.chord({"Down"});
            ASSERT_TRUE(waitFor([&] { return view->focusRow() != before; }, "the ring moving down"));
            const QString row = view->focusRow();
            // What the row's element is called: the card's, or the row's
            // (painted, or a widget that reads as a row).
            QString name;
            if (auto* card = qobject_cast<Card*>(view->rowWidget(row))) {
                if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(card->speaker()))
                    name = element->text(QAccessible::Name);
            } else if (QAccessibleInterface* element = AccessibleList::elementOf(view, {row, {}})) {
                name = element->text(QAccessible::Name);
            }
            const auto toldRow = [&] {
                for (qsizetype i = from; i < m_events.size(); ++i) {
                    const Event& event = m_events[i];
                    if (event.type == u"object:state-changed:focused" && event.detail == 1 && event.name == name)
                        return true;
                }
                return false;
            };
            if (!name.isEmpty() && test::waitUntil(toldRow, 5000))
                told.append(name);
            else
                silent.append(row + u" \"" + name + u'"');
        }
        EXPECT_TRUE(silent.isEmpty()) << "rows told nothing: " << silent.join(u", ").toStdString();
        EXPECT_FALSE(told.isEmpty());
    }
}

} // namespace AccessibilityChatsJourneys
