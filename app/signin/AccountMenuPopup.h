#pragma once

#include "core/account/AccountMenu.h"

#include <QWidget>

#include <optional>

class QMenu;
class QMessageBox;

namespace pelmar {

class AccountState;
class AppStore;
class Clock;
class DesktopSession;
class FeedbackSheets;
class SettingsState;
class Theme;

// One figure of the usage submenu: a title with an optional line under it,
// and the value at the right.
class UsageFigureRow : public QWidget {
    Q_OBJECT

public:
    UsageFigureRow(Theme& theme, QString title, std::optional<QString> subtitle, QString value,
                   QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const std::optional<QString>& subtitle() const { return m_subtitle; }
    const QString& value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_title;
    std::optional<QString> m_subtitle;
    QString m_value;
};

// The account menu of the sidebar's account disc, built afresh on every
// opening, and the sign-out question it shares with the settings.
namespace AccountMenu {

// What the menu reads and opens: the theme, the store (the week's usage),
// the clock it refreshes the usage by, the settings it opens, the account
// state (About), the feedback sheets and the session it signs out of.
struct Models {
    Theme& theme;
    AppStore& store;
    Clock& clock;
    SettingsState& settings;
    AccountState& account;
    FeedbackSheets& feedback;
    DesktopSession& session;
};

// The menu's object name, and the usage entry's.
inline const QString menuName = QStringLiteral("accountMenu");

// Pops the menu up just above `anchor` (its left edge on the anchor's, its
// bottom 4 points above the anchor's top), showing the week's usage when
// known and refreshing it while open; the menu deletes itself once closed.
// None when the anchor has no window.
QMenu* openMenu(QWidget* anchor, const Models& models);
// The same at a rectangle of `window` (window coordinates); a zero rectangle
// puts the menu's bottom 4 points above the window's bottom-left corner.
QMenu* openMenu(QRect above, QWidget* window, const Models& models);

// The usage submenu of a reading.
QMenu* usageMenu(const Reading& reading, SettingsState& settings, Theme& theme, QWidget* parent);

// "Sign out?" over `window` (window-modal; application-modal without one);
// signs out on "Sign out", closing the settings first. The box is returned
// while it is up.
QMessageBox* confirmSignOut(DesktopSession& session, SettingsState& settings, QWidget* window);

} // namespace AccountMenu

} // namespace pelmar
