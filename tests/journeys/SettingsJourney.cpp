#include "Journey.h"

#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/SettingsGeneralPage.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/shell/MainScreen.h"
#include "app/state/SettingsState.h"
#include "app/ui/private/CrossFadeCover.h"
#include "app/ui/Theme.h"
#include "app/signin/AccountMenuPopup.h"
#include "core/account/AccountMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QSettings>

#include <functional>

namespace SettingsJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class SettingsJourney : public Journey {
protected:
    QWidget* layer() const { return screen().layer(MainScreen::Layer::settings); }
    bool settingsShown() const { return context().settingsState().isOpen() && layer() && layer()->isVisible(); }

    void openFromTheAccountMenu()
    {
        auto* disc = screen().findChild<QAbstractButton*>(QStringLiteral("accountDisc"));
        ASSERT_TRUE(disc);
        input.click(*disc);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->objectName() == AccountMenu::menuName && menu->isVisible();
            },
            "the account menu"));
        QAction* item = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == AccountMenu::settings())
                item = action;
        }
        ASSERT_TRUE(item) << "no Settings item in the account menu";
        input.click(*menu, menu->actionGeometry(item).center());
    }
};

// Settings open from the account menu and from Ctrl+, and Escape closes
// them each time.
TEST_F(SettingsJourney, OpenFromTheAccountMenuAndCtrlCommaAndCloseOnEscape)
{
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"the account menu", [this] { openFromTheAccountMenu(); }},
        {"Ctrl+,", [this] { input.chord({"Control_L", "comma"}); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        way.open();
        ASSERT_TRUE(waitFor([this] { return settingsShown(); }, "the settings shown"));
        EXPECT_EQ(context().settingsState().page(), SettingsState::Page::general);
        input.chord({"Escape"});
        EXPECT_TRUE(waitFor([this] { return !context().settingsState().isOpen(); }, "the settings closed"));
    }
}

// "Dark" in the settings' appearance darkens the whole window, its menu
// bar too, once the cross-fade's cover has gone, and is kept.
TEST_F(SettingsJourney, DarkChosenInTheSettingsDarkensTheWholeWindow)
{
    ASSERT_FALSE(context().theme().isDark()) << "a fresh session starts light here";
    input.chord({"Control_L", "comma"});
    ASSERT_TRUE(waitFor([this] { return settingsShown(); }, "the settings shown"));
    AppearanceGroup* appearance = nullptr;
    ASSERT_TRUE(waitFor([&] { return (appearance = layer()->findChild<AppearanceGroup*>()) && appearance->isVisible(); },
                        "the appearance group"));
    SettingsSymbolPicker* picker = appearance->picker();
    int dark = -1;
    for (int i = 0; i < picker->options().size(); ++i) {
        if (picker->options().at(i).value == QStringLiteral("dark"))
            dark = i;
    }
    ASSERT_GE(dark, 0);
    input.click(*picker, picker->cellRect(dark).center());
    ASSERT_TRUE(waitFor([this] { return context().theme().isDark(); }, "the dark look"));
    EXPECT_EQ(context().settings().value(Theme::themeKey).toString(), QStringLiteral("dark"));

    // The snapshot that fades the old look out goes within a moment.
    auto covered = [this] { return window().findChild<CrossFadeCover*>(QString(), Qt::FindDirectChildrenOnly) != nullptr; };
    ASSERT_TRUE(waitFor([&] { return !covered(); }, "the cross-fade's cover gone", 10000));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([this] { return !context().settingsState().isOpen(); }, "the settings closed"));

    // What the screen shows: the sidebar's ground and the menu bar, dark.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window().winId()).toImage();
    const QWidget* sidebar = screen().sidebarColumn();
    const QPoint inSidebar = sidebar->mapTo(&window(), QPoint(sidebar->width() / 2, sidebar->height() - 120));
    EXPECT_LT(shot.pixelColor(inSidebar).lightness(), 80) << "the sidebar";
    const QMenuBar* bar = window().menuBar();
    const QPoint inBar = bar->mapTo(&window(), QPoint(bar->width() - 10, bar->height() / 2));
    EXPECT_LT(shot.pixelColor(inBar).lightness(), 80) << "the menu bar";
}

// The time zone menu, once the zone is set by hand: one column that fits
// the window and scrolls, every zone with its time (the newest zones too),
// a search line that tells that typing finds, and typing a few letters
// finds a zone far down, which Return picks.
TEST_F(SettingsJourney, TheTimeZoneMenuScrollsFindsByTypingAndShowsEveryTime)
{
    input.chord({"Control_L", "comma"});
    ASSERT_TRUE(waitFor([this] { return settingsShown(); }, "the settings shown"));
    TimeZoneGroup* group = nullptr;
    ASSERT_TRUE(waitFor([&] { return (group = layer()->findChild<TimeZoneGroup*>()) && group->isVisible(); },
                        "the time zone group"));
    ASSERT_TRUE(advanceUntil([&] { return group->automatic()->isOn() && !group->automatic()->isDisabled(); },
                             "the settings read", 5s, 50ms));
    input.click(*group->automatic()->toggle());
    ASSERT_TRUE(advanceUntil([&] { return group->zoneButton()->isVisible() && group->zoneButton()->isEnabled(); },
                             "the zone chosen by hand", 5s, 50ms));
    input.click(*group->zoneButton());
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->objectName() == u"timeZoneMenu" && menu->isVisible();
        },
        "the zone menu"));

    const QWidget* window = group->window();
    const QRect inWindow(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(inWindow.contains(menu->geometry())) << "the menu runs out of the window";
    EXPECT_EQ(TimeZoneGroup::zoneSearchLine(menu), "Type to search");
    const QList<QAction*> zones = menu->actions();
    ASSERT_GT(zones.size(), 300);
    QSet<int> columns;
    for (QAction* zone : zones) {
        if (zone->isVisible())
            columns.insert(menu->actionGeometry(zone).left());
    }
    EXPECT_EQ(columns.size(), 1) << "the zones stand in " << columns.size() << " columns";
    for (QAction* zone : zones) {
        const QString name = zone->data().toString();
        EXPECT_NE(TimeZoneGroup::zoneRowText(zone), zone->text()) << "no time for " << name.toStdString();
    }

    input.type(QStringLiteral("coyh"));
    ASSERT_TRUE(waitFor([&] { return menu->activeAction() && menu->activeAction()->data().toString() == u"America/Coyhaique"; },
                        "the typed zone found"));
    EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(menu->activeAction())))
        << "the zone found is scrolled out of sight";
    EXPECT_EQ(TimeZoneGroup::zoneSearchLine(menu), "coyh");
    EXPECT_TRUE(inWindow.contains(menu->geometry())) << "the menu runs out of the window";
    input.chord({"Return"});
    auto* page = layer()->findChild<SettingsGeneralPage*>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(advanceUntil([&] { return page->model().zoneOverride() == u"America/Coyhaique"; }, "the zone picked",
                             5s, 50ms));
}

} // namespace SettingsJourneys
