#pragma once

#include "app/settings/private/SettingsPageParts.h"
#include "core/base/CancelToken.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QLabel;

namespace pelmar {

class DesktopUpdates;
class SettingsGroup;
class SettingsLine;
class SettingsLinkRow;
class SettingsPill;
class SettingsState;
class SettingsSwitch;
class Sleeper;
class Spinner;

// The application's own version and updates, then a way to the agents'
// computer. Everything about updates comes from the update checker; a
// build that does not update itself says so and offers nothing.
class SettingsUpdatesPage : public QWidget {
    Q_OBJECT

public:
    // Over the given checker; the application's when none.
    SettingsUpdatesPage(const SettingsPageParts& parts, SettingsState& settings, DesktopUpdates* updates = nullptr,
                        QWidget* parent = nullptr);
    ~SettingsUpdatesPage() override;

    // The version row's detail: "Pelmar is up to date." and "Last checked
    // ….", in that order and joined by a space; none with neither.
    static std::optional<QString> statusText(bool upToDate, const std::optional<QDateTime>& lastChecked,
                                             const QDateTime& now, const QString& locale);
    // How long ago (or ahead) `when` is from `now` in the locale's words, in
    // the largest whole unit: "2 minutes ago", "3 days ago".
    static QString relativePhrase(const QDateTime& when, const QDateTime& now, const QString& locale);

    DesktopUpdates* updates() const;
    SettingsGroup* appGroup() const { return m_appGroup; }
    SettingsLine* versionLine() const { return m_version; }
    SettingsPill* checkNow() const { return m_checkNow; }
    QWidget* checkingView() const { return m_checking; }
    SettingsLine* updateLine() const { return m_updateLine; }
    SettingsPill* updateNow() const { return m_updateNow; }
    SettingsSwitch* checksSwitch() const { return m_checks; }
    SettingsSwitch* downloadsSwitch() const { return m_downloads; }
    SettingsLinkRow* computerRow() const { return m_computer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    void followStatus();
    void followComputer();
    static QCoro::Task<> tick(QPointer<SettingsUpdatesPage> self, Sleeper& sleeper, CancelToken token);

    SettingsPageParts m_parts;
    SettingsState& m_settings;
    QPointer<DesktopUpdates> m_updates;
    CancelToken m_ticking;
    SettingsGroup* m_appGroup = nullptr;
    SettingsLine* m_version = nullptr;
    SettingsPill* m_checkNow = nullptr;
    QWidget* m_checking = nullptr;
    Spinner* m_spinner = nullptr;
    QLabel* m_checkingText = nullptr;
    SettingsLine* m_updateLine = nullptr;
    SettingsPill* m_updateNow = nullptr;
    SettingsSwitch* m_checks = nullptr;
    SettingsSwitch* m_downloads = nullptr;
    SettingsLinkRow* m_computer = nullptr;
};

} // namespace pelmar
