#pragma once

#include "app/signin/AccountMenuPopup.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace pelmar {

class AppStore;
class NewChatState;
class Pictures;
class PluginsState;
class SearchState;
class ServiceLink;
class Theme;
class WindowState;

// What the search and new-agent discs reach: the theme they paint with, the
// search palette (opened over the store and the window), the store's
// connection (the account the account disc shows) and the new-chat state
// that opens the new-agent sheet.
struct SidebarDiscModels {
    Theme& theme;
    AppStore& store;
    const ServiceLink& service;
    WindowState& window;
    SearchState& search;
    NewChatState& newChat;
};

// What the feet reach: their discs', the account menu's, the pictures
// service the account's picture comes through, and the connectors' state
// "Connect apps" opens.
struct SidebarFootModels {
    SidebarDiscModels discs;
    AccountMenu::Models menu;
    Pictures& pictures;
    PluginsState& plugins;
};

// The sidebar's round control: a glass disc with a label painted by its
// owner, a circular hit shape and the hand cursor. `help` names it for
// accessibility and, when `tooltip` is set, as its tooltip.
class Disc : public QAbstractButton {
    Q_OBJECT

public:
    Disc(Theme& theme, double size, const QString& help, bool tooltip, QWidget* parent = nullptr);

    double diameter() const { return m_size; }
    QSize sizeHint() const override;
    // Paints the label inside the disc's circle.
    std::function<void(QPainter&, const QRectF&)> label;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

    Theme& m_theme;
    double m_size;
};

// The account disc: the account's initials (of its name, else its e-mail)
// under its picture; grows a little while hovered; opens the account menu
// above itself.
class AccountDisc final : public Disc {
    Q_OBJECT

public:
    AccountDisc(Pictures& pictures, const ServiceLink& service, const AccountMenu::Models& menu,
                QWidget* parent = nullptr);
    // The initials shown (empty when no one is signed in).
    QString initialsText() const;
    bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void follow();
    void grow(bool hovering);

    Pictures& m_pictures;
    const ServiceLink& m_service;
    AccountMenu::Models m_menu;
    QUrl m_url;
    double m_scale = 1;
    QVariantAnimation* m_grow = nullptr;
};

// "Connect apps" with three small brand tiles leaning −7°, 0° and 7°,
// overlapping by 4 points; opens the connectors window.
class ConnectApps final : public QAbstractButton {
    Q_OBJECT

public:
    ConnectApps(Theme& theme, PluginsState& plugins, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    PluginsState& m_plugins;
    bool m_hovering = false;
};

// The full form's head: search and new-agent discs at the trailing end of
// a strip that moves the window.
class SidebarHead final : public QWidget {
    Q_OBJECT

public:
    explicit SidebarHead(SidebarDiscModels models, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    QWidget* m_drag;
    Disc* m_search;
    Disc* m_newAgent;
};

// The feet: the account disc, "Connect apps" and the computer update pill
// in the full form; search, new agent and account stacked in the rail.
class SidebarFoot final : public QWidget {
    Q_OBJECT

public:
    SidebarFoot(const SidebarFootModels& models, bool rail, QWidget* parent = nullptr);
    // The height the foot takes, in pixels.
    int footHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    bool m_rail;
    Disc* m_search = nullptr;
    Disc* m_newAgent = nullptr;
    AccountDisc* m_account;
    ConnectApps* m_connect = nullptr;
    QWidget* m_pill = nullptr;
};

// The two discs every form has.
Disc* makeSearchDisc(const SidebarDiscModels& models, QWidget* parent);
Disc* makeNewAgentDisc(const SidebarDiscModels& models, QWidget* parent);
// Opens the account menu above `anchor`.
void openAccountMenu(const AccountMenu::Models& models, QWidget* anchor);

} // namespace pelmar
