#include "app/computer/RosterNotice.h"
#include "app/shell/ViewParts.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/AgentRow.h"
#include "app/sidebar/Sidebar.h"
#include "app/sidebar/SidebarHead.h"
#include "app/sidebar/SidebarMenus.h"
#include "app/state/NewChatState.h"
#include "app/state/Pictures.h"
#include "app/state/SearchState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/account/Account.h"
#include "core/account/PelmarAPIError.h"
#include "core/base/Detach.h"
#include "core/common/ChatCalendar.h"
#include "core/store/AppStore.h"
#include "core/store/DraftSaver.h"
#include "core/transcript/RowWording.h"

#include "app/AppHarness.h"
#include "support/FakeBackend.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackVetting.h"
#include "support/Needs.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSslConfiguration>
#include <QTest>
#include <QToolTip>

#include <httplib.h>

#include <gtest/gtest.h>

namespace SidebarViewsTests {

using namespace pelmar;
using namespace std::chrono_literals;

QCoro::Task<> deleteNow(AppStore& store, QStringList ids)
{
    co_await store.deleteAgents(std::move(ids));
}

TEST(AgentRowFace, SecondLineAndTime)
{
    Agent agent;
    agent.id = "a";
    agent.name = "Ada";
    agent.description = "Helps";
    // Whitespace of any kind between a draft's words becomes one space.
    EXPECT_EQ(AgentRow::line(agent, "a   \n  b", false), "Draft: a b");
    EXPECT_EQ(AgentRow::line(agent, "a   \n  b", true), "Helps");
    EXPECT_EQ(AgentRow::line(agent, "   \n ", false), "Helps");
    agent.awaitingUserResponse = true;
    agent.waitingReason = "pick a date";
    EXPECT_EQ(AgentRow::line(agent, "draft", false), "Waiting for you: pick a date");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (std::optional<double> at : {std::optional<double>(0), std::optional<double>(-5), std::optional<double>()})
        EXPECT_FALSE(Chat::stampTime(at, now, ChatCalendar::current(), "en_US"));
}

// A sidebar over the demo world, in a window of its own.
struct SidebarStage {
    test::AppHarness h;
    Sidebar* sidebar = nullptr;
    QWidget window;

    explicit SidebarStage(bool start = true)
    {
        if (start)
            h.start();
        sidebar = new Sidebar(sidebarModels(*h.context), &window);
        sidebar->setForm(false, 320);
        window.resize(320, 760);
        sidebar->setGeometry(0, 0, 320, 760);
        window.show();
        h.advance(10ms);
    }
    AgentList& list() { return *sidebar->list(); }
    AppStore& store() { return h.store(); }
    QPoint centreOf(const QString& id)
    {
        const std::optional<QRect> rect = list().agentRect(id);
        EXPECT_TRUE(rect) << id.toStdString();
        return rect ? rect->center() : QPoint();
    }
    QString firstRow()
    {
        for (const SidebarItem& item : list().listLayout().items)
            if (item.kind == SidebarItem::Kind::row)
                return item.id;
        return {};
    }
};

TEST(AgentListView, ClicksOpenSelectAndRename)
{
    SidebarStage s;
    AgentList& list = s.list();
    WindowState& window = s.h.context->window();
    SidebarState& state = s.h.context->sidebar();
    const QString a = s.firstRow();
    ASSERT_FALSE(a.isEmpty());

    const qint64 opened = window.opened();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, s.centreOf(a));
    EXPECT_EQ(window.selected(), a);
    EXPECT_EQ(window.opened(), opened + 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, s.centreOf(a));
    EXPECT_EQ(state.selection().ids, QSet<QString>{a});
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, s.centreOf(a));
    EXPECT_TRUE(state.selection().ids.isEmpty());

    // Shift+double-click renames nothing.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, s.centreOf(a));
    EXPECT_FALSE(state.renamingAgent());
    EXPECT_FALSE(list.renameField());

    // A double click opens the field over the row; Escape keeps the name.
    const QString before = s.store().agent(a)->name;
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, s.centreOf(a));
    ASSERT_EQ(state.renamingAgent(), a);
    ASSERT_TRUE(list.renameField());
    EXPECT_EQ(list.renameField()->text(), before);
    EXPECT_TRUE(list.agentRect(a)->contains(list.renameField()->geometry().center()));
    QTest::keyClicks(list.renameField(), "xyz");
    QTest::keyClick(list.renameField(), Qt::Key_Escape);
    s.h.advance(10ms);
    EXPECT_FALSE(state.renamingAgent());
    EXPECT_EQ(s.store().agent(a)->name, before);

    // Return commits the trimmed new name.
    state.setRenamingAgent(a);
    ASSERT_TRUE(list.renameField());
    list.renameField()->setText("  Newname  ");
    QTest::keyClick(list.renameField(), Qt::Key_Return);
    s.h.advance(100ms);
    EXPECT_FALSE(state.renamingAgent());
    EXPECT_EQ(s.store().agent(a)->name, "Newname");

    // The rail never renames.
    s.sidebar->setForm(true, 88);
    s.h.advance(10ms);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, s.centreOf(a));
    EXPECT_FALSE(state.renamingAgent());
}

