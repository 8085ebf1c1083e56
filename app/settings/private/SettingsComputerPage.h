#pragma once

#include "app/state/WindowState.h"
#include "core/computer/RebuildDriver.h"
#include "core/computer/RebuildWords.h"
#include "core/localexec/LocalToolPermission.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

class QLabel;
class QSettings;

namespace pelmar {

class AppStore;
class DesktopLocalPermission;
class DesktopServices;
class GeneralSettingsModel;
class SettingsActionRow;
class SettingsGroup;
class SettingsLine;
class SettingsMenu;
class SettingsPill;
class SettingsSwitch;
class Spinner;
class Theme;
class WindowState;

// The agents' cloud computer: how it is connected, its version or the
// update on offer, and recovery. The update and the recovery are only
// asked for here; the window's computer dialogs put the question.
class AgentsComputerGroup : public QWidget {
    Q_OBJECT

public:
    // What the rows are drawn from.
    struct Facts {
        std::optional<RebuildLock::Kind> lockKind;
        std::optional<RebuildLock::Kind> pendingKind;
        bool updateQueued = false;
        std::optional<RebuildDriver::Escalation> escalation;
        bool isCurrentGroup = false;
        bool rosterFailed = false;
        bool isLive = false;
        std::optional<RebuildWords::Availability> availability;
        bool imageUpdateAvailable = false;
    };

    enum class Status { rebuilding, connected, connecting, unreachable };
    enum class Version { queued, upToDate, newVersion, update };

    // The three rows as the facts decide them.
    struct Rows {
        Status status = Status::connecting;
        QString statusText;
        Version version = Version::upToDate;
        QString versionLabel;
        bool updatePrimary = false;
        bool updateDisabled = false;
        bool recoverDisabled = false;
        bool operator==(const Rows&) const = default;
    };
    static Rows rows(const Facts& facts);

    using Ask = std::function<void(const ComputerAsk&)>;
    AgentsComputerGroup(Theme& theme, AppStore& store, Ask ask, QWidget* parent = nullptr);

    Facts facts() const;
    const Rows& shown() const { return m_rows; }
    SettingsGroup* group() const { return m_group; }
    SettingsLine* statusLine() const { return m_status; }
    QLabel* statusLabel() const { return m_statusText; }
    Spinner* statusSpinner() const { return m_statusSpinner; }
    SettingsLine* versionLine() const { return m_version; }
    // The version row's text, or none while a pill stands there.
    QLabel* versionText() const { return m_versionText; }
    SettingsPill* cancelPill() const { return m_cancel; }
    SettingsPill* updatePill() const { return m_update; }
    SettingsActionRow* recoverRow() const { return m_recover; }

private:
    void refresh();

    Theme& m_theme;
    AppStore& m_store;
    Ask m_ask;
    Rows m_rows;
    SettingsGroup* m_group = nullptr;
    SettingsLine* m_status = nullptr;
    QWidget* m_dot = nullptr;
    Spinner* m_statusSpinner = nullptr;
    QLabel* m_statusText = nullptr;
    SettingsLine* m_version = nullptr;
    QLabel* m_check = nullptr;
    QLabel* m_versionText = nullptr;
    SettingsPill* m_cancel = nullptr;
    SettingsPill* m_update = nullptr;
    SettingsActionRow* m_recover = nullptr;
};

// This computer: how far agents may run commands here, whether hardware
// security keys are relayed to them, and forgetting the commands allowed
// once.
class YourComputerGroup : public QWidget {
    Q_OBJECT

public:
    YourComputerGroup(Theme& theme, AppStore& store, QSettings& settings, GeneralSettingsModel& model,
                      DesktopLocalPermission& local, QWidget* parent = nullptr);

    // The choices the menu offers but refuses: those looser than the
    // ceiling, and "Always allow" while the team's limit is unknown.
    static QList<LocalToolPermission> refused(std::optional<LocalToolPermission> ceiling, bool alwaysBlocked);

    SettingsGroup* group() const { return m_group; }
    SettingsMenu* accessMenu() const { return m_access; }
    SettingsSwitch* keysSwitch() const { return m_keys; }
    bool keysPending() const { return m_keysPending; }
    SettingsPill* forgetPill() const { return m_forget; }
    // The menu's pick: nothing for a refused choice.
    void pick(LocalToolPermission choice);
    // The switch's flip: ignored while the last one is being sent.
    void setSecurityKeys(bool on);
    void forget();

private:
    void follow();
    void followKeys();
    static QCoro::Task<> sendKeys(QPointer<YourComputerGroup> self, AppStore* store, bool on);

    Theme& m_theme;
    AppStore& m_store;
    QSettings& m_settings;
    GeneralSettingsModel& m_model;
    DesktopLocalPermission& m_local;
    SettingsGroup* m_group = nullptr;
    SettingsMenu* m_access = nullptr;
    SettingsSwitch* m_keys = nullptr;
    SettingsPill* m_forget = nullptr;
    bool m_keysPending = false;
    bool m_forgot = false;
};

// The computer page: the agents' computer, then this one.
class SettingsComputerPage : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        // The local permission; the application's when none.
        DesktopLocalPermission* local = nullptr;
    };

    // The window's models the page and its groups read; the desktop's
    // services, when the application made them, hold its local permission.
    struct Parts {
        AppStore& store;
        Theme& theme;
        WindowState& window;
        QSettings& settings;
        DesktopServices* services = nullptr;
    };

    explicit SettingsComputerPage(const Parts& parts, QWidget* parent = nullptr);
    SettingsComputerPage(const Parts& parts, Setup setup, QWidget* parent = nullptr);

    GeneralSettingsModel& model() const { return *m_model; }
    AgentsComputerGroup* agentsGroup() const { return m_agents; }
    YourComputerGroup* yourGroup() const { return m_yours; }

private:
    GeneralSettingsModel* m_model = nullptr;
    AgentsComputerGroup* m_agents = nullptr;
    YourComputerGroup* m_yours = nullptr;
};

} // namespace pelmar
