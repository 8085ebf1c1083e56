#include "app/settings/SettingsLayer.h"

#include "../AppHarness.h"
#include "../ReaderListening.h"
#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/PendingAlert.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/PluginsState.h"
#include "app/state/SettingsState.h"
#include "app/ui/Announcer.h"
#include "app/ui/Controls.h"
#include "core/account/UsageLoad.h"
#include "desktop/DesktopUpdates.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelmar::test {

using Page = SettingsState::Page;

namespace {

// The alert's actions: each waits a moment, as a service call would.
QCoro::Task<std::optional<QString>> PendingAlertTestFail()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return QStringLiteral("Card declined.");
}

QCoro::Task<std::optional<QString>> PendingAlertTestPass()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return std::nullopt;
}

} // namespace

class SettingsOverlayTest : public ::testing::Test {
protected:
    AppHarness h;
    DesktopUpdates updates{QString(), {}, h.time};
    QWidget window;
    SettingsLayer* layer = nullptr;

    void SetUp() override
    {
        h.start();
        window.resize(1040, 760);
        layer = new SettingsLayer(settingsParts(*h.context), &window, &updates);
        layer->setGeometry(window.rect());
        window.show();
    }
    SettingsState& settings() { return h.context->settingsState(); }
};

TEST_F(SettingsOverlayTest, OpeningFollowsThePageOnScreen)
{
    SettingsState& s = settings();
    EXPECT_FALSE(layer->isVisible());
    s.open(Page::usage);
    EXPECT_TRUE(s.isOpen());
    EXPECT_TRUE(h.context->flags().settingsOverlayIsOpen);
    EXPECT_EQ(s.page(), Page::usage);
    EXPECT_EQ(s.opening(), 1);
    EXPECT_TRUE(layer->isVisible());
    SettingsPanel* panel = layer->panel();
    ASSERT_TRUE(panel);

    // On General now through the column: asking for Usage again brings it
    // back, since Usage is not on screen. The same panel stays.
    QTest::mouseClick(panel->nav()->entry(Page::general), Qt::LeftButton);
    EXPECT_EQ(s.page(), Page::general);
    s.open(Page::usage);
    EXPECT_EQ(s.page(), Page::usage);
    s.open(Page::general);
    EXPECT_EQ(s.page(), Page::general);
    EXPECT_EQ(s.asked(), Page::general);
    s.open(Page::general);
    EXPECT_EQ(s.opening(), 1);
    EXPECT_EQ(layer->panel(), panel);

    // A click in the panel keeps the overlay; one on the dimmed area closes
    // it, and the next opening builds a new panel.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, panel->height() - 4));
    EXPECT_TRUE(s.isOpen());
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(h.context->flags().settingsOverlayIsOpen);
    EXPECT_FALSE(layer->isVisible());
    s.open(Page::permissions);
    EXPECT_EQ(s.opening(), 2);
    drainEvents();
    EXPECT_NE(layer->panel(), panel);

    // The connectors window closes before the settings open; the settings
    // close when it opens.
    s.close();
    h.context->plugins().open();
    s.open(Page::general);
    EXPECT_FALSE(h.context->plugins().isOpen());
    h.context->plugins().open();
    EXPECT_FALSE(s.isOpen());
}

// A page switched away from goes with the panel: it never stands alone as
// a window of its own, which would outlive the panel and the models its
// rows read (a row laid out after them read a theme already gone).
TEST_F(SettingsOverlayTest, APageLetGoNeverOutlivesThePanel)
{
    const auto loosePages = [] {
        int pages = 0;
        for (const QWidget* top : QApplication::topLevelWidgets())
            pages += top->objectName() == u"settingsPage" ? 1 : 0;
        return pages;
    };
    settings().open(Page::updates);
    settings().open(Page::general);
    settings().open(Page::usage);
    EXPECT_EQ(loosePages(), 0);
    QPointer<QWidget> page = layer->panel()->findChild<QWidget*>(QStringLiteral("settingsPage"));
    ASSERT_TRUE(page);
    delete layer;
    layer = nullptr;
    EXPECT_FALSE(page);
    EXPECT_EQ(loosePages(), 0);
}

