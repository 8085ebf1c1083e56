#pragma once

#include "app/state/SettingsState.h"
#include "app/state/ViewBasics.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QSettings;
class QVBoxLayout;

namespace pelmar {

class AccountStore;
class AppCatalog;
class AppStore;
class ChatBook;
class ComputerStore;
class DesktopBillingPage;
class DesktopServices;
class DesktopSession;
class DesktopUpdates;
class FeedbackSheets;
class OwnerAuthenticator;
class Pictures;
class PluginsState;
class ServiceLink;
class UsageLoad;
class GlassDiscButton;
class Theme;

// What the settings read and hand their pages: the look, the time and the
// window's state; the store (and the parts of it the layer and its pages
// read alone), the settings file and the settings' own state;
// the session "Log out" ends, the pictures the account's picture comes
// through, the feedback sheets Help opens, the billing portal and the
// connectors' state the wallet reads. The platform services and the owner
// check are asked for as each page opens: the window hands them in after
// the layer is made.
struct SettingsParts {
    ViewBasics basics;
    AppStore& store;
    ServiceLink& service;
    ChatBook& chats;
    ComputerStore& computers;
    AppCatalog& apps;
    AccountStore& accountStore;
    QSettings& file;
    SettingsState& settings;
    DesktopSession& session;
    Pictures& pictures;
    FeedbackSheets& feedback;
    DesktopBillingPage& billing;
    PluginsState& plugins;
    std::function<DesktopServices*()> services;
    std::function<std::shared_ptr<OwnerAuthenticator>()> ownerCheck;
};

// One row of the navigation column: symbol, title and, for Updates, a dot;
// filled when current, lighter under the pointer.
class SettingsNavEntry : public QAbstractButton {
    Q_OBJECT

public:
    SettingsNavEntry(Theme& theme, QString title, QString symbol, QWidget* parent = nullptr);

    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    void setDot(bool dot);
    bool hasDot() const { return m_dot; }
    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_symbol;
    bool m_current = false;
    bool m_dot = false;
};

// The column of pages down the panel's left side, with "Log out" at its
// foot. The pages' rows are one stop of Tab, as a settings window's list
// of pages is on the desktop: the shown page's row (or the one the keys
// last moved to), Up, Down, Home and End moving among them and Space or
// Return showing the page.
class SettingsNav : public QWidget {
    Q_OBJECT

public:
    SettingsNav(Theme& theme, AccountStore& store, SettingsState& settings, DesktopSession& session,
                DesktopUpdates* updates, QWidget* parent = nullptr);

    // The pages listed: every page but account; Usage & Billing only while
    // no summary is known or the known one shows usage.
    static QList<SettingsState::Page> pages(const UsageLoad& usage);
    QList<SettingsNavEntry*> entries() const { return m_entries; }
    SettingsNavEntry* entry(SettingsState::Page page) const;
    SettingsNavEntry* logOut() const { return m_logOut; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void follow();
    // Makes `entry` the rows' one stop of Tab.
    void setStop(SettingsNavEntry* entry);
    bool entryHoldsKeyboard() const;

    Theme& m_theme;
    AccountStore& m_store;
    SettingsState& m_settings;
    QPointer<DesktopUpdates> m_updates;
    QVBoxLayout* m_column = nullptr;
    QList<SettingsNavEntry*> m_entries;
    QList<SettingsState::Page> m_listed;
    SettingsNavEntry* m_logOut = nullptr;
};

// The panel: the navigation column beside a header (Back on the account
// page, the page's title, Close) over the page in a scroll area, made anew
// for every page switch.
class SettingsPanel : public QWidget {
    Q_OBJECT

public:
    SettingsPanel(const SettingsParts& parts, DesktopUpdates* updates, QWidget* parent = nullptr);

    SettingsNav* nav() const { return m_nav; }
    QLabel* titleLabel() const { return m_title; }
    GlassDiscButton* backButton() const { return m_back; }
    GlassDiscButton* closeButton() const { return m_close; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The page on screen.
    QWidget* pageView() const { return m_pageView; }

    // The view of a page; an empty one for pages still to come. The updates
    // page shows `updates` (the application's checker when none).
    static QWidget* makePage(SettingsState::Page page, const SettingsParts& parts, DesktopUpdates* updates = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showPage();
    void restyle();

    SettingsParts m_parts;
    QPointer<DesktopUpdates> m_updates;
    SettingsNav* m_nav = nullptr;
    QWidget* m_header = nullptr;
    GlassDiscButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    GlassDiscButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_pageView;
};

// The settings overlay over the whole window while `SettingsState.isOpen`:
// a dimmed backdrop whose click closes the overlay, and the panel in its
// middle, made anew at every opening.
class SettingsLayer : public QWidget {
    Q_OBJECT

public:
    explicit SettingsLayer(const SettingsParts& parts, QWidget* parent = nullptr, DesktopUpdates* updates = nullptr);

    // The panel's size in points for a window's size in points.
    static QSizeF panelSize(const QSizeF& window);
    SettingsPanel* panel() const { return m_panel; }
    // Shown only while the overlay is open, whoever asks.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void followUsage();
    void place();

    SettingsParts m_parts;
    QPointer<DesktopUpdates> m_updates;
    QPointer<SettingsPanel> m_panel;
    qint64 m_builtFor = -1;
    std::optional<bool> m_showsUsage;
};

} // namespace pelmar
