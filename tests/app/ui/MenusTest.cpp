#include "app/avatar/private/VoicePicker.h"
#include "app/chat/BubbleRow.h"
#include "app/composer/private/Attachments.h"
#include "app/kit/SettingsBlocks.h"
#include "app/render/TranscriptRow.h"
#include "app/shell/ChatParts.h"
#include "app/sidebar/private/SelectionBar.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/SidebarState.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "app/viewers/private/CodeColours.h"
#include "app/viewers/private/JSONBody.h"
#include "core/agents/VoiceChoice.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/ServiceLink.h"
#include "core/store/SidebarStore.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace MenusTests {

using namespace pelmar;
using namespace pelmar::test;

// A window whose menus show nothing: each showing records its items and
// where it opened, then triggers the item titled `pick` (none: dismissed).
struct MenusFixture : ::testing::Test {
    AppHarness h{false};
    QWidget window;
    QList<QStringList> shown;
    QList<QPoint> points;
    QString pick;

    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        Menus::setRunner(&window, [this](QMenu* menu, QAction*, QPoint at) {
            QStringList titles;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
                if (!action->isSeparator() && action->isEnabled() && action->text() == pick)
                    chosen = action;
            }
            shown.append(titles);
            points.append(at);
            if (chosen)
                chosen->trigger();
            return chosen != nullptr;
        });
    }
    Theme& theme() { return h.context->theme(); }
};