TEST_F(SettingsOverlayTest, ThePanelFitsTheWindow)
{
    const struct {
        QSizeF window;
        QSizeF panel;
    } cases[] = {{{1040, 760}, {960, 696}}, {{600, 500}, {552, 436}}, {{40, 300}, {0, 236}}, {{2000, 2000}, {960, 720}}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsLayer::panelSize(c.window), c.panel) << c.window.width();
    settings().open(Page::general);
    EXPECT_EQ(layer->panel()->geometry(), QRect(40, 32, 960, 696));
}

// At the window's smallest width every page stands whole within the panel:
// nothing it shows runs past the scroll area's right edge.
TEST_F(SettingsOverlayTest, PagesFitThePanelAtTheSmallestWindow)
{
    window.resize(520, 760);
    layer->setGeometry(window.rect());
    for (Page page : {Page::general, Page::credentials}) {
        SCOPED_TRACE(SettingsState::title(page).toStdString());
        settings().open(page);
        for (int i = 0; i < 3; ++i)
            h.advance(std::chrono::milliseconds(500));
        QScrollArea* scroll = layer->panel()->scrollArea();
        QWidget* shown = scroll->widget();
        ASSERT_TRUE(shown);
        const int room = scroll->viewport()->width();
        EXPECT_LE(shown->width(), room);
        for (QWidget* part : shown->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(shown) || part->width() == 0)
                continue;
            const QRect box(part->mapTo(shown, QPoint(0, 0)), part->size());
            EXPECT_LE(box.right(), room - 1) << part->metaObject()->className() << " "
                                             << part->objectName().toStdString() << " "
                                             << box.width() << " wide at " << box.x();
        }
        settings().close();
    }
}

TEST_F(SettingsOverlayTest, TheColumnListsThePagesAndMarksTheCurrentOne)
{
    UsageSummary enterprise;
    enterprise.isEnterprise = true;
    const QList<Page> all = SettingsNav::pages(UsageLoad::empty());
    EXPECT_EQ(all, (QList<Page>{Page::general, Page::usage, Page::wallet, Page::credentials, Page::permissions,
                                Page::computer, Page::updates, Page::help, Page::legal}));
    EXPECT_FALSE(SettingsNav::pages(UsageLoad::ready(enterprise)).contains(Page::usage));
    EXPECT_FALSE(SettingsNav::pages(UsageLoad::failed(enterprise)).contains(Page::usage));
    EXPECT_TRUE(SettingsNav::pages(UsageLoad::ready(UsageSummary())).contains(Page::usage));

    settings().open(Page::general);
    SettingsPanel* panel = layer->panel();
    EXPECT_EQ(panel->titleLabel()->text(), "General");
    EXPECT_FALSE(panel->backButton()->isVisible());

    // The account page: its title, Back, and the General row marked.
    settings().setPage(Page::account);
    EXPECT_EQ(panel->titleLabel()->text(), "Account");
    EXPECT_TRUE(panel->backButton()->isVisible());
    EXPECT_TRUE(panel->nav()->entry(Page::general)->isCurrent());
    QTest::mouseClick(panel->backButton(), Qt::LeftButton);
    EXPECT_EQ(settings().page(), Page::general);

    // The Updates row alone carries the dot once an update is found.
    EXPECT_FALSE(panel->nav()->entry(Page::updates)->hasDot());
    updates.foundValidUpdate("2.0");
    drainEvents();
    for (SettingsNavEntry* entry : panel->nav()->entries())
        EXPECT_EQ(entry->hasDot(), entry == panel->nav()->entry(Page::updates));

    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(settings().isOpen());
}

// Tab from the pages' row goes into the page, onto its first control: the
// page's scroll view is no silent stop between them.
TEST_F(SettingsOverlayTest, TabFromThePagesRowReachesThePagesFirstControl)
{
    settings().open(Page::general);
    QApplication::setActiveWindow(&window);
    SettingsPanel* panel = layer->panel();
    ASSERT_EQ(QApplication::focusWidget(), panel->nav()->entry(Page::general));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_TRUE(next);
    EXPECT_TRUE(panel->scrollArea()->isAncestorOf(next)) << next->metaObject()->className();
    EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(next)) << next->metaObject()->className();
    EXPECT_FALSE(next->accessibleName().isEmpty()) << next->metaObject()->className();
}