// A rename ended from the keyboard, kept by Return or dropped by Escape,
// leaves the keyboard on the renamed row or section, not on whatever
// control of the sidebar Qt hands it to when the field goes.
TEST(AgentListView, EndingARenameKeepsTheKeyboardOnWhatWasRenamed)
{
    SidebarStage s;
    AgentList& list = s.list();
    SidebarState& state = s.h.context->sidebar();
    QApplication::setActiveWindow(&s.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
    const QString agent = s.firstRow();
    ASSERT_FALSE(agent.isEmpty());
    // A section of its own, made as the row's menu makes one: its rename
    // starts at once.
    state.newSection({agent}, s.store());
    s.h.advance(100ms);
    ASSERT_TRUE(state.renamingSection());
    const QString section = *state.renamingSection();
    state.setRenamingSection(std::nullopt);
    s.h.advance(10ms);
    struct Case {
        bool section;
        Qt::Key key;
    };
    for (const Case& each : {Case{false, Qt::Key_Return}, Case{false, Qt::Key_Escape}, Case{true, Qt::Key_Return},
                             Case{true, Qt::Key_Escape}}) {
        SCOPED_TRACE(std::string(each.section ? "section, " : "agent, ") + (each.key == Qt::Key_Return ? "Return" : "Escape"));
        list.setFocus(Qt::TabFocusReason);
        if (each.section)
            state.setRenamingSection(section);
        else
            state.setRenamingAgent(agent);
        s.h.advance(10ms);
        ASSERT_TRUE(list.renameField());
        ASSERT_TRUE(list.renameField()->hasFocus());
        QTest::keyClicks(list.renameField(), "z");
        QTest::keyClick(list.renameField(), each.key);
        s.h.advance(100ms);
        EXPECT_FALSE(list.renameField());
        EXPECT_EQ(QApplication::focusWidget(), &list)
            << "the keyboard on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        ASSERT_TRUE(list.focusSpot());
        EXPECT_EQ(list.focusSpot()->id, each.section ? section : agent);
        EXPECT_EQ(list.focusSpot()->kind == SidebarItem::Kind::header, each.section);
    }
}

TEST(AgentListView, OneAgentChangeRepaintsItsRowOnly)
{
    SidebarStage s;
    AgentList& list = s.list();
    const QString a = s.firstRow();
    const int derived = list.derivations();
    runDetached(s.store().setAgentUnread(a, true));
    s.h.advance(10ms);
    EXPECT_EQ(list.derivations(), derived);
    // Hiding changes the listing: derived again, and the row leaves.
    runDetached(s.store().setAgentHiddenFromSidebar(a, true));
    s.h.advance(10ms);
    EXPECT_GT(list.derivations(), derived);
    EXPECT_FALSE(list.agentRect(a));
    EXPECT_EQ(list.listLayout().items.constLast().kind, SidebarItem::Kind::hiddenFoot);
    // The footer opens the hidden agents sheet.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(list.listLayout().items.size() - 1).center());
    EXPECT_TRUE(s.h.context->sidebar().showsHidden());
}

TEST(AgentListView, SelectionFollowsTheRoster)
{
    SidebarStage s;
    AgentList& list = s.list();
    WindowState& window = s.h.context->window();
    SidebarState& state = s.h.context->sidebar();
    const QStringList order = list.blocks().order.ids();
    ASSERT_GE(order.size(), 3);

    // Hidden only: the selected agent stays selected.
    window.select(order[1], s.store());
    SidebarSelection picked;
    picked.ids = {order[1], order[2]};
    state.setSelection(picked);
    runDetached(s.store().setAgentHiddenFromSidebar(order[2], true));
    s.h.advance(10ms);
    EXPECT_EQ(state.selection().ids, QSet<QString>{order[1]});
    runDetached(s.store().setAgentHiddenFromSidebar(order[1], true));
    s.h.advance(10ms);
    EXPECT_EQ(window.selected(), order[1]);

    // Gone from the roster: the first listed agent is selected.
    runDetached(deleteNow(s.store(), {order[1]}));
    s.h.advance(1s);
    ASSERT_FALSE(s.store().agent(order[1]));
    EXPECT_EQ(window.selected(), list.blocks().order.ids().value(0));
}

TEST(AgentListView, SectionsFoldAndRename)
{
    SidebarStage s;
    AgentList& list = s.list();
    SidebarState& state = s.h.context->sidebar();
    const QStringList order = list.blocks().order.ids();
    ASSERT_GE(order.size(), 3);
    const std::optional<QString> id = s.store().addSidebarSection({order[0], order[1], order[2]});
    ASSERT_TRUE(id);
    s.h.advance(10ms);
    auto header = [&]() -> qsizetype {
        const QList<SidebarItem>& items = list.listLayout().items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].kind == SidebarItem::Kind::header && items[i].id == *id)
                return i;
        return -1;
    };
    ASSERT_GE(header(), 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(header()).center());
    EXPECT_TRUE(state.foldedSections().contains(*id));
    EXPECT_TRUE(test::waitUntil([&] { return !list.agentRect(order[0]); })) << "the rows leave once faded";

    state.setRenamingSection(*id);
    ASSERT_TRUE(list.renameField());
    list.renameField()->setText(" X ");
    QTest::keyClick(list.renameField(), Qt::Key_Return);
    s.h.advance(10ms);
    EXPECT_FALSE(state.renamingSection());
    EXPECT_EQ(s.store().sidebarSections()->constFirst().name, "X");

    // The Unassigned section never shows a field.
    state.setRenamingSection(QStringLiteral("__agents__"));
    EXPECT_FALSE(list.renameField());
}