// Menus built in different corners of the application open the same way:
// each offers its items at its control's place, and the chosen item does
// what it says.
TEST_F(MenusFixture, MenusAcrossTheApplicationOpenReadAndChooseTheSameWay)
{
    // Two agents in a section of two, for the selection bar's move menu.
    auto backend = std::make_shared<FakeBackend>(&h.time);
    JSON::Array agents;
    for (const char* id : {"a", "b"})
        agents.append(JSON::object({{"id", QString(id)}, {"name", QString(id).toUpper()}}));
    backend->setFallback("listAgents", {JSON::object({{"agents", agents}}), {}, {}, {}});
    const QList<SidebarSection> sections
        = SidebarSections::normalize({{"s1", "One", {"a", "b"}}, {"s2", "Two", {}}});
    backend->setFallback("rpc:getHostSettings",
                         {JSON(JSON::Object{{"sidebarSections", SidebarSections::encode(sections)}}), {}, {}, {}});
    run(h.service().connect(backend));
    h.advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(h.sidebar().sidebarSections());
    const auto agentsOf = [&](const QString& sectionId) {
        for (const SidebarSection& section : h.sidebar().sidebarSections().value_or(QList<SidebarSection>{}))
            if (section.id == sectionId)
                return section.agentIds;
        return QStringList();
    };

    // The selection bar's move menu under its button.
    auto* bar = new SelectionBar(h.store(), theme(), h.context->sidebar(), false, &window);
    bar->setGeometry(0, 400, 320, 44);
    bar->show();
    SidebarSelection selection;
    selection.ids = {QStringLiteral("a")};
    h.context->sidebar().setSelection(selection);
    ASSERT_FALSE(bar->moveButton()->isHidden());

    // The attachments menu above the composer's button.
    auto* attach = new QWidget(&window);
    attach->setGeometry(40, 520, 28, 28);
    attach->show();
    QString attached;

    // The voice picker's menu under it.
    auto* voice = new VoiceMenu(theme(), &window);
    voice->setGeometry(200, 100, 140, 30);
    voice->show();
    voice->setVoices({VoiceChoice{"v1", "Aria", {}, {}}, VoiceChoice{"v2", "Basil", {}, {}}}, QStringLiteral("v1"));
    QString voicePicked;
    QObject::connect(voice, &VoiceMenu::picked, &window, [&](const QString& id) { voicePicked = id; });

    // A settings row's menu under its button.
    auto* setting = new SettingsMenu(theme(), QStringLiteral("Theme"),
                                     {{1, QStringLiteral("Light")}, {2, QStringLiteral("Dark")}}, 1, &window);
    setting->setGeometry(200, 200, 300, 30);
    setting->show();
    QVariant settingPicked;
    QObject::connect(setting, &SettingsMenu::picked, &window, [&](const QVariant& value) { settingPicked = value; });

    // A web picture's menu in a message at the pointer.
    ChatControl control(h.time, &h.context->flags());
    RowHost host{rowServices(*h.context), control, {}};
    host.owner = h.context.get();
    Bubble bubble;
    bubble.id = QStringLiteral("m1");
    bubble.author = Party{QStringLiteral("agent-1"), QStringLiteral("Ada")};
    bubble.images = {ChatImage{"https://pics.example/a.png", "", 40, 30}};
    const ChatRow row(bubble);
    const QSet<QString> visible;
    RowInput input{row,   QStringLiteral("agent-1"), false, RunFlags{}, false, std::nullopt, std::nullopt, visible,
                   600.0, theme().look()};
    input.host = &host;
    std::unique_ptr<RowLayout> picture = BubbleKind().layout(input);
    auto* pictureLayout = dynamic_cast<BubbleLayout*>(picture.get());
    ASSERT_TRUE(pictureLayout);
    ASSERT_FALSE(pictureLayout->pictureRects().isEmpty());
    const RowPointer pointer{host, &window, QRectF(0, 0, 600, 400)};

    // The copy menu of a JSON file's tree, one row chosen.
    CodeColours::shared().setEngineForTest(nullptr);
    auto* json = new JSONBody(QStringLiteral(R"({"name": "Ada Lovelace"})"), QStringLiteral("a.json"),
                              theme().look(), &window);
    json->setGeometry(0, 300, 600, 200);
    json->show();
    ASSERT_TRUE(waitUntil([&] { return json->parsed(); }));
    QTreeView* tree = json->treeView();
    ASSERT_TRUE(tree);
    const QModelIndex nameRow = tree->model()->index(0, 0, tree->model()->index(0, 0));
    ASSERT_TRUE(nameRow.isValid());

    const struct {
        const char* name;
        std::function<void()> open;
        QStringList titles;
        QString choose;
        std::function<bool()> done;
        std::function<bool(QPoint)> placed;
    } cases[] = {
        {"selection bar", [&] { bar->openMoveMenu(); }, {"One", "Two", "Unassigned", "-", "New section"}, "Two",
         [&] { return agentsOf("s2") == QStringList{"a"}; },
         [&](QPoint at) {
             return at == bar->moveButton()->mapToGlobal(QPoint(0, bar->moveButton()->height() + theme().look().px(4)));
         }},
        {"attachments",
         [&] {
             Attachments::showMenu(
                 attach, [&] { attached = QStringLiteral("photos"); }, [&] { attached = QStringLiteral("files"); });
         },
         {"Photo or Video", "Choose File"}, "Choose File", [&] { return attached == "files"; },
         [&](QPoint at) {
             const QPoint corner = attach->mapToGlobal(QPoint(0, 0));
             return at.x() == corner.x() && at.y() < corner.y() - 4;
         }},
        {"voice picker", [&] { QTest::mouseClick(voice, Qt::LeftButton); }, {"Aria", "Basil"}, "Basil",
         [&] { return voicePicked == "v2"; },
         [&](QPoint at) { return at == voice->mapToGlobal(QPoint(0, voice->height())); }},
        {"settings row", [&] { setting->popUp(); }, {"Light", "Dark"}, "Dark",
         [&] { return settingPicked == QVariant(2); },
         [&](QPoint at) { return at == setting->button()->mapToGlobal(QPoint(0, setting->button()->height())); }},
        {"picture",
         [&] {
             pictureLayout->contextMenu(pictureLayout->pictureRects().first().center(), pointer, QPoint(321, 123));
         },
         {"Copy image address"}, "Copy image address",
         [&] { return QApplication::clipboard()->text() == "https://pics.example/a.png"; },
         [&](QPoint at) { return at == QPoint(321, 123); }},
        {"JSON copy",
         [&] {
             tree->selectionModel()->select(nameRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
             const QPoint spot = tree->visualRect(nameRow).center();
             QContextMenuEvent event(QContextMenuEvent::Mouse, spot, tree->viewport()->mapToGlobal(spot));
             QApplication::sendEvent(tree->viewport(), &event);
         },
         {"Copy"}, "Copy", [&] { return QApplication::clipboard()->text().contains("Ada Lovelace"); },
         [&](QPoint at) { return at == tree->viewport()->mapToGlobal(tree->visualRect(nameRow).center()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->clear();
        shown.clear();
        points.clear();
        // Dismissed first: nothing happens.
        pick.clear();
        c.open();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first(), c.titles);
        EXPECT_TRUE(c.placed(points.first())) << points.first().x() << "," << points.first().y();
        EXPECT_FALSE(c.done());
        // Then the item chosen.
        pick = c.choose;
        c.open();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(c.done());
    }
}

// A menu belongs to its parent's window, and a pop-up's menus to the window
// the pop-up opened over; a menu of a window with no runner of its own or
// above it shows itself.
TEST_F(MenusFixture, AMenuFindsTheRunnerOfTheWindowItBelongsTo)
{
    auto* popover = new QWidget(&window, Qt::Popup);
    QMenu fromPopover(popover);
    QAction* item = fromPopover.addAction(QStringLiteral("Go"));
    pick = QStringLiteral("Go");
    EXPECT_EQ(Menus::exec(&fromPopover, QPoint(1, 2)), item);
    EXPECT_EQ(shown, QList<QStringList>{{"Go"}});

    // Dismissed: no item, though the runner answered.
    pick.clear();
    EXPECT_EQ(Menus::exec(&fromPopover, QPoint(1, 2)), nullptr);

    // Another window's own runner takes its menus; an empty one gives them
    // back to the default.
    QWidget other;
    int otherShown = 0;
    Menus::setRunner(&other, [&](QMenu*, QAction*, QPoint) {
        ++otherShown;
        return false;
    });
    QMenu fromOther(&other);
    fromOther.addAction(QStringLiteral("Go"));
    Menus::popup(&fromOther, QPoint(1, 2));
    EXPECT_EQ(otherShown, 1);
    EXPECT_EQ(shown.size(), 2);
    Menus::setRunner(&other, {});
    Menus::popup(&fromOther, QPoint(1, 2));
    EXPECT_EQ(otherShown, 1);
    EXPECT_TRUE(fromOther.isVisible());
    fromOther.close();
}

} // namespace MenusTests
