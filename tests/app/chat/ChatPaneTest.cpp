/*
 * Opens chat panes on the demo data and checks how they answer to the window, the store and the
 * keyboard. open() selects the chat, builds the pane and drains the event queue, so that posted
 * layout work is done before a test measures anything. Tests then act through the pane's
 * ChatControl, the window state or the chat store, and read the result from the widgets. Staged
 * files, pending reveals and the overlay flag are shared with the window, so some tests also
 * destroy the pane and check what it leaves behind. The header tests build a ChatHeader on its
 * own.
 */
#include "app/chat/ChatPane.h"
#include "app/chat/private/FindBar.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/AgentPictureCache.h"
#include "app/kit/ChatHeader.h"
#include "app/shell/ChatParts.h"
#include "app/shell/MainScreen.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/demo/DemoData.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/transcript/ChatRow.h"

#include "app/AppHarness.h"
#include "app/chat/ChatTestData.h"
#include "support/TempDir.h"
#include "app/shell/RowKinds.h"

#include <QApplication>
#include <QAbstractButton>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ChatPaneTests {

using namespace pelmar;
using namespace std::chrono_literals;

struct PaneFixture : ::testing::Test {
    // Stands before the pane so that it outlives it: the pane is built from this context and
    // touches the window state as it is destroyed.
    test::AppHarness app;
    QString agentId;
    std::unique_ptr<ChatPane> pane;

    void SetUp() override
    {
        app.start();
        // The first persona serves as the test chat; its agent is in the roster once the harness
        // has started.
        agentId = DemoData::personas().first().id;
    }
    void open(const QString& id, bool underToLine = false)
    {
        // An id the roster lacks leaves the selection alone, and the pane is built for it all the
        // same.
        if (app.roster().agent(id)) {
            app.context->window().select(id, app.store());
            test::drainEvents();
        }
        // When a pane is already open, the new one is constructed before the assignment destroys
        // the old one, so both exist for a moment.
        pane = std::make_unique<ChatPane>(chatPaneParts(*app.context), standardRows(), id, underToLine);
        pane->resize(800, 700);
        pane->show();
        test::drainEvents();
    }
    // Turns widget pixels back into points, so that expected positions hold at any scale: at 1.25,
    // a y of 155 pixels reads as 124.
    double pt(int px) const { return px / app.context->theme().look().scale; }
    // Hands the addresses straight to the pane with no drag in between; the result tells whether
    // it took the drop.
    bool drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        return pane->dropFiles(data);
    }
};

TEST_F(PaneFixture, AgentOutsideTheRosterHasNoHeader)
{
    open("nobody-here");
    EXPECT_EQ(pane->chatHeader(), nullptr);
    EXPECT_NE(pane->transcript(), nullptr);
    open(agentId);
    ASSERT_NE(pane->chatHeader(), nullptr);
    EXPECT_EQ(pane->chatHeader()->nameButton()->text(), DemoData::personas().first().name);
    EXPECT_EQ(pane->chatHeader()->height(), app.context->theme().look().px(116));
    // The composer's input row alone.
    EXPECT_EQ(pane->control().composerHeight(), 40);
}

TEST_F(PaneFixture, HeaderNamePillShowsAShortNameWholeAtEveryZoom)
{
    // A copy, so that the names tried below do not change the roster.
    Agent agent = *app.roster().agent(agentId);
    ChatControl control(app.time, nullptr);
    for (const double step : {0.0, 0.1, 0.3, -0.2}) {
        app.context->theme().applyZoom(step);
        for (const QString name : {"Pelmar", "Bookkeeper", "Li", "Wim", "Mmmmmmmm", "Researcher Two"}) {
            agent.name = name;
            // Built anew after the zoom and the name are set, so its text is measured with the
            // fonts in force.
            ChatHeader header(chatHeaderModels(*app.context), control, agent);
            header.resize(800, header.height());
            header.show();
            test::drainEvents();
            EXPECT_EQ(header.shownName(), name) << name.toStdString() << " at zoom " << app.context->theme().zoom();
            // The text check alone would pass if the button were squeezed below the width it asks
            // for.
            EXPECT_GE(header.nameButton()->width(), header.nameButton()->sizeHint().width());
        }
    }
    // Only a band too narrow for the name cuts it.
    agent.name = "An agent with a name far too long for the band";
    // At 220 pixels there is no room for the whole name, and the cut is marked by an ellipsis at
    // the end.
    ChatHeader narrow(chatHeaderModels(*app.context), control, agent);
    narrow.resize(220, narrow.height());
    narrow.show();
    test::drainEvents();
    EXPECT_TRUE(narrow.shownName().endsWith(QChar(0x2026))) << narrow.shownName().toStdString();
}

