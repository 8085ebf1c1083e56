/*
 * Drives the General settings page against a fake backend and checks what its groups show, store
 * and send. The fixture connects the backend, sets an account and gives the host settings read a
 * standing reply. After that, page() builds the page with a fixed detected zone and with recorders
 * in place of starting and quitting the program. Tests click widgets or call a group's methods,
 * advance the harness clock so that pending work runs, and then compare the widgets, the settings
 * store and the backend's recorded calls. Anything the page should find at its first read has to
 * be set before page(), which lets that read settle before it returns.
 */
#include "app/settings/private/SettingsGeneralPage.h"

#include "../AppHarness.h"
#include "app/kit/SettingsBlocks.h"
#include "app/shell/AppStyle.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/SidebarState.h"
#include "app/ui/Theme.h"
#include "core/common/AppLanguage.h"
#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolSettings.h"
#include "core/store/ServiceLink.h"
#include "desktop/DesktopLocalPermission.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelmar::test {

// Gives failure messages a readable rectangle: QRect(100, 40, 600, 420) becomes "100,40 600x420".
std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class SettingsGeneralPageTest : public ::testing::Test {
protected:
    // Declared first because the members below take paths and the clock from it: it is built
    // before them and destroyed after them.
    AppHarness h{false};
    std::shared_ptr<LocalToolApprovals> approvals = std::make_shared<LocalToolApprovals>(h.dir.filePath(".pelmar"));
    // Takes approvals by value of the member above, so it has to stay below it; members are
    // initialised in order of declaration.
    DesktopLocalPermission local{LocalToolSettings(h.dir.filePath("local.conf")), approvals};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    // The arguments of each start asked for, failed ones included, since the starter records
    // before it returns its result.
    QList<QStringList> started;
    // What the starter reports. It is read at the moment of the call, so a test can flip it after
    // the page is built.
    bool startWorks = true;
    int quits = 0;

    void SetUp() override
    {
        run(h.service().connect(backend));
        h.service().setAccount(Account{"Ann", "ann@example.com", std::nullopt, QStringLiteral("u1")});
        // A standing reply, in place before any page is built. A test that needs another one
        // replaces it before it calls page().
        backend->setFallback("rpc:getHostSettings", {JSON::object({{"userTimeZoneOverride", ""}})});
        h.advance(0ms);
    }
    // Drops the fixture's own reference while the harness still exists; the object lives on as
    // long as something else shares it.
    void TearDown() override { backend.reset(); }

    // The page keeps callbacks that capture the fixture and is handed a plain pointer to local, so
    // it must not outlive the test body. The returned pointer is its only owner until a test gives
    // the page a parent.
    std::unique_ptr<SettingsGeneralPage> page()
    {
        SettingsGeneralPage::Setup setup;
        setup.local = &local;
        // Fixed, so results do not depend on the machine's zone. The name has an underscore on
        // purpose: the page shows it as a space, while menu data and writes keep the identifier
        // unchanged.
        setup.detectedZone = QStringLiteral("America/Argentina/Buenos_Aires");
        setup.starter = [this](const QString&, const QStringList& arguments) {
            started.append(arguments);
            return startWorks;
        };
        // Counted instead of carried out, as a real quit would end the test process.
        setup.quit = [this] { ++quits; };
        auto made = std::make_unique<SettingsGeneralPage>(
            SettingsGeneralPage::Parts{h.context->store(), h.service(), h.context->theme(), h.context->clock(),
                                       h.context->settings(), h.context->settingsState(), h.context->services()},
            setup);
        made->resize(700, 900);
        made->show();
        // Several steps, so that work begun in one of them can finish in a later one before the
        // test looks at the page.
        for (int i = 0; i < 3; ++i)
            h.advance(1s);
        return made;
    }
};