// A section's rows fade out as it folds, and leave the list once faded;
// unfolding lists them at once, fading in. Under Reduce Motion they come
// and go at once.
TEST(AgentListView, ASectionsRowsFadeAsItFoldsAndUnfolds)
{
    SidebarStage s;
    AgentList& list = s.list();
    SidebarState& state = s.h.context->sidebar();
    const QStringList order = list.blocks().order.ids();
    ASSERT_GE(order.size(), 2);
    const std::optional<QString> id = s.store().addSidebarSection({order[0], order[1]});
    ASSERT_TRUE(id);
    s.h.advance(10ms);

    state.toggleFolded(*id);
    ASSERT_TRUE(list.foldFade());
    EXPECT_EQ(list.foldFade()->first, *id);
    EXPECT_TRUE(list.agentRect(order[0])) << "still listed while it fades";
    EXPECT_TRUE(test::waitUntil([&] { return !list.foldFade(); }));
    EXPECT_FALSE(list.agentRect(order[0]));

    state.toggleFolded(*id);
    EXPECT_TRUE(list.agentRect(order[0])) << "listed at once";
    ASSERT_TRUE(list.foldFade());
    EXPECT_LT(list.foldFade()->second, 1);
    EXPECT_TRUE(test::waitUntil([&] { return !list.foldFade(); }));

    s.h.context->theme().setReduceMotion(true);
    state.toggleFolded(*id);
    EXPECT_FALSE(list.foldFade());
    EXPECT_FALSE(list.agentRect(order[0]));
    state.toggleFolded(*id);
    EXPECT_FALSE(list.foldFade());
    EXPECT_TRUE(list.agentRect(order[0]));
}