// Tab meets "View agent settings" once in the header: the avatar and the
// name do the same, and the keyboard stops on the name alone.
TEST_F(PaneFixture, TheHeaderHasOneKeyboardStopForTheAgentsSettings)
{
    ChatControl control(app.time, nullptr);
    ChatHeader header(chatHeaderModels(*app.context), control, *app.roster().agent(agentId));
    header.resize(800, header.height());
    header.show();
    // Keyboard focus needs an active window; without this the focus check below would not hold.
    QApplication::setActiveWindow(&header);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&header));
    header.nameButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(header.nameButton()->hasFocus());
    QStringList stops;
    // Notes the focused widget's name, presses Tab, and stops once the focus is back on the name
    // button. The bound of ten ends the walk if the focus does not come round.
    for (int i = 0; i < 10; ++i) {
        QWidget* now = QApplication::focusWidget();
        stops << now->accessibleName();
        QTest::keyClick(now, Qt::Key_Tab);
        if (QApplication::focusWidget() == header.nameButton())
            break;
    }
    // The avatar carries the same accessible name, so a second stop on it would make the count 2.
    EXPECT_EQ(stops.count(QStringLiteral("View agent settings")), 1) << stops.join(u", ").toStdString();
}

TEST_F(PaneFixture, TheHeaderDecodesTheAgentsPictureWhenItPaintsNotWhenItIsLaidOut)
{
    const Agent agent = *app.roster().agent(agentId);
    // With a picture left in the cache, painting would need no decode and the last check would
    // fail.
    AgentPictureCache::clearAll();
    // The counter keeps running across tests, so the checks compare against this value and not
    // against zero.
    const int before = AgentPictureCache::decodeCount();
    ChatControl control(app.time, nullptr);
    ChatHeader header(chatHeaderModels(*app.context), control, agent);
    header.resize(800, header.height());
    EXPECT_EQ(AgentPictureCache::decodeCount(), before);
    EXPECT_EQ(header.avatarButton()->height(), app.context->theme().look().px(52));
    // grab() paints the header into a pixmap without showing it, which is the first paint it gets
    // here.
    header.grab();
    EXPECT_GT(AgentPictureCache::decodeCount(), before);
}

