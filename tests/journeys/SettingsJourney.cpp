#include "Journey.h"

#include "app/kit/SettingsBlocks.h"
#include "app/settings/SettingsGeneralPage.h"
#include "app/shell/MainScreen.h"
#include "app/state/SettingsState.h"
#include "app/ui/CrossFadeCover.h"
#include "app/ui/Theme.h"
#include "app/signin/AccountMenuPopup.h"
#include "core/account/AccountMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>

#include <functional>

namespace SettingsJourneys {

using namespace pelmar;
using namespace pelmar::journey;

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

} // namespace SettingsJourneys