// Pixels of `rect` that differ from its top-left pixel: what is drawn there.
int drawnPixels(const QImage& image, const QRect& rect)
{
    const QColor ground = image.pixelColor(rect.topLeft());
    int drawn = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            drawn += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                         + std::abs(c.blue() - ground.blue()) + std::abs(c.alpha() - ground.alpha())
                     > 40;
        }
    return drawn;
}

// The rename field stands alone in the name line, so the time at its end
// does not show through; the second line, elided or not, tells its whole
// text as the tooltip over it.
TEST(AgentListView, ARenamedRowHidesItsTimeAndThePreviewTellsItsWholeText)
{
    SidebarStage s;
    AgentList& list = s.list();
    QString a;
    for (const SidebarItem& item : list.listLayout().items) {
        const Agent* agent = s.store().agent(item.id);
        if (item.kind == SidebarItem::Kind::row && agent && !agent->hasUnread && list.face(item.id).stamp
            && s.h.context->window().selected() != item.id)
            a = item.id;
    }
    ASSERT_FALSE(a.isEmpty()) << "a row with a time";
    const Look& look = s.h.context->theme().look();
    const QRectF row = *list.agentRect(a);
    const QRectF name = AgentRow::nameRect(row, *s.store().agent(a), look);
    // The end of the name line, where the time stands.
    const QRect end = QRectF(name.right() - look.pt(30), name.top(), look.pt(30), name.height()).toAlignedRect();
    EXPECT_GT(drawnPixels(list.viewport()->grab().toImage(), end), 0) << "the time shows";
    s.h.context->sidebar().setRenamingAgent(a);
    ASSERT_TRUE(list.renameField());
    list.renameField()->setText("A");
    s.h.advance(10ms);
    EXPECT_EQ(drawnPixels(list.viewport()->grab().toImage(), end), 0) << "no time under the field";
    s.h.context->sidebar().setRenamingAgent(std::nullopt);
    s.h.advance(10ms);

    const QString words = "Draft: " + QString("a long unsent thought that runs well past the row ").repeated(3).trimmed();
    s.store().saveDraft(words.mid(7), a);
    // The preview follows on the draft write's beat.
    s.h.advance(std::chrono::milliseconds(DraftSaver::writeSpacingMs));
    ASSERT_EQ(list.face(a).line, words);
    const QRectF line = AgentRow::lineRect(*list.agentRect(a), *s.store().agent(a), look);
    EXPECT_EQ(list.toolTipAt(line.center().toPoint()), words);
    EXPECT_EQ(list.toolTipAt(QPointF(line.left() + 2, line.center().y()).toPoint()), words);
    EXPECT_EQ(list.toolTipAt(name.center().toPoint()), "") << "the name line has none";
    QHelpEvent help(QEvent::ToolTip, line.center().toPoint(), list.viewport()->mapToGlobal(line.center().toPoint()));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), words);
    QToolTip::hideText();
}

// The reddish pixels of a menu item as the menu draws it.
int menuItemRedPixels(QMenu& menu, const QString& title)
{
    menu.adjustSize();
    const QImage shot = menu.grab().toImage();
    for (QAction* action : menu.actions()) {
        if (action->text() != title)
            continue;
        const QRect rect = menu.actionGeometry(action);
        int red = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > c.green() + 70 && c.red() > c.blue() + 70;
            }
        return red;
    }
    ADD_FAILURE() << "no item " << title.toStdString();
    return -1;
}