TEST_F(PaneFixture, DroppingTakesFilesOnlyAndNotUnderAnOverlay)
{
    open(agentId);
    test::TempDir dir;
    QList<QUrl> urls;
    for (const QString name : {"a.txt", "b.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    EXPECT_FALSE(drop({QUrl("https://example.com/page")}));
    // A mixed drop is accepted for its files, and the web address is left out: two entries are
    // staged from three addresses.
    EXPECT_TRUE(drop(urls + QList<QUrl>{QUrl("https://example.com/page")}));
    // Staging ends some time after dropFiles() has returned, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return pane->control().staged().size() == 2; }));

    pane->control().setStaged({});
    // The call view covers the pane, and a drop is refused while it is open.
    pane->control().openCall(CallOpen{"call", {}, std::nullopt});
    EXPECT_FALSE(drop(urls));
    // Staging comes late, so the queue is drained before the list is trusted to have stayed empty.
    test::drainEvents();
    EXPECT_TRUE(pane->control().staged().isEmpty());
}

TEST_F(PaneFixture, CtrlFOpensFindButNotWithShiftNorUnderAViewer)
{
    open(agentId);
    // findKey() returns whether it took the key; a refused one must leave the find bar closed, as
    // checked after both refusals.
    EXPECT_FALSE(pane->findKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(pane->findKey(Qt::Key_F, Qt::NoModifier));
    EXPECT_FALSE(pane->control().findOpen());
    // An open viewer lies over the chat, so the same keys that open the bar below do nothing here.
    app.context->viewers().setShown(Viewers::Shown{});
    EXPECT_FALSE(pane->findKey(Qt::Key_F, Qt::ControlModifier));
    app.context->viewers().setShown(std::nullopt);
    EXPECT_TRUE(pane->findKey(Qt::Key_F, Qt::ControlModifier));
    EXPECT_TRUE(pane->control().findOpen());
    EXPECT_TRUE(pane->findBar()->isVisible());
}

TEST_F(PaneFixture, BannerAndFindBarSitUnderTheHeaderOrTheThreadHeader)
{
    open(agentId);
    auto* banner = new QWidget;
    banner->setFixedHeight(app.context->theme().look().px(40));
    pane->setBanner(banner);
    test::drainEvents();
    // The 40 points of the banner and 8 more for the gap.
    EXPECT_EQ(pane->control().bannerHeight(), 48);
    pane->control().openFind();
    test::drainEvents();
    // The header's 116 points and a gap of 8 give 124. The banner and the find bar start at the
    // same height.
    EXPECT_EQ(pt(pane->findBar()->y()), 124);
    EXPECT_EQ(pt(pane->banner()->y()), 124);

    const QList<ChatRow> rows = app.chats().rows(agentId);
    QString root;
    // There is no break, so the thread is opened on the last bubble of the chat.
    for (const ChatRow& row : rows) {
        if (row.is<Bubble>())
            root = row.id();
    }
    ASSERT_FALSE(root.isEmpty());
    // Set before the thread opens, so that the empty query at the end shows a change.
    pane->control().setFindQuery("launch");
    app.chats().openThread(root, agentId);
    test::drainEvents();
    EXPECT_NE(pane->threadHeader(), nullptr);
    EXPECT_EQ(pane->chatHeader(), nullptr);
    EXPECT_EQ(pt(pane->findBar()->y()), 52);
    EXPECT_EQ(pt(pane->banner()->y()), 52);
    EXPECT_EQ(pane->control().findQuery(), "") << "a thread change empties the query";
}

TEST_F(PaneFixture, HandOffFilesAreTakenWhenThePaneShows)
{
    const QList<StagedFile> files{StagedFile{"1", "plan.pdf", "data"}};
    // Put in the window state before the pane exists, because it collects them as it shows.
    app.context->window().setHandoffFiles({{agentId, files}});
    open(agentId);
    EXPECT_EQ(pane->control().staged(), files);
    // Taking the files also removes them from the window, or the next pane for this chat would
    // stage them again.
    EXPECT_FALSE(app.context->window().handoffFiles().contains(agentId));

    // A preview under the "To:" line hands its files back on leaving.
    pane = std::make_unique<ChatPane>(chatPaneParts(*app.context), standardRows(), agentId, true);
    // This pane has not been shown, so its files are staged by hand.
    pane->control().setStaged(files);
    EXPECT_EQ(pane->chatHeader(), nullptr);
    pane.reset();
    EXPECT_EQ(app.context->window().handoffFiles().value(agentId), files);
}

TEST_F(PaneFixture, RevealJumpsToTheRowAndIsServedOnce)
{
    open(agentId);
    const QList<ChatRow> rows = app.chats().rows(agentId);
    QString target;
    for (const ChatRow& row : rows) {
        if (row.is<Bubble>()) {
            target = row.id();
            break;
        }
    }
    ASSERT_FALSE(target.isEmpty());
    app.context->window().setPendingReveal(WindowState::Reveal{agentId, target, 1});
    app.advance(200ms);
    // Serving the request clears it in the window and leaves the jump on the pane's own control.
    EXPECT_FALSE(app.context->window().pendingReveal());
    ASSERT_TRUE(pane->control().jump());
    EXPECT_EQ(pane->control().jump()->id, target);

    // Another chat's reveal is left for its own pane.
    app.context->window().setPendingReveal(WindowState::Reveal{"other", target, 2});
    app.advance(200ms);
    EXPECT_TRUE(app.context->window().pendingReveal());
}

TEST_F(PaneFixture, ClosingAThreadCentresThePendingRowUnderTheHeaderAndComposer)
{
    test::ChatLines lines;
    // Writes the lines into the demo agent's chat, under ids m0 to m59.
    lines.agentId = agentId;
    lines.addAgent(60);
    open(agentId);
    app.advance(700ms);
    // Replaces the transcript while the pane is open; time is moved on afterwards so that the rows
    // are laid out before one is looked up.
    lines.store(app.chats());
    auto* transcript = pane->findChild<TranscriptView*>();
    ASSERT_TRUE(transcript);
    app.advance(700ms);
    ASSERT_TRUE(transcript->rowRect("m10"));
    app.chats().openThread("m59", agentId);
    app.advance(100ms);
    ASSERT_EQ(transcript->threadRoot(), "m59");

    // The main line's scroll bar comes back with its rows: that is no
    // resize, and the row asked for still wins over the end.
    pane->control().setJumpAfterThread(QStringLiteral("m10"));
    app.chats().closeThread(agentId);
    app.advance(500ms);
    transcript->settle();
    // A pinned view holds to the end of the chat and would pull away from m10.
    EXPECT_FALSE(transcript->pinned());
    const std::optional<QRectF> row = transcript->rowRect("m10");
    ASSERT_TRUE(row);
    // Half the viewport's height, give or take 2 pixels.
    EXPECT_NEAR(row->center().y(), transcript->viewport()->height() / 2.0, 2);
}

TEST_F(PaneFixture, LeavingWithTheCallViewOpenClearsTheWindowFlag)
{
    open(agentId);
    pane->control().openCall(CallOpen{"call", {}, std::nullopt});
    // The flag belongs to the window and not to the pane, so a pane that went away without
    // clearing it would leave an overlay reported that no longer exists.
    EXPECT_TRUE(app.context->flags().chatOverlayShown);
    // Created after the call view has opened, so it counts just what the window's request brings
    // about.
    QSignalSpy focus(&pane->control(), &ChatControl::focusCountChanged);
    Q_EMIT app.context->window().composerFocus();
    EXPECT_EQ(focus.count(), 0) << "no focus moves under the call view";
    pane.reset();
    EXPECT_FALSE(app.context->flags().chatOverlayShown);
}

TEST_F(PaneFixture, MainScreenShowsThePaneForTheSelectedChat)
{
    // Built before the chat is selected, so the pane it shows must come from following the
    // selection. The fixture's own pane stays empty here.
    MainScreen screen(*app.context);
    screen.resize(1040, 760);
    app.context->window().select(agentId, app.store());
    test::drainEvents();
    ASSERT_EQ(screen.centre(), MainScreen::Centre::chat);
    auto* shown = screen.centreColumn()->findChild<ChatPane*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->agentId(), agentId);
}

} // namespace ChatPaneTests
