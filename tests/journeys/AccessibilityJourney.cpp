/*
 * Checks the window from outside: the test process drives its own window with synthetic input,
 * then a Python process asks the accessibility bus what that window says of itself. A journey
 * brings the window to a state, waits for it in the widgets or the stores, and calls tree(), which
 * returns the whole element tree as JSON. collect() and the small predicates then pick elements
 * out of it. Such a tree is a snapshot, so it has to be taken anew after each change that a check
 * depends on. Expected texts come partly from live widgets and stores, partly from literals tied
 * to the demo's data.
 */
#include "Journey.h"

#include "app/chat/private/HoverBar.h"
#include "app/chat/private/Tapback.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/private/FieldChips.h"
#include "app/composer/MessageField.h"
#include "app/shell/DesktopEntryOffer.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/private/SelectionBar.h"
#include "app/state/SettingsState.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/transcript/ChatRow.h"

#include "support/Needs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <QTextDocument>

#include <functional>

// The window as a screen reader reads it: through the accessibility bus of
// the journey's session, with a real AT-SPI client (pyatspi) in a process
// of its own, while the window goes on answering.
namespace AccessibilityJourneys {

using namespace pelmar;
using namespace pelmar::journey;

// Debian's own interpreter, where its python3-pyatspi lives (a Python of
// another make earlier in PATH has none).
QString python()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    // The fallback is a bare name, left to a search of PATH; findExecutable() in SetUp takes
    // either form.
    return QFileInfo(debian).isExecutable() ? debian : QStringLiteral("python3");
}

// The fixture adds no state of its own. Each client() call starts one process and waits for its
// end, so calls share nothing but the window they ask about.
class AccessibilityJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone; without this check
        // the set-up would go on with a window that may not be there.
        if (HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(python()).isEmpty())
            PELMAR_NEEDS("python3");
        QProcess probe;
        // The import is the whole probe: a nonzero exit code means that Python runs but can't load
        // the module. Blocking for up to 20 s is possible here because the script has no question
        // for this window, which client() can't say of its own.
        probe.start(python(), {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
        if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
            PELMAR_NEEDS("pyatspi (python3-pyatspi)") << probe.readAllStandardError().toStdString();
    }

    // Runs the client with `arguments` while the window handles events;
    // its output, or nothing (the journey failed) when it didn't finish.
    std::optional<QByteArray> client(const QStringList& arguments)
    {
        QProcess process;
        process.start(python(), QStringList{QStringLiteral(PELMAR_ATSPI_CLIENT)} + arguments);
        // The client's questions are answered by this very process, so a plain waitForFinished()
        // would leave the two waiting on each other until the time ran out. waitFor() keeps events
        // moving, which also lets QProcess gather the output as it comes.
        if (!waitFor([&] { return process.state() == QProcess::NotRunning; }, "the AT-SPI client", 60000)) {
            // The process is a local, so it is ended and reaped before it goes out of scope.
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        const QByteArray errors = process.readAllStandardError();
        // exitCode() has a meaning only after a normal exit, so a crash is ruled out first. Either
        // way the client's standard error goes into the failure, where a Python traceback would
        // show.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ADD_FAILURE() << "the AT-SPI client failed: " << errors.toStdString();
            return std::nullopt;
        }
        return process.readAllStandardOutput();
    }

    // The window lives in the test's own process, so this is the application the client has to
    // look for on the bus.
    QString pid() const { return QString::number(QCoreApplication::applicationPid()); }

    std::optional<QJsonObject> tree()
    {
        const std::optional<QByteArray> out = client({QStringLiteral("tree"), pid()});
        if (!out)
            return std::nullopt;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*out, &error);
        // One check covers both broken JSON, which gives a null document, and sound JSON of
        // another shape such as an array. In the second case the error string reports no parse
        // error.
        if (!document.isObject()) {
            ADD_FAILURE() << "the client's tree is no JSON object: " << error.errorString().toStdString();
            return std::nullopt;
        }
        return document.object();
    }

    // False means either that the client failed, which has already been recorded, or that it ran
    // and printed something other than "done". True says nothing of the effect in the window: the
    // caller waits for that itself.
    bool act(const QString& name, const QString& action)
    {
        const std::optional<QByteArray> out = client({QStringLiteral("act"), pid(), name, action});
        return out && out->trimmed() == "done";
    }
};