// The row menu's and the section menu's "Delete" carry the destructive
// role and are drawn in the danger colour; their neighbours are not.
TEST(SidebarMenusLook, DeleteIsDrawnInTheDangerColour)
{
    SidebarStage s;
    const QString a = s.firstRow();
    const std::optional<QString> section = s.store().addSidebarSection({a});
    ASSERT_TRUE(section);
    s.h.advance(10ms);
    const SidebarMenuModels models = sidebarMenuModels(*s.h.context);
    struct Case {
        const char* what;
        QMenu* menu;
        QString plain;
    } cases[] = {{"row menu", RowMenu::make(a, models, &s.list()), "Hide from sidebar"},
                 {"section menu", SectionMenu::make(*section, "S", models, &s.list()), "Rename"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.menu, nullptr);
        EXPECT_GT(menuItemRedPixels(*c.menu, "Delete"), 20);
        EXPECT_EQ(menuItemRedPixels(*c.menu, c.plain), 0);
        delete c.menu;
    }
}

TEST(SidebarFrame, HeadDiscsAndForms)
{
    SidebarStage s;
    SearchState& search = s.h.context->search();
    search.setOpen(true);
    auto* newAgent = s.sidebar->findChild<Disc*>("newAgentDisc");
    ASSERT_TRUE(newAgent);
    QTest::mouseClick(newAgent, Qt::LeftButton, {}, newAgent->rect().center());
    EXPECT_FALSE(search.isOpen());
    EXPECT_TRUE(s.h.context->newChat().newAgent());

    // A selection replaces the head; the rail stacks the discs in the foot.
    SidebarSelection picked;
    picked.ids = {s.firstRow()};
    s.h.context->sidebar().setSelection(picked);
    EXPECT_TRUE(s.sidebar->findChild<QWidget*>("sidebarHead")->isHidden());
    s.h.context->sidebar().setSelection({});
    s.sidebar->setForm(true, 88);
    EXPECT_FALSE(s.sidebar->findChild<QWidget*>("railFoot")->isHidden());
    EXPECT_TRUE(s.sidebar->findChild<QWidget*>("sidebarFoot")->isHidden());
}

// The roster notices over a scripted backend.
TEST(SidebarFrame, RosterNoticesAndRetry)
{
    test::AppHarness h(false);
    auto backend = std::make_shared<test::FakeBackend>(&h.time);
    JSON::Array agents;
    for (int i = 0; i < 10; ++i)
        agents.append(JSON::object({{"id", QString("a%1").arg(i)}, {"name", QString("A%1").arg(i)}}));
    backend->answer("listAgents", JSON::object({{"agents", agents}}));
    backend->setFallback("listAgents", {JSON(), std::make_exception_ptr(PelmarAPIError("Forbidden", 403)), {}, {}});
    test::run(h.store().connect(backend));
    h.advance(10ms);
    ASSERT_EQ(h.store().agents().size(), 10);
    runDetached(h.store().refreshRoster());
    h.advance(10ms);
    ASSERT_TRUE(h.store().rosterFailed());

    QWidget window;
    auto* sidebar = new Sidebar(sidebarModels(*h.context), &window);
    sidebar->setForm(false, 320);
    sidebar->setGeometry(0, 0, 320, 700);
    window.show();
    h.advance(10ms);
    EXPECT_EQ(sidebar->notice(), sidebar->findChild<RosterLine*>());
    sidebar->setForm(true, 88);
    EXPECT_EQ(sidebar->notice(), nullptr);

    // The loop reads again every 4 seconds.
    const int reads = backend->count("listAgents");
    h.advance(4100ms);
    EXPECT_EQ(backend->count("listAgents"), reads + 1);

    // With no agent known, the card; in the rail the symbol and its words.
    runDetached(deleteNow(h.store(), h.store().pinnedIds() + QStringList{"a0", "a1", "a2", "a3", "a4", "a5", "a6",
                                                                            "a7", "a8", "a9"}));
    h.advance(10ms);
    ASSERT_TRUE(h.store().agents().isEmpty()) << "the roster could not be emptied";
    sidebar->setForm(false, 320);
    EXPECT_EQ(sidebar->notice(), sidebar->findChild<RosterCard*>());
    EXPECT_EQ(sidebar->findChild<RosterCard*>()->title(), "Your computer isn’t set up");
    sidebar->setForm(true, 88);
    ASSERT_TRUE(sidebar->notice());
    EXPECT_EQ(sidebar->notice()->toolTip(), "Your computer isn’t set up");
}

