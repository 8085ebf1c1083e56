#include "Scenes.h"

#include "app/credentials/CredentialRows.h"
#include "app/credentials/SettingsCredentialsPage.h"
#include "app/settings/private/SettingsAccountPage.h"
#include "app/settings/private/SettingsGeneralPage.h"
#include "app/settings/SettingsLayer.h"
#include "app/settings/private/SettingsPermissionsPage.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/state/SettingsState.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/store/AccountStore.h"
#include "core/store/ServiceLink.h"
#include "desktop/DesktopUpdates.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <functional>

namespace pelmar::screens {

namespace {

// `seed`, when given, runs once the session is up, before the page opens.
void settingsScenesOpen(Stage& stage, SettingsState::Page page, const std::function<void(Stage&)>& seed = {})
{
    // The version the application itself carries; the gallery has none.
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    if (seed) {
        seed(stage);
        stage.advance(std::chrono::milliseconds(300));
    }
    stage.context().settingsState().open(page);
    stage.advance(std::chrono::milliseconds(500));
}

// The update framework of a released build, as the gallery plays it: it
// checks on its own and downloads too.
class SettingsScenesUpdater final : public Updater {
public:
    explicit SettingsScenesUpdater(const Clock& clock) : m_clock(clock) {}
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override {}
    void checkForUpdateInformation() override {}
    bool automaticallyChecksForUpdates() const override { return m_checks; }
    void setAutomaticallyChecksForUpdates(bool on) override { m_checks = on; }
    bool automaticallyDownloadsUpdates() const override { return m_downloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override { m_downloads = on; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return m_clock.now().addSecs(-3 * 3600); }

private:
    const Clock& m_clock;
    bool m_checks = true;
    bool m_downloads = true;
};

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

// The demo account starts without auto-review rules: the permissions
// scenes give it a few of each kind before the page reads them.
void settingsScenesOpenWithRules(Stage& stage)
{
    settingsScenesOpen(stage, SettingsState::Page::permissions, [](Stage& s) {
        const AutoReviewInstructions rules = AutoReviewInstructions::decode(DemoData::seededAutoReview());
        runDetached([](AccountStore& account, AutoReviewInstructions rules) -> QCoro::Task<> {
            co_await account.setAutoReviewInstructions(rules.isEnabled, rules.allow, rules.ask);
        }(s.context().accountStore(), rules));
    });
    stage.advance(std::chrono::milliseconds(1500));
}

// The zone menu open over the general page, drawn into the window's
// picture where it stands; `size`, when valid, is the window's.
Scene settingsScenesZoneMenu(const char* name, QSize size)
{
    return {name,
            [size](Stage& s) {
                if (size.isValid())
                    s.window().resize(size);
                settingsScenesOpen(s, SettingsState::Page::general);
                auto* group = s.window().findChild<TimeZoneGroup*>();
                if (!group)
                    return;
                group->pickZone(QStringLiteral("America/Ciudad_Juarez"));
                s.advance(std::chrono::milliseconds(800));
            },
            [](Stage& s) -> QWidget* {
                auto* group = s.window().findChild<TimeZoneGroup*>();
                QMenu* menu = group ? group->openZoneMenu() : nullptr;
                s.settle();
                QPixmap picture = s.window().grab();
                if (menu) {
                    QPainter painter(&picture);
                    painter.drawPixmap(s.window().mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
                    painter.end();
                    menu->close();
                }
                auto* shot = new QLabel(&s.window());
                shot->setPixmap(picture);
                shot->resize(picture.size());
                shot->hide();
                return shot;
            }};
}

} // namespace

QList<Scene> settingsScenes()
{
    return {
        {"settings-general", [](Stage& s) { settingsScenesOpen(s, SettingsState::Page::general); }, {}},
        // A small window: texts end in an ellipsis or wrap, never cut.
        {"settings-general-520", [](Stage& s) {
             s.window().resize(520, 760);
             settingsScenesOpen(s, SettingsState::Page::general);
         }, {}},
        // A small window while the connection is lost and the computer
        // recovers: the long status stands under its line's name.
        {"settings-computer-recovering-520", [](Stage& s) {
             s.window().resize(520, 760);
             settingsScenesOpen(s, SettingsState::Page::computer, [](Stage& s) {
                 s.context().link().apply(BackendEvent::Connection{true});
                 s.advance(std::chrono::milliseconds(100));
                 s.context().link().apply(BackendEvent::Connection{false});
                 s.advance(std::chrono::seconds(3));
             });
         }, {}},
        {"settings-credentials-520", [](Stage& s) {
             s.window().resize(520, 760);
             settingsScenesOpen(s, SettingsState::Page::credentials);
             s.advance(std::chrono::milliseconds(1500));
         }, {}},
        // "Add Login": "New Login" as a sheet inside the window, at full
        // size and in a small window.
        {"settings-credentials-new-login", [](Stage& s) {
             settingsScenesOpen(s, SettingsState::Page::credentials);
             s.advance(std::chrono::milliseconds(1500));
             if (auto* page = s.window().findChild<SettingsCredentialsPage*>())
                 page->addLoginRow()->click();
             s.advance(std::chrono::milliseconds(500));
         }, {}},
        {"settings-credentials-new-login-520", [](Stage& s) {
             s.window().resize(520, 760);
             settingsScenesOpen(s, SettingsState::Page::credentials);
             s.advance(std::chrono::milliseconds(1500));
             if (auto* page = s.window().findChild<SettingsCredentialsPage*>())
                 page->addLoginRow()->click();
             s.advance(std::chrono::milliseconds(500));
         }, {}},
        // The time zone menu, the zone set by hand: one scrolling column
        // within the window, its search line over it, every zone with its
        // time, the chosen one marked, at full size and in a small window.
        settingsScenesZoneMenu("settings-time-zone-menu", QSize()),
        settingsScenesZoneMenu("settings-time-zone-menu-520", QSize(520, 600)),
        {"settings-account-password", [](Stage& s) {
             settingsScenesOpen(s, SettingsState::Page::general);
             s.context().settingsState().setPage(SettingsState::Page::account);
             s.settle();
             if (auto* page = s.window().findChild<SettingsAccountPage*>())
                 page->setChangingPassword(true);
             s.advance(std::chrono::milliseconds(500));
         }, {}},
        {"settings-permissions", settingsScenesOpenWithRules, {}},
        settingsScenesPage("settings-usage", SettingsState::Page::usage),
        settingsScenesPage("settings-wallet", SettingsState::Page::wallet),
        settingsScenesPage("settings-computer", SettingsState::Page::computer),
        settingsScenesPage("settings-updates", SettingsState::Page::updates),
        settingsScenesPage("settings-help", SettingsState::Page::help),
        settingsScenesPage("settings-legal", SettingsState::Page::legal),
        // A released build that found a newer version: its own overlay over
        // the window, with an updater that checks by itself.
        {"settings-updates-found", [](Stage& s) {
             if (QCoreApplication::applicationVersion().isEmpty())
                 QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
             runDetached(s.context().session().start());
             s.advance(std::chrono::milliseconds(500));
             auto* updates = new DesktopUpdates(
                 QStringLiteral("gallery-key"),
                 [&s](const QString&, DesktopUpdates&) { return std::make_unique<SettingsScenesUpdater>(s.time()); },
                 s.time(), &s.window());
             // In the window's own layer's place, which stands aside.
             auto* own = s.window().findChild<SettingsLayer*>();
             if (!own)
                 return;
             auto* layer = new SettingsLayer(settingsParts(s.context()), own->parentWidget(), updates);
             layer->setGeometry(own->geometry());
             layer->raise();
             s.context().settingsState().open(SettingsState::Page::updates);
             s.advance(std::chrono::milliseconds(300));
             own->hide();
             updates->foundValidUpdate(QStringLiteral("0.2.0"));
             s.advance(std::chrono::milliseconds(300));
         }, {}},
        // A rule being edited and moved to the other list, another under
        // the pointer.
        {"settings-permissions-edit", [](Stage& s) {
             settingsScenesOpenWithRules(s);
             auto* page = s.window().findChild<SettingsPermissionsPage*>();
             if (!page || page->allowList()->lines().size() < 3)
                 return;
             RuleLine* edited = page->allowList()->lines().at(1);
             GeneralSettingsModel& model = page->model();
             model.beginEditing(edited->rule());
             std::optional<GeneralSettingsModel::Editing> editing = model.editing();
             if (editing) {
                 editing->text = QStringLiteral("Search the web and read the pages it finds");
                 editing->behavior = AutoReviewInstructions::Behavior::Ask;
                 model.setEditing(editing);
             }
             RuleLine* hovered = page->allowList()->lines().at(0);
             QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
             QCoreApplication::sendEvent(hovered, &enter);
             s.advance(std::chrono::milliseconds(300));
         }, {}},
    };
}

} // namespace pelmar::screens