// A page chosen by its row and Return is heard by its title; Tab then goes
// through the page, each action row a stop named as it reads, before "Log
// out" and the close button, and round to the row again.
TEST_F(SettingsOverlayTest, TabGoesThroughThePageBeforeLogOutAndClose)
{
    ReaderListening reader;
    settings().open(Page::general);
    QApplication::setActiveWindow(&window);
    SettingsPanel* panel = layer->panel();
    const struct {
        Page page;
        QStringList actions;
    } cases[] = {{Page::usage, {"Upgrade to Max", "Add Credits"}}, {Page::computer, {"Recover Pelmar's Computer"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(SettingsState::title(c.page).toStdString());
        SettingsNavEntry* row = panel->nav()->entry(c.page);
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            h.advance(500ms);
        ASSERT_EQ(settings().page(), c.page);
        EXPECT_EQ(Announcer::lastSaid(&window), SettingsState::title(c.page));
        ASSERT_EQ(QApplication::focusWidget(), row) << "the keyboard stays on the row";

        QList<QWidget*> visited;
        for (int i = 0; i < 40 && (visited.isEmpty() || visited.constLast() != row); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        }
        ASSERT_EQ(visited.constLast(), row) << "Tab never came round";
        ASSERT_GE(visited.size(), 3);
        EXPECT_EQ(visited[visited.size() - 3], panel->nav()->logOut());
        EXPECT_EQ(visited[visited.size() - 2], panel->closeButton());
        QStringList actions;
        for (QWidget* stop : visited) {
            EXPECT_TRUE(layer->isAncestorOf(stop)) << "Tab left Settings";
            if (auto* action = qobject_cast<SettingsActionRow*>(stop)) {
                EXPECT_EQ(QAccessible::queryAccessibleInterface(action)->role(), QAccessible::Button);
                actions.append(QAccessible::queryAccessibleInterface(action)->text(QAccessible::Name));
            }
        }
        EXPECT_EQ(actions, c.actions);
        // Shift+Tab from the row goes back round: the close button.
        QTest::keyClick(row, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), panel->closeButton());
    }
}

TEST_F(SettingsOverlayTest, LogOutAsksFirst)
{
    settings().open(Page::general);
    QTest::mouseClick(layer->panel()->nav()->logOut(), Qt::LeftButton);
    auto* box = window.findChild<QMessageBox*>("signOutQuestion");
    ASSERT_TRUE(box);
    box->buttons().at(1)->click();
    drainEvents();
    EXPECT_TRUE(settings().isOpen());
    EXPECT_EQ(h.context->session().phase(), DesktopSession::Phase::signedIn);
}

TEST(PendingAlert, AFailureShowsTheErrorUnderTheMessageAndBringsTheButtonsBack)
{
    const struct {
        QString message;
        QString shown;
    } cases[] = {{"", "Card declined."}, {"Your plan ends now.", "Your plan ends now.\n\nCard declined."}};
    for (const auto& c : cases) {
        auto* alert = new PendingAlert("Cancel trial?", c.message, "Cancel Trial", "Cancelling…", "Keep",
                                       [] { return PendingAlertTestFail(); });
        alert->present();
        alert->confirmButton()->click();
        EXPECT_EQ(alert->confirmButton()->text(), "Cancelling…");
        EXPECT_FALSE(alert->confirmButton()->isEnabled());
        EXPECT_FALSE(alert->cancelButton()->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !alert->isRunning(); }, 5000));
        EXPECT_EQ(alert->informativeText(), c.shown);
        EXPECT_EQ(alert->confirmButton()->text(), "Cancel Trial");
        EXPECT_TRUE(alert->confirmButton()->isEnabled());
        EXPECT_TRUE(alert->cancelButton()->isEnabled());
        EXPECT_TRUE(alert->isVisible());
        alert->close();
        drainEvents();
    }

    QPointer<PendingAlert> alert = new PendingAlert("Cancel trial?", "", "Go", "Going…", "Keep",
                                                    [] { return PendingAlertTestPass(); });
    bool confirmed = false;
    QObject::connect(alert, &PendingAlert::confirmed, [&confirmed] { confirmed = true; });
    alert->present();
    alert->confirmButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirmed; }, 5000));
    drainEvents();
    EXPECT_TRUE(!alert || !alert->isVisible());
}

} // namespace pelmar::test