TEST_F(SettingsGeneralPageTest, TheTimeZoneGroupFollowsTheModel)
{
    auto general = page();
    TimeZoneGroup* zone = general->timeZoneGroup();
    EXPECT_TRUE(zone->automatic()->isOn());
    EXPECT_FALSE(zone->automatic()->isDisabled());
    EXPECT_TRUE(zone->zoneText()->isVisible());
    EXPECT_EQ(zone->zoneText()->text(), "America/Argentina/Buenos Aires");
    EXPECT_FALSE(zone->zoneButton()->isVisible());

    // Off: the detected zone becomes the override, and the menu marks it.
    const auto write = backend->hold("rpc:setHostSettings");
    // The reply is held back, which lets the next line see the switch shut while the write is
    // under way. The hold has to be in place before the click.
    QTest::mouseClick(zone->automatic()->toggle(), Qt::LeftButton);
    EXPECT_TRUE(zone->automatic()->isDisabled());
    write->answer(JSON(JSON::Object()));
    h.advance(0ms);
    // Both fields carry the detected zone, underscore included, and not the text shown on the
    // button.
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"),
              JSON::object({{"userTimeZone", "America/Argentina/Buenos_Aires"},
                            {"userTimeZoneOverride", "America/Argentina/Buenos_Aires"}}));
    EXPECT_FALSE(zone->automatic()->isOn());
    EXPECT_TRUE(zone->zoneButton()->isVisible());
    EXPECT_EQ(zone->zoneButton()->text(), "America/Argentina/Buenos Aires");

    // Every zone the menu offers reads its name, three spaces and its time
    // on the fixed English clock, whatever the machine's locale.
    const QRegularExpression englishTime(QStringLiteral("^[^\t]+   \\d{1,2}:\\d\\d [AP]M$"));
    // A copy of the default locale, which is shared by the whole process and put back after the
    // loop. The loop uses EXPECT alone: a failing ASSERT would return from the test and skip that
    // step.
    const QLocale before;
    for (const QLocale& machine : {QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale::c(),
                                   QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(machine.name().toStdString());
        QLocale::setDefault(machine);
        // Built after the default locale has changed, so text formatted during the build would
        // show its influence. It has no parent, so the pointer here deletes it.
        std::unique_ptr<QMenu> shown(zone->buildZoneMenu(nullptr));
        qsizetype untimed = 0;
        for (QAction* action : shown->actions()) {
            // A row text equal to the action's own text means no time was added, and such rows are
            // counted. Otherwise "Asia/Tokyo   9:05 PM" would match the pattern, and "Asia/Tokyo
            // 21:05" would not.
            const QString text = TimeZoneGroup::zoneRowText(action);
            if (text != action->text())
                EXPECT_TRUE(englishTime.match(text).hasMatch()) << text.toStdString();
            else
                ++untimed;
        }
        // Guards the loop above, which would pass without checking anything if the menu were
        // empty.
        EXPECT_GT(shown->actions().size(), 100);
        EXPECT_EQ(untimed, 0);
    }
    QLocale::setDefault(before);

    std::unique_ptr<QMenu> menu(zone->buildZoneMenu(nullptr));
    QAction* marked = nullptr;
    for (QAction* action : menu->actions()) {
        // Going back to the detected zone is the switch's job, so no row may offer it.
        EXPECT_NE(action->data().toString(), "auto");
        if (action->isChecked())
            marked = action;
    }
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->data().toString(), "America/Argentina/Buenos_Aires");
    // The marked zone again writes nothing; another one does.
    const int writes = backend->count("rpc:setHostSettings");
    // Compared with the count taken just before, because turning the switch off has already
    // written once.
    marked->trigger();
    h.advance(0ms);
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes);
    zone->pickZone(QStringLiteral("Asia/Tokyo"));
    h.advance(0ms);
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes + 1);
    EXPECT_EQ(general->model().zoneOverride(), QStringLiteral("Asia/Tokyo"));
}

