#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QSettings;

namespace pelmar {

class AppStore;
class Clock;
class DesktopLocalPermission;
class DesktopServices;
class GeneralSettingsModel;
class ServiceLink;
class SettingsActionRow;
class SettingsGroup;
class SettingsLine;
class SettingsMenu;
class SettingsMenuButton;
class SettingsState;
class SettingsSwitch;
class SettingsSymbolPicker;
class Theme;

// The row that leads to the account page.
class AccountRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit AccountRow(Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// The display language: the menu, and once another language than the
// running one is chosen, the note and "Relaunch".
class LanguageGroup : public QWidget {
    Q_OBJECT

public:
    // Starts a new instance of the application; whether it started.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

    LanguageGroup(Theme& theme, QSettings& settings, Starter starter, std::function<void()> quit,
                  QWidget* parent = nullptr);

    // The language this process runs in, fixed at the first look.
    static QString launchChoice(const QSettings& settings);
    const QString& chosen() const { return m_chosen; }
    SettingsMenu* menu() const { return m_menu; }
    SettingsActionRow* relaunchRow() const { return m_relaunch; }
    SettingsGroup* group() const { return m_group; }
    // The arguments of the new instance: this one's, told to wait for this
    // process to end.
    static QStringList relaunchArguments(const QStringList& arguments, qint64 pid);
    void relaunch();

private:
    void choose(const QString& code);
    void follow();

    QSettings& m_settings;
    Starter m_starter;
    std::function<void()> m_quit;
    QString m_chosen;
    SettingsGroup* m_group = nullptr;
    SettingsMenu* m_menu = nullptr;
    SettingsActionRow* m_relaunch = nullptr;
};

// Light, dark or the system's scheme.
class AppearanceGroup : public QWidget {
    Q_OBJECT

public:
    explicit AppearanceGroup(Theme& theme, QWidget* parent = nullptr);

    SettingsSymbolPicker* picker() const { return m_picker; }
    // The picker's value for a stored theme: "light", "dark", else "system".
    static QString shownTheme(const QString& stored);

private:
    Theme& m_theme;
    SettingsSymbolPicker* m_picker = nullptr;
};

// The time zone the agents keep: automatic, or one picked from the
// system's zones.
class TimeZoneGroup : public QWidget {
    Q_OBJECT

public:
    TimeZoneGroup(Theme& theme, AppStore& store, Clock& clock, GeneralSettingsModel& model, QWidget* parent = nullptr);

    SettingsGroup* group() const { return m_group; }
    SettingsSwitch* automatic() const { return m_automatic; }
    SettingsLine* zoneLine() const { return m_line; }
    // The zone shown as text while automatic.
    QLabel* zoneText() const { return m_zoneText; }
    SettingsMenuButton* zoneButton() const { return m_zoneButton; }
    // The zone menu as it opens now (the caller owns it), and its popping.
    QMenu* buildZoneMenu(QWidget* parent) const;
    // What a row of that menu reads: the zone's name, three spaces and its
    // time now (drawn faint), or the name alone for a zone without a time.
    static QString zoneRowText(const QAction* item);
    // What the search line over the zone menu's rows reads: a hint, or
    // the letters typed to find a zone.
    static QString zoneSearchLine(const QMenu* menu);
    QMenu* openZoneMenu();
    void pickZone(const QString& zone);

private:
    void follow();

    Theme& m_theme;
    AppStore& m_store;
    Clock& m_clock;
    GeneralSettingsModel& m_model;
    SettingsGroup* m_group = nullptr;
    SettingsSwitch* m_automatic = nullptr;
    SettingsLine* m_line = nullptr;
    QLabel* m_zoneText = nullptr;
    SettingsMenuButton* m_zoneButton = nullptr;
};

// The general page: the account row, language, appearance and time zone.
class SettingsGeneralPage : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        // The local permission; the application's when none.
        DesktopLocalPermission* local = nullptr;
        // The zone the system reports, unless given.
        std::optional<QString> detectedZone;
        // How a relaunch starts the new instance and ends this one.
        LanguageGroup::Starter starter;
        std::function<void()> quit;
    };

    // The window's models the page and its groups read; the desktop's
    // services, when the application made them, hold its local permission.
    struct Parts {
        AppStore& store;
        ServiceLink& service;
        Theme& theme;
        Clock& clock;
        QSettings& settings;
        SettingsState& settingsState;
        DesktopServices* services = nullptr;
    };

    explicit SettingsGeneralPage(const Parts& parts, QWidget* parent = nullptr);
    SettingsGeneralPage(const Parts& parts, Setup setup, QWidget* parent = nullptr);

    GeneralSettingsModel& model() const { return *m_model; }
    AccountRow* accountRow() const { return m_accountRow; }
    LanguageGroup* languageGroup() const { return m_language; }
    AppearanceGroup* appearanceGroup() const { return m_appearance; }
    TimeZoneGroup* timeZoneGroup() const { return m_timeZone; }

private:
    AppStore& m_store;
    ServiceLink& m_service;
    SettingsState& m_settingsState;
    GeneralSettingsModel* m_model = nullptr;
    AccountRow* m_accountRow = nullptr;
    LanguageGroup* m_language = nullptr;
    AppearanceGroup* m_appearance = nullptr;
    TimeZoneGroup* m_timeZone = nullptr;
};

// The application's local permission as the pages use it.
DesktopLocalPermission& settingsLocalPermission(DesktopServices* services);

} // namespace pelmar
