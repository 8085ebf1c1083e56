#include "Journey.h"

#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/shell/DesktopEntryOffer.h"
#include "app/sidebar/AgentList.h"
#include "core/store/AppStore.h"
#include "core/transcript/ChatRow.h"

#include "support/Needs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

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
    return QFileInfo(debian).isExecutable() ? debian : QStringLiteral("python3");
}

class AccessibilityJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(python()).isEmpty())
            PELMAR_NEEDS("python3");
        QProcess probe;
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
        if (!waitFor([&] { return process.state() == QProcess::NotRunning; }, "the AT-SPI client", 60000)) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        const QByteArray errors = process.readAllStandardError();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ADD_FAILURE() << "the AT-SPI client failed: " << errors.toStdString();
            return std::nullopt;
        }
        return process.readAllStandardOutput();
    }

    QString pid() const { return QString::number(QCoreApplication::applicationPid()); }

    std::optional<QJsonObject> tree()
    {
        const std::optional<QByteArray> out = client({QStringLiteral("tree"), pid()});
        if (!out)
            return std::nullopt;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*out, &error);
        if (!document.isObject()) {
            ADD_FAILURE() << "the client's tree is no JSON object: " << error.errorString().toStdString();
            return std::nullopt;
        }
        return document.object();
    }

    bool act(const QString& name, const QString& action)
    {
        const std::optional<QByteArray> out = client({QStringLiteral("act"), pid(), name, action});
        return out && out->trimmed() == "done";
    }
};

// Every element under `node` (itself included) for which `match` holds.
QList<QJsonObject> collect(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& match)
{
    QList<QJsonObject> found;
    if (match(node))
        found.append(node);
    for (const QJsonValue& child : node.value(u"children").toArray())
        found += collect(child.toObject(), match);
    return found;
}

bool hasState(const QJsonObject& node, const char* state)
{
    return node.value(u"states").toArray().contains(QString::fromLatin1(state));
}

bool hasAction(const QJsonObject& node, const QString& action)
{
    for (const QJsonValue& name : node.value(u"actions").toArray())
        if (name.toString().compare(action, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

auto byRole(const char* role)
{
    return [role](const QJsonObject& node) { return node.value(u"role").toString() == QLatin1String(role); };
}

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
    for (const Agent& agent : store().agents()) {
        if (agent.isHidden)
            continue;
        anyUnread = anyUnread || agent.hasUnread;
        expected.append(agent.hasUnread ? agent.name + QStringLiteral(", Unread activity") : agent.name);
    }
    QStringList items;
    for (const QJsonObject& item : collect(lists.first(), byRole("list item")))
        items.append(item.value(u"name").toString());
    expected.sort();
    items.sort();
    EXPECT_EQ(items.size(), 6) << items.join(u'|').toStdString();
    EXPECT_EQ(items, expected);
    EXPECT_TRUE(anyUnread) << "the demo starts with unread activity somewhere";

    // A chat opened through the row's own action, as a screen reader's
    // user does it.
    const Agent* pelmar = nullptr;
    for (const Agent& agent : store().agents())
        if (agent.name == u"Pelmar")
            pelmar = &agent;
    ASSERT_TRUE(pelmar);
    const QString pelmarId = pelmar->id;
    const QString pelmarItem = pelmar->hasUnread ? pelmar->name + QStringLiteral(", Unread activity") : pelmar->name;
    if (shownChat() == pelmarId) {
        // Open another one first, so the action is seen to do it.
        for (const Agent& agent : store().agents())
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
    for (const ChatRow& row : transcript()->rows()) {
        if (row.get<Bubble>()) {
            first = transcript()->rowAccessibleText(row.id());
            break;
        }
    }
    ASSERT_FALSE(first.isEmpty());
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
    ASSERT_FALSE(firstNodes.isEmpty());
    for (const char* action : {"Reply", "Add reaction", "Copy"})
        EXPECT_TRUE(hasAction(firstNodes.first(), QString::fromLatin1(action))) << action;

    // The composer: named editable text.
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    const QList<QJsonObject> editable = collect(*root, [](const QJsonObject& node) {
        return hasState(node, "editable") && node.contains(u"text");
    });
    QStringList fieldNames;
    for (const QJsonObject& node : editable)
        fieldNames.append(node.value(u"name").toString());
    EXPECT_TRUE(fieldNames.contains(field->placeholderText()))
        << "fields: " << fieldNames.join(u'|').toStdString() << ", placeholder " << field->placeholderText().toStdString();

    // No button of the window without a name.
    QStringList unnamed;
    for (const char* role : {"push button", "toggle button", "check box", "radio button"}) {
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
    offer.question()->reject();
}

} // namespace AccessibilityJourneys