// The zone menu opens inside the window that holds the page, however much
// more room the screen has, scrolls within that height to the marked zone,
// and its search line shows the hint, then what is typed.
TEST_F(SettingsGeneralPageTest, TheZoneMenuOpensWithinTheWindowAndShowsItsSearch)
{
    struct Case {
        QRect window;
    };
    // Both windows are far too short for a list of more than a hundred zones, so the menu has to
    // scroll in each. They differ in place and size, so a fit by luck in one does not carry over
    // to the other.
    const Case cases[] = {{QRect(100, 40, 600, 420)}, {QRect(220, 260, 520, 300)}};
    // The application's own style, whose menus scroll (others lay long
    // menus out in columns).
    const QString before = QApplication::style()->name();
    QApplication::setStyle(new AppStyle);
    // Runs on an early return from a failed ASSERT too, so later tests in this process do not
    // inherit the style.
    const auto restore = qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(before)); });
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.window.width()).arg(c.window.height()).toStdString());
        QWidget window;
        window.setGeometry(c.window);
        auto* scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        scroll->setGeometry(window.rect());
        auto general = page();
        // The scroll area now counts the page as its child while general still owns it. general is
        // declared after window and so is destroyed first, which removes the page from its parent
        // before the parent would delete it.
        scroll->setWidget(general.get());
        window.show();
        // Positions on the screen are compared below, so the window has to be really shown first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TimeZoneGroup* zone = general->timeZoneGroup();
        // The zone button is hidden while the zone is automatic, so the switch goes off first.
        QTest::mouseClick(zone->automatic()->toggle(), Qt::LeftButton);
        h.advance(1s);
        ASSERT_TRUE(zone->zoneButton()->isVisible());
        scroll->ensureWidgetVisible(zone->zoneButton());

        QPointer<QMenu> menu = zone->openZoneMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menu->isVisible());
        // In screen coordinates, because a menu is a window of its own and its geometry is given
        // that way.
        const QRect room(window.mapToGlobal(QPoint(0, 0)), window.size());
        EXPECT_TRUE(room.contains(menu->geometry())) << describe(menu->geometry()) << " in " << describe(room);
        const QList<QAction*> zones = menu->actions();
        // Rows scrolled out of sight are hidden actions, so the visible ones are the rows in view.
        const auto shown = std::count_if(zones.begin(), zones.end(), [](QAction* a) { return a->isVisible(); });
        EXPECT_GT(shown, 3);
        EXPECT_LT(shown, zones.size()) << "the zones do not scroll";

        // The marked zone is scrolled into sight below the search line.
        QAction* marked = menu->activeAction();
        ASSERT_TRUE(marked);
        EXPECT_EQ(marked->data().toString(), "America/Argentina/Buenos_Aires");
        // In the menu's own coordinates, as actionGeometry() gives them, less the strip at the top
        // that holds the search line. A row under that strip would count as out of sight.
        const QRect rows = menu->rect().adjusted(0, h.context->theme().look().px(30), 0, 0);
        EXPECT_TRUE(rows.contains(menu->actionGeometry(marked)))
            << "the marked zone at " << describe(menu->actionGeometry(marked)) << " is out of sight";

        EXPECT_EQ(TimeZoneGroup::zoneSearchLine(menu), "Type to search");
        // The letters match inside the name, after the slash, and whatever their case: "coy" finds
        // "America/Coyhaique".
        QTest::keyClicks(menu, QStringLiteral("coy"));
        EXPECT_EQ(TimeZoneGroup::zoneSearchLine(menu), "coy");
        ASSERT_TRUE(menu->activeAction());
        EXPECT_EQ(menu->activeAction()->data().toString(), "America/Coyhaique");
        EXPECT_TRUE(rows.contains(menu->actionGeometry(menu->activeAction())))
            << describe(menu->actionGeometry(menu->activeAction())) << " in " << describe(rows);
        // A wheel's notch down scrolls three zones on; a touchpad's small
        // steps add up to the same.
        auto firstShown = [&] {
            // The index of the first row in view, or the number of zones if none is visible.
            return std::find_if(zones.begin(), zones.end(), [](QAction* a) { return a->isVisible(); }) - zones.begin();
        };
        // Taken after the search, which may have moved the view, so the wheel is measured from
        // here.
        const auto before = firstShown();
        auto wheel = [&](int delta) {
            const QPointF at(menu->width() / 2.0, menu->height() / 2.0);
            QWheelEvent event(at, menu->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(menu, &event);
        };
        // Qt counts 120 for one notch of a wheel, negative for down.
        wheel(-120);
        EXPECT_EQ(firstShown(), before + 3);
        // Six steps of 20 make one notch of 120. Each is worth half a row, 3 × 20 / 120, so the
        // rest has to be carried from event to event; rounding each one down would leave the view
        // where it was.
        for (int i = 0; i < 6; ++i)
            wheel(-20);
        EXPECT_EQ(firstShown(), before + 6);

        // The keys go on past the zones shown, to the last of them.
        QTest::keyClick(menu, Qt::Key_End);
        EXPECT_EQ(menu->activeAction(), zones.last());
        EXPECT_TRUE(rows.contains(menu->actionGeometry(zones.last())));
        QTest::keyClick(menu, Qt::Key_Up);
        EXPECT_EQ(menu->activeAction(), zones.at(zones.size() - 2));
        EXPECT_TRUE(room.contains(menu->geometry()));
        menu->close();
        // Takes the page back out of the scroll area, which leaves general as its one owner before
        // both go.
        scroll->takeWidget();
    }
}

TEST_F(SettingsGeneralPageTest, AFailedReadSaysSoAndKeepsTheControlsShut)
{
    // Set before page(), because the read happens while the page settles in there.
    backend->setFallback("rpc:getHostSettings",
                         FakeBackend::Reply{JSON(), std::make_exception_ptr(std::runtime_error("down"))});
    auto general = page();
    TimeZoneGroup* zone = general->timeZoneGroup();
    EXPECT_EQ(zone->group()->footerLabel()->text(), "Couldn't load your settings");
    EXPECT_EQ(zone->group()->footerLabel()->palette().color(QPalette::WindowText),
              h.context->theme().look().danger());
    EXPECT_TRUE(zone->automatic()->isDisabled());
}