// Every element under `node` (itself included) for which `match` holds.
QList<QJsonObject> collect(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& match)
{
    // Depth first, a parent before its children, so results keep the order of the tree. The search
    // goes on below a match, and nested matches are all returned. A node without "children" reads
    // as an empty array, which ends the recursion.
    QList<QJsonObject> found;
    if (match(node))
        found.append(node);
    for (const QJsonValue& child : node.value(u"children").toArray())
        found += collect(child.toObject(), match);
    return found;
}

bool hasState(const QJsonObject& node, const char* state)
{
    // An exact, case-sensitive match. A node with no "states" gives an empty array and so false.
    return node.value(u"states").toArray().contains(QString::fromLatin1(state));
}

bool hasAction(const QJsonObject& node, const QString& action)
{
    // Unlike states and names, actions are compared without regard to case: "Reply" also finds
    // "reply".
    for (const QJsonValue& name : node.value(u"actions").toArray())
        if (name.toString().compare(action, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

auto byRole(const char* role)
{
    // The lambda keeps the pointer, not a copy of the text, so `role` must outlive it. String
    // literals, which the callers pass, do.
    return [role](const QJsonObject& node) { return node.value(u"role").toString() == QLatin1String(role); };
}

auto byName(const QString& name)
{
    // The name is captured by value, so the predicate may outlive the argument. The match is
    // whole: "New" does not find "New messages".
    return [name](const QJsonObject& node) { return node.value(u"name").toString() == name; };
}

// The names of the buttons under `node`.
QStringList buttonNames(const QJsonObject& node)
{
    // A button without a name adds an empty string instead of being left out, so the list's size
    // counts the buttons and contains(QString()) finds a nameless one. Toggle buttons have another
    // role and are not included.
    QStringList names;
    for (const QJsonObject& button : collect(node, byRole("push button")))
        names.append(button.value(u"name").toString());
    return names;
}

using namespace std::chrono_literals;

TEST_F(AccessibilityJourney, TheSidebarTheChatAndTheComposerReadOutAndAChatOpensByItsAction)
{
    // The sidebar: one item per agent, named as the row reads ("…, Unread
    // activity" while it has some).
    std::optional<QJsonObject> root = tree();
    ASSERT_TRUE(root);
    const QList<QJsonObject> lists = collect(*root, [](const QJsonObject& node) {
        return node.value(u"role").toString() == u"list" && node.value(u"name").toString() == u"Agents";
    });
    ASSERT_EQ(lists.size(), 1) << "one agent list";
    QStringList expected;
    bool anyUnread = false;
    // Hidden agents have no row to compare with, so they are left out of the expected names.
    for (const Agent& agent : roster().agents()) {
        if (agent.isHidden)
            continue;
        anyUnread = anyUnread || agent.hasUnread;
        expected.append(agent.hasUnread ? agent.name + QStringLiteral(", Unread activity") : agent.name);
    }
    QStringList items;
    for (const QJsonObject& item : collect(lists.first(), byRole("list item")))
        items.append(item.value(u"name").toString());
    // Both lists are sorted because the order of the sidebar is not what is compared; a missing,
    // extra or misnamed item still shows.
    expected.sort();
    items.sort();
    // The fixed count belongs to the demo's roster. It keeps two equally short or empty lists from
    // passing as equal.
    EXPECT_EQ(items.size(), 6) << items.join(u'|').toStdString();
    EXPECT_EQ(items, expected);
    EXPECT_TRUE(anyUnread) << "the demo starts with unread activity somewhere";

    // A chat opened through the row's own action, as a screen reader's
    // user does it.
    const Agent* pelmar = nullptr;
    for (const Agent& agent : roster().agents())
        if (agent.name == u"Pelmar")
            pelmar = &agent;
    ASSERT_TRUE(pelmar);
    // The id and the label are copied before any chat is opened, so the later steps don't lean on
    // the Agent pointer. The label carries the unread suffix because act() finds the row by its
    // full name.
    const QString pelmarId = pelmar->id;
    const QString pelmarItem = pelmar->hasUnread ? pelmar->name + QStringLiteral(", Unread activity") : pelmar->name;
    if (shownChat() == pelmarId) {
        // Open another one first, so the action is seen to do it.
        for (const Agent& agent : roster().agents())
            if (agent.id != pelmarId && !agent.isHidden) {
                openChat(agent.id);
                break;
            }
    }
    ASSERT_NE(shownChat(), pelmarId);
    ASSERT_TRUE(act(pelmarItem, QStringLiteral("Press")));
    ASSERT_TRUE(waitFor([&] { return shownChat() == pelmarId; }, "the Pelmar chat opened by its action"));
    ASSERT_TRUE(waitFor([&] { return transcript() && !transcript()->rows().isEmpty(); }, "its rows"));
    transcript()->settle();

    // The chat's first message is read as text.
    QString first;
    // Rows that are not bubbles, such as stamps, are passed over. The text is taken from the
    // widget here and looked for on the bus below, so the two sides are compared with each other.
    for (const ChatRow& row : transcript()->rows()) {
        if (row.get<Bubble>()) {
            first = transcript()->rowAccessibleText(row.id());
            break;
        }
    }
    ASSERT_FALSE(first.isEmpty());
    // The earlier tree was read before the chat was opened and holds none of its messages.
    root = tree();
    ASSERT_TRUE(root);
    const QList<QJsonObject> messages = collect(*root, [](const QJsonObject& node) {
        return node.value(u"role").toString() == u"list" && node.value(u"name").toString() == u"Messages";
    });
    ASSERT_EQ(messages.size(), 1) << "one transcript shown";
    const QList<QJsonObject> texts =
        collect(messages.first(), [](const QJsonObject& node) { return node.contains(u"text"); });
    QStringList said;
    for (const QJsonObject& node : texts)
        said.append(node.value(u"text").toString());
    EXPECT_TRUE(said.contains(first)) << "said: " << said.join(u'|').toStdString();
    // Its messages offer what their menu offers.
    const QList<QJsonObject> firstNodes = collect(messages.first(), [&](const QJsonObject& node) {
        return node.value(u"text").toString() == first;
    });
    // The EXPECT above lets the test go on when the text is missing, and first() on an empty list
    // is undefined, so this one has to stop it.
    ASSERT_FALSE(firstNodes.isEmpty());
    for (const char* action : {"Reply", "Add reaction", "Copy"})
        EXPECT_TRUE(hasAction(firstNodes.first(), QString::fromLatin1(action))) << action;

    // The composer: named editable text.
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    // Found by state and text, not by role. Other editable fields may be in the tree too; one of
    // them must bear the placeholder as its name.
    const QList<QJsonObject> editable = collect(*root, [](const QJsonObject& node) {
        return hasState(node, "editable") && node.contains(u"text");
    });
    QStringList fieldNames;
    for (const QJsonObject& node : editable)
        fieldNames.append(node.value(u"name").toString());
    EXPECT_TRUE(fieldNames.contains(field->placeholder()))
        << "fields: " << fieldNames.join(u'|').toStdString() << ", placeholder " << field->placeholder().toStdString();

    // No button of the window without a name.
    QStringList unnamed;
    for (const char* role : {"push button", "toggle button", "check box", "radio button"}) {
        // A name of spaces alone counts as none. As there is no name to report, the failure gives
        // the role and the number of children, for example "push button in a tree of 0", to help
        // find the element.
        for (const QJsonObject& button : collect(*root, byRole(role)))
            if (button.value(u"name").toString().trimmed().isEmpty())
                unnamed.append(QString::fromLatin1(role) + u" in a tree of "
                               + QString::number(button.value(u"children").toArray().size()));
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();
}

TEST_F(AccessibilityJourney, TheOfferToAddTheDesktopEntryIsAModalDialog)
{
    DesktopEntryOffer::Setup setup;
    // A binary no desktop entry starts, so the offer asks.
    setup.binary = QStringLiteral("/opt/elsewhere/pelmar");
    setup.enabled = true;
    DesktopEntryOffer offer(setup);
    offer.offer(&window());
    ASSERT_TRUE(waitFor([&] { return offer.question() && offer.question()->isVisible(); }, "the offer shown"));

    const std::optional<QJsonObject> root = tree();
    ASSERT_TRUE(root);
    const QList<QJsonObject> dialogs = collect(*root, byRole("dialog"));
    QStringList names;
    for (const QJsonObject& dialog : dialogs)
        names.append(dialog.value(u"name").toString());
    ASSERT_TRUE(names.contains(QStringLiteral("Add Pelmar to your applications?"))) << names.join(u'|').toStdString();
    // The assertion above proves that at least one dialog has this title, so the checks in the
    // loop can't be skipped without notice.
    for (const QJsonObject& dialog : dialogs) {
        if (dialog.value(u"name").toString() != u"Add Pelmar to your applications?")
            continue;
        EXPECT_TRUE(hasState(dialog, "modal"));
        QStringList buttons;
        for (const QJsonObject& button : collect(dialog, byRole("push button")))
            buttons.append(button.value(u"name").toString());
        EXPECT_TRUE(buttons.contains(QStringLiteral("Add")) && buttons.contains(QStringLiteral("Not Now")))
            << buttons.join(u'|').toStdString();
    }
    // The dialog is dismissed without accepting the offer, before `offer` goes out of scope.
    offer.question()->reject();
}

// What a mention in the message field reads as: the name the chip shows,
// not an object character.
TEST_F(AccessibilityJourney, AChipInTheMessageFieldReadsAsItsTitle)
{
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    QString other;
    // With no break, the last agent that fits is taken. It needs three letters because that many
    // are typed after the "@", and the open chat's own agent and groups are left out.
    for (const Agent& agent : roster().agents())
        if (!agent.isHidden && agent.id != shownChat() && agent.name.size() >= 3 && !agent.isGroup)
            other = agent.name;
    ASSERT_FALSE(other.isEmpty());
    input.click(*field);
    // For an agent named "Pelmar" this types "Hi @pel".
    input.type(QStringLiteral("Hi @") + other.left(3).toLower());
    ASSERT_TRUE(advanceUntil([&] { return field->isVisible() && field->hasFocus(); }, "the field's focus", 2s, 50ms));
    advance(100ms);
    // With the mention's suggestions up, Return chooses one. The wait for a chip below proves that
    // it did so instead of ending the line or sending.
    input.type(QStringLiteral("\n"));
    ASSERT_TRUE(advanceUntil(
        [&] { return !FieldChips::readField(*field->document()).chips.isEmpty(); }, "the mention chosen", 2s, 50ms));
    input.type(QStringLiteral("there"));
    const ComposerDocument::Content content = FieldChips::readField(*field->document());
    ASSERT_EQ(content.chips.size(), 1);
    // The title comes from the chip itself, not from the roster, so the bus is held to what the
    // chip shows.
    const QString title = FieldChips::ChipPainter::title(content.chips.first().node);
    ASSERT_FALSE(title.isEmpty());

    const std::optional<QJsonObject> root = tree();
    ASSERT_TRUE(root);
    const QList<QJsonObject> fields = collect(*root, [&](const QJsonObject& node) {
        return hasState(node, "editable") && node.value(u"name").toString() == field->accessibleName();
    });
    ASSERT_EQ(fields.size(), 1);
    // No space was typed before "there"; the one expected here comes with the chosen mention. With
    // a chip titled "Pelmar" the whole text reads "Hi Pelmar there".
    EXPECT_EQ(fields.first().value(u"text").toString(), QStringLiteral("Hi ") + title + QStringLiteral(" there"));
}

// Selected text reads whole, to its last letter: in the message field and
// in a plain text field (the palette's), all of it and a part.
TEST_F(AccessibilityJourney, SelectedTextReadsToItsLastLetter)
{
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    ASSERT_TRUE(advanceUntil([&] { return field->isVisible() && field->hasFocus(); }, "the field's focus", 2s, 50ms));
    input.type(QStringLiteral("Monday launch check"));
    ASSERT_TRUE(waitFor([&] { return field->toPlainText() == u"Monday launch check"; }, "the words typed"));

    // The selected runs of the focused text element, as the client reads them.
    const auto selectedRuns = [&]() -> QStringList {
        // Failures are reported with ADD_FAILURE and an empty list, since a googletest ASSERT
        // can't be used in a lambda that returns a value. The empty list then fails the caller's
        // comparison as well.
        const std::optional<QJsonObject> root = tree();
        if (!root)
            return {};
        const QList<QJsonObject> focused = collect(*root, [](const QJsonObject& node) {
            return hasState(node, "focused") && node.contains(u"selected");
        });
        // Exactly one is required: with none or several, it would be unclear whose selection was
        // read.
        if (focused.size() != 1) {
            ADD_FAILURE() << focused.size() << " focused text elements";
            return {};
        }
        QStringList runs;
        for (const QJsonValue& run : focused.first().value(u"selected").toArray())
            runs.append(run.toString());
        return runs;
    };
    input.chord({"Control_L", "a"});
    // The widget's own selection is waited for first, so a difference in the next check lies in
    // what the bus reports.
    ASSERT_TRUE(waitFor([&] { return field->textCursor().selectedText() == u"Monday launch check"; }, "all selected"));
    EXPECT_EQ(selectedRuns(), QStringList{QStringLiteral("Monday launch check")});
    // From the end back over the last word.
    input.chord({"End"});
    // End drops the selection and puts the caret after the 19th character. Five steps back with
    // Shift held select characters 14 to 19, "check", which touches the end of the text, where a
    // range one short would lose the "k".
    for (int i = 0; i < 5; ++i)
        input.chord({"Shift_L", "Left"});
    ASSERT_TRUE(waitFor([&] { return field->textCursor().selectedText() == u"check"; }, "the last word selected"));
    EXPECT_EQ(selectedRuns(), QStringList{QStringLiteral("check")});

    input.chord({"Control_L", "k"});
    QLineEdit* query = nullptr;
    // The cast gives null while the message field still has the focus, as that is no QLineEdit, so
    // the wait ends when a line edit takes over. `query` is set by the same poll.
    ASSERT_TRUE(advanceUntil([&] { return (query = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr; },
                             "the palette's field focused", 30s, 20ms));
    input.type(QStringLiteral("Pelmar"));
    ASSERT_TRUE(waitFor([&] { return query->text() == u"Pelmar"; }, "the query typed"));
    input.chord({"Control_L", "a"});
    ASSERT_TRUE(waitFor([&] { return query->selectedText() == u"Pelmar"; }, "the query selected"));
    // The same helper serves here because it looks for whatever text element has the focus, which
    // is now the palette's.
    EXPECT_EQ(selectedRuns(), QStringList{QStringLiteral("Pelmar")});
}

// The reactions bar and the message's hover bar are named groups of named
// buttons: "React with 👍", and for a reaction already given, "Remove your
// 👍 reaction"; so is the sidebar's bar for picked agents.
TEST_F(AccessibilityJourney, TheReactionAndSelectionBarsReadTheirButtons)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    input.click(*composerField());
    input.type(QStringLiteral("ok\n"));
    QString sent;
    ASSERT_TRUE(advanceUntil(
        [&] {
            // The loop runs to the end, so the last message from the user is the one kept. Its id
            // is stored, not a reference, because the entry is looked up again after the reaction.
            for (const Entry& entry : chatBook().transcript(chat))
                if (entry.is(EntryKind::Message) && entry.isFromUser())
                    sent = entry.id;
            return !sent.isEmpty();
        },
        "the message in the chat", 5s, 50ms));
    TranscriptView* rows = transcript();
    // openReactions dereferences this rectangle without a check, so the row has to be laid out
    // first.
    ASSERT_TRUE(waitFor([&] { return rows->rowContentRect(sent).has_value(); }, "the message laid out"));

    // Opens the bar of reactions from the hover bar of the message, after
    // `shown` ran while the hover bar is there.
    auto openReactions = [&](HoverBar** hover, const std::function<void()>& shown) {
        // Read at each call, so a second opening aims at where the bubble is by then. The pointer
        // goes 6 pixels inside its right edge, at half its height.
        const QRectF bubble = *rows->rowContentRect(sent);
        input.moveTo(*rows->viewport(), QPoint(int(bubble.right()) - 6, int(bubble.center().y())));
        *hover = nullptr;
        // `hover` is cleared just above because the wait ends as soon as it is set; a pointer left
        // from an earlier opening would end it at once.
        if (!waitFor(
                [&] {
                    // The bar must be both visible and for this message, as one for another row
                    // may be about. This `shown` hides the callback of the same name inside the
                    // loop.
                    for (HoverBar* shown : window().findChildren<HoverBar*>())
                        if (shown->isVisible() && shown->bubble().id == sent)
                            *hover = shown;
                    return *hover != nullptr;
                },
                "the hover bar of the message"))
            return false;
        // An ASSERT that fails in the callback returns from the callback alone: the failure is
        // recorded, yet the reactions bar is still opened.
        if (shown)
            shown();
        BarButton* react = nullptr;
        // The button is found by its symbol, which leaves its accessible name as something to be
        // checked, not relied on.
        for (BarButton* button : (*hover)->buttons())
            if (button->symbol() == u"face.smiling")
                react = button;
        if (!react)
            return false;
        input.click(*react);
        if (!waitFor([] { return TapbackBar::openBar() && TapbackBar::openBar()->isVisible(); }, "the reactions bar"))
            return false;
        TapbackBar::openBar()->finishEntrance();
        return true;
    };

    HoverBar* hover = nullptr;
    std::optional<QJsonObject> root;
    ASSERT_TRUE(openReactions(&hover, [&] {
        root = tree();
        ASSERT_TRUE(root);
        const QList<QJsonObject> hoverBars = collect(*root, byName(hover->accessibleName()));
        ASSERT_EQ(hoverBars.size(), 1) << hover->accessibleName().toStdString();
        EXPECT_EQ(hoverBars.first().value(u"role").toString(), u"panel");
        const QStringList actions = buttonNames(hoverBars.first());
        // Together the two checks say that as many buttons reach the bus as the bar holds, and
        // that none of them is nameless.
        EXPECT_EQ(actions.size(), hover->buttons().size()) << actions.join(u'|').toStdString();
        EXPECT_FALSE(actions.contains(QString())) << actions.join(u'|').toStdString();
    }));
    root = tree();
    ASSERT_TRUE(root);

    QList<QJsonObject> bars = collect(*root, byName(QStringLiteral("Add reaction")));
    // Keeps the bar alone, should another kind of element, such as a button, have the same name.
    bars.removeIf([](const QJsonObject& node) { return node.value(u"role").toString() != u"panel"; });
    ASSERT_EQ(bars.size(), 1);
    QStringList expected;
    for (const QString& emoji : TapbackBar::quickEmoji())
        expected.append(QStringLiteral("React with ") + emoji);
    expected.append(QStringLiteral("More emoji"));
    // buttonNames() keeps the order of the tree, so this holds the bar to its order as well: the
    // quick emoji first, "More emoji" last.
    EXPECT_EQ(buttonNames(bars.first()), expected);

    // React with the first emoji; the bar opened again offers to take it
    // back.
    const QString first = TapbackBar::quickEmoji().first();
    input.click(*TapbackBar::openBar()->cells().first());
    ASSERT_TRUE(advanceUntil(
        [&] {
            // The transcript is asked anew at each poll, and the message is found by id. A message
            // that is not there counts as no reaction yet.
            for (const Entry& entry : chatBook().transcript(chat))
                if (entry.id == sent)
                    return entry.ownReactions().contains(first);
            return false;
        },
        "the reaction given", 5s, 50ms));
    // The old bar must be gone before the next opening, whose wait for a visible bar it would
    // otherwise satisfy.
    ASSERT_TRUE(waitFor([] { return !TapbackBar::openBar(); }, "the reactions bar closed"));
    ASSERT_TRUE(openReactions(&hover, nullptr));
    // The widget must know the reaction as given before the bus is asked; otherwise a wrong name
    // could not be told from a reaction not yet shown.
    ASSERT_TRUE(TapbackBar::openBar()->cells().first()->chosen());
    root = tree();
    ASSERT_TRUE(root);
    bars = collect(*root, byName(QStringLiteral("Add reaction")));
    bars.removeIf([](const QJsonObject& node) { return node.value(u"role").toString() != u"panel"; });
    ASSERT_EQ(bars.size(), 1);
    const QStringList again = buttonNames(bars.first());
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.first(), QStringLiteral("Remove your ") + first + QStringLiteral(" reaction"));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([] { return !TapbackBar::openBar(); }, "the reactions bar closed"));

    // Two agents picked with Ctrl held: the selection bar's buttons.
    AgentList& list = sidebarList();
    QStringList picked;
    for (const Agent& agent : roster().agents()) {
        if (agent.isHidden || agent.id == shownChat() || picked.size() == 2)
            continue;
        // A row scrolled out of the viewport can't be clicked, so an agent counts only if the
        // centre of its row is in view.
        const std::optional<QRect> row = list.agentRect(agent.id);
        if (row && list.viewport()->rect().contains(row->center()))
            picked.append(agent.id);
    }
    ASSERT_EQ(picked.size(), 2);
    // Each rectangle is asked for again just before its click, in case the first pick moved the
    // rows.
    for (const QString& id : picked)
        input.clickHolding("Control_L", *list.viewport(), list.agentRect(id)->center());
    SelectionBar* selection = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (SelectionBar* bar : window().findChildren<SelectionBar*>())
                if (bar->isVisible())
                    selection = bar;
            return selection != nullptr;
        },
        "the selection bar"));
    root = tree();
    ASSERT_TRUE(root);
    QStringList names;
    for (const QJsonObject& node : collect(*root, byRole("push button")))
        names.append(node.value(u"name").toString());
    // The number in the name must match the two picks, so the open chat, which was not clicked, is
    // not counted among them.
    EXPECT_TRUE(names.contains(QStringLiteral("Delete 2 selected agents"))) << names.join(u'|').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Clear selection"))) << names.join(u'|').toStdString();
}

