#include "Scenes.h"

#include "app/settings/SettingsAccountPage.h"
#include "app/settings/SettingsState.h"
#include "app/shell/AppContext.h"
#include "app/shell/MainWindow.h"
#include "app/signin/DesktopSession.h"
#include "core/base/Detach.h"

namespace pelmar::screens {

namespace {

void settingsScenesOpen(Stage& stage, SettingsState::Page page)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    stage.context().settingsState().open(page);
    stage.advance(std::chrono::milliseconds(500));
}

// A page that reads from the service when shown, given the time to.
Scene settingsScenesPage(const char* name, SettingsState::Page page)
{
    return {name,
            [page](Stage& s) {
                settingsScenesOpen(s, page);
                s.advance(std::chrono::milliseconds(1500));
            },
            {}};
}

} // namespace

QList<Scene> settingsScenes()
{
    return {
        {"settings-general", [](Stage& s) { settingsScenesOpen(s, SettingsState::Page::general); }, {}},
        {"settings-account-password", [](Stage& s) {
             settingsScenesOpen(s, SettingsState::Page::general);
             s.context().settingsState().setPage(SettingsState::Page::account);
             s.settle();
             if (auto* page = s.window().findChild<SettingsAccountPage*>())
                 page->setChangingPassword(true);
             s.advance(std::chrono::milliseconds(500));
         }, {}},
        settingsScenesPage("settings-permissions", SettingsState::Page::permissions),
        settingsScenesPage("settings-usage", SettingsState::Page::usage),
        settingsScenesPage("settings-wallet", SettingsState::Page::wallet),
        settingsScenesPage("settings-computer", SettingsState::Page::computer),
        settingsScenesPage("settings-updates", SettingsState::Page::updates),
    };
}

} // namespace pelmar::screens