TEST_F(SettingsGeneralPageTest, AppearanceAndLanguageLiveInTheSettings)
{
    // Not a choice the picker knows. It has to fall back to "system" and not stand without a
    // value.
    h.settings.setValue(Theme::themeKey, "sepia");
    auto general = page();
    AppearanceGroup* appearance = general->appearanceGroup();
    EXPECT_EQ(appearance->picker()->value().toString(), "system");
    // Cells count from zero, so this is the second one, "dark". The click has to reach both the
    // stored value and the running theme.
    QTest::mouseClick(appearance->picker(), Qt::LeftButton, {}, appearance->picker()->cellRect(1).center());
    EXPECT_EQ(h.settings.value(Theme::themeKey).toString(), "dark");
    EXPECT_TRUE(h.context->theme().isDark());

    // Motion is the desktop's own setting: no row here switches it.
    EXPECT_TRUE(appearance->findChildren<SettingsSwitch*>().isEmpty());
    // Looks through every widget, by accessible name and by label text, so a row built from
    // another kind of control would be found too.
    for (const QWidget* widget : general->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        EXPECT_FALSE(widget->accessibleName().contains(u"Motion") || (label && label->text().contains(u"Motion")))
            << widget->metaObject()->className();
    }

    // Another language than the running one asks for a relaunch; the
    // running one again takes the note away.
    LanguageGroup* language = general->languageGroup();
    // The choice this run started with, read before anything changes; the relaunch note depends on
    // how the new choice compares with it.
    const QString running = LanguageGroup::launchChoice(h.settings);
    std::unique_ptr<QMenu> menu(language->menu()->buildMenu(nullptr));
    QAction* otherAction = nullptr;
    // There is no break, so the last unchecked row is taken. Any row but the current choice would
    // do.
    for (QAction* action : menu->actions()) {
        if (action->isChecked())
            continue;
        otherAction = action;
    }
    ASSERT_TRUE(otherAction);
    otherAction->trigger();
    EXPECT_NE(language->chosen(), running);
    EXPECT_TRUE(language->group()->footerShown());
    EXPECT_EQ(language->group()->footerLabel()->text(), "Relaunch Pelmar to use it.");
    EXPECT_TRUE(language->relaunchRow()->isVisible());
    EXPECT_EQ(language->relaunchRow()->title(), "Relaunch");

    std::unique_ptr<QMenu> again(language->menu()->buildMenu(nullptr));
    // The first row is "system". Choosing it removes the stored key and does not write a value.
    again->actions().first()->trigger();
    EXPECT_EQ(language->chosen(), "system");
    EXPECT_FALSE(h.settings.contains(QString::fromUtf16(AppLanguage::storageKey)));
    // The test holds whatever this run started with: the row goes if that was "system" and stays
    // if it was some other language.
    EXPECT_EQ(language->relaunchRow()->isVisible(), running != "system");
}

// The appearance picker follows the choice whoever changes it: the
// palette's theme commands while the page is open.
TEST_F(SettingsGeneralPageTest, TheAppearanceRowsFollowChangesMadeElsewhere)
{
    auto general = page();
    AppearanceGroup* appearance = general->appearanceGroup();
    ASSERT_EQ(appearance->picker()->value().toString(), "system");
    // The picker starts on "system", so with this order each command is a real change, the last
    // one included.
    for (const char* choice : {"dark", "light", "system"}) {
        h.context->search().runCommand(QStringLiteral("theme:") + QLatin1String(choice), h.context->sidebar());
        EXPECT_EQ(appearance->picker()->value().toString(), choice);
    }
}

TEST_F(SettingsGeneralPageTest, RelaunchQuitsOnlyOnceTheNewInstanceStarted)
{
    auto general = page();
    LanguageGroup* language = general->languageGroup();
    // The failing start comes first: it is still recorded, but the running program must stay, or
    // the user would be left with none.
    startWorks = false;
    language->relaunch();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(quits, 0);
    // The new instance is told the id of this process in the last argument.
    EXPECT_EQ(started.first().last(), QStringLiteral("--relaunch-after=%1").arg(QCoreApplication::applicationPid()));
    startWorks = true;
    language->relaunch();
    EXPECT_EQ(quits, 1);

    // The program's own name is dropped, other arguments are kept, and an old "--relaunch-after=5"
    // gives way to the new id 9, so repeated relaunches do not pile the flag up.
    EXPECT_EQ(LanguageGroup::relaunchArguments({"pelmar", "--demo", "--relaunch-after=5"}, 9),
              (QStringList{"--demo", "--relaunch-after=9"}));
}

TEST_F(SettingsGeneralPageTest, TheAccountRowLeadsToTheAccountPage)
{
    auto general = page();
    // The row changes the shared settings state, and that is what is checked; no panel is built
    // here to show the account page.
    QTest::mouseClick(general->accountRow(), Qt::LeftButton);
    EXPECT_EQ(h.context->settingsState().page(), SettingsState::Page::account);
}

} // namespace pelmar::test