// Ctrl+, shows the settings as one modal dialog, "Pelmar settings", that
// holds its sections and its close button; nothing else is named after it.
TEST_F(AccessibilityJourney, SettingsAreOneModalDialogNamedPelmarSettings)
{
    input.chord({"Control_L", "comma"});
    ASSERT_TRUE(waitFor([&] { return context().settingsState().isOpen(); }, "Settings open"));
    const std::optional<QJsonObject> root = tree();
    ASSERT_TRUE(root);
    QStringList dialogs;
    for (const QJsonObject& dialog : collect(*root, byRole("dialog")))
        dialogs.append(dialog.value(u"name").toString());
    // Comparing the whole list also rules out a second dialog anywhere in the tree.
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Pelmar settings")});
    const QList<QJsonObject> named = collect(*root, byName(QStringLiteral("Pelmar settings")));
    // The search by name takes in every role, so a heading or a group with the same name would
    // make this two.
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named.first().value(u"role").toString(), "dialog");
    EXPECT_TRUE(hasState(named.first(), "modal"));
    EXPECT_EQ(collect(named.first(), byName(QStringLiteral("Settings sections"))).size(), 1);
    EXPECT_TRUE(buttonNames(named.first()).contains(QStringLiteral("Close")));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !context().settingsState().isOpen(); }, "Settings closed"));
}