// The account picture over a loopback https site: an image, then an error
// page that leaves the initials, then a body far over the picture's budget
// that is refused as soon as its length is announced (never read whole).
TEST(SidebarFrame, AccountPictureHttpsOnly)
{
    test::TempDir dir;
    if (const std::optional<QString> why = pelmar::test::makeLoopbackCertificate(dir.path()))
        PELMAR_NEEDS("openssl") << why->toStdString();
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration tls = saved;
    tls.addCaCertificates(dir.filePath("cert.pem"));
    QSslConfiguration::setDefaultConfiguration(tls);
    test::LoopbackServer server(dir.filePath("cert.pem"), dir.filePath("key.pem"));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    std::atomic<int> hits = 0;
    server.http().Get("/me.png", [&](const httplib::Request&, httplib::Response& r) {
        ++hits;
        r.set_content(png.toStdString(), "image/png");
    });
    server.http().Get("/broken.png", [](const httplib::Request&, httplib::Response& r) {
        r.status = 500;
        r.set_content("<html>oops</html>", "text/html");
    });
    // A picture followed by 64 MiB of padding: what a reader that keeps the
    // whole answer and cuts it afterwards would still show.
    constexpr size_t padded = 64 * 1024 * 1024;
    std::atomic<size_t> paddingSent = 0;
    std::atomic<bool> paddingEnded = false;
    server.http().Get("/padded.png", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(
            padded, "image/png",
            [&](size_t offset, size_t length, httplib::DataSink& sink) {
                std::string chunk(std::min<size_t>(length, 1 << 20), '\0');
                if (offset == 0)
                    chunk.replace(0, size_t(png.size()), png.toStdString());
                paddingSent += chunk.size();
                return sink.write(chunk.data(), chunk.size());
            },
            [&](bool) { paddingEnded = true; });
    });
    server.start();
    const QString base = server.base().replace("http://", "https://");

    test::AppHarness app(false);
    Pictures& pictures = app.context->pictures();
    const LinkPreviewPolicy::Vetting vetting = test::loopbackVetting(server.port());
    pictures.setVetting(vetting);

    // A load that has ended has been asked of the server (or never was),
    // and kept no bytes when it brought none fit to keep: what it did not
    // bring, it never will.
    const auto loaded = [&](const QUrl& url) {
        return test::waitUntil([&] { return !pictures.isLoading(url.toString()); }, 20000);
    };
    const QUrl me(base + "/me.png");
    pictures.requestAccountPicture(me);
    pictures.requestAccountPicture(me);
    ASSERT_TRUE(test::waitUntil([&] { return pictures.accountPicture(me).has_value(); }, 20000));
    EXPECT_EQ(pictures.accountPicture(me).value_or(QImage()).pixelColor(4, 4), QColor(Qt::red));
    // Held: asked again, it starts no load at all.
    pictures.requestAccountPicture(me);
    EXPECT_FALSE(pictures.isLoading(me.toString()));
    EXPECT_EQ(hits.load(), 1);

    const QUrl broken(base + "/broken.png");
    pictures.requestAccountPicture(broken);
    ASSERT_TRUE(loaded(broken));
    EXPECT_FALSE(pictures.accountPicture(broken));

    const QUrl large(base + "/padded.png");
    pictures.requestAccountPicture(large);
    ASSERT_TRUE(loaded(large));
    EXPECT_FALSE(pictures.accountPicture(large)) << "a body over the budget is no picture";
    // The server has stopped sending (the connection was dropped) before
    // its count is read.
    EXPECT_TRUE(test::waitUntil([&] { return paddingEnded.load(); }, 20000));
    EXPECT_LT(paddingSent.load(), padded / 2) << "the body was read on past the budget";

    // Plain http is never fetched.
    const QUrl plain(QString(base).replace("https://", "http://") + "/me.png");
    pictures.requestAccountPicture(plain);
    ASSERT_TRUE(loaded(plain));
    EXPECT_EQ(hits.load(), 1);
    EXPECT_FALSE(pictures.accountPicture(plain));
    QSslConfiguration::setDefaultConfiguration(saved);
}

} // namespace SidebarViewsTests