// The group chat's unread line reads as what it marks: "New messages",
// not the "New" it draws.
TEST_F(AccessibilityJourney, TheUnreadDividerIsAnObjectNamedNewMessages)
{
    const QString group = QStringLiteral("launch-squad");
    openChat(group);
    TranscriptView* rows = nullptr;
    QString divider;
    ASSERT_TRUE(waitFor(
        [&] {
            // The view is fetched at each poll, since opening a chat may put another in its place.
            // Finding the row is not enough: it must also have a rectangle, which is dereferenced
            // further down.
            rows = transcript();
            if (!rows)
                return false;
            for (const ChatRow& row : rows->rows())
                if (row.get<ChatRow::Unread>())
                    divider = row.id();
            return !divider.isEmpty() && rows->rowContentRect(divider).has_value();
        },
        "the unread line laid out"));
    rows->settle();

    const std::optional<QJsonObject> root = tree();
    ASSERT_TRUE(root);
    const QList<QJsonObject> named = collect(*root, byName(QStringLiteral("New messages")));
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named.first().value(u"role").toString(), "separator");
    // byName() compares whole names, so the "New messages" element does not count here.
    EXPECT_TRUE(collect(*root, byName(QStringLiteral("New"))).isEmpty());
    // Where a reader's review of the screen looks for it: showing, on the
    // screen inside the chat's list, where the line is drawn.
    EXPECT_TRUE(hasState(named.first(), "showing") && hasState(named.first(), "visible"));
    const QList<QJsonObject> messages = collect(*root, [](const QJsonObject& node) {
        return node.value(u"role").toString() == u"list" && node.value(u"name").toString() == u"Messages";
    });
    ASSERT_EQ(messages.size(), 1);
    const auto box = [](const QJsonObject& node) {
        const QJsonArray at = node.value(u"extents").toArray();
        // Read as x, y, width and height. Anything but four numbers gives a null rectangle, which
        // the isEmpty() check below turns into a failure.
        return at.size() == 4 ? QRect(at[0].toInt(), at[1].toInt(), at[2].toInt(), at[3].toInt()) : QRect();
    };
    const QRect line = box(named.first());
    EXPECT_FALSE(line.isEmpty());
    EXPECT_TRUE(box(messages.first()).contains(line)) << "the line's element lies outside the chat";
    // The row's rectangle is relative to the viewport, so its corner is mapped to the screen to be
    // compared with the element's extents. toAlignedRect() rounds outwards: 10.4, 20.6 with a size
    // of 100 by 1 becomes 10, 20 with 101 by 2.
    const QRect drawn(rows->viewport()->mapToGlobal(rows->rowContentRect(divider)->toAlignedRect().topLeft()),
                      rows->rowContentRect(divider)->toAlignedRect().size());
    // Overlap is enough, because the element need not have the exact size of the drawn line.
    EXPECT_TRUE(line.intersects(drawn)) << "the element is not where the line is drawn";
}

} // namespace AccessibilityJourneys
