#pragma once

#include "app/connectors/PluginsParts.h"
#include "app/state/PluginsModel.h"
#include "core/connectors/ConnectorPage.h"
#include "core/plugins/PluginWords.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pelmar {

class DetailPair;
class FoldCard;
class LineText;
class PageActionView;
class PageCard;
class PageHead;
class PluginIcon;
class PluginsState;
class RemoveGroup;
class Theme;
class WindowState;

// The page of one catalogue entry: head with icon, title, byline and connect
// control; examples and about text of a built-in connector; the accounts and
// tools of its installed server; its setup values, connectors, skills,
// information and the remove row. Follows the model in place, so a card's
// own state (a fold open) lasts while the card stays.
class PluginPage : public QWidget {
    Q_OBJECT

public:
    // How the entry is installed, by the first rule that applies: the
    // agent's plugin, its server row (a team row is team-required), or the
    // installed item.
    static std::optional<PluginInstallMode> mode(const Plugins::Installed& installed,
                                                 const std::optional<PluginItem>& item);

    PluginPage(const PluginsParts& parts, PluginEntry entry, QWidget* parent = nullptr);
    const PluginEntry& entry() const { return m_entry; }
    PageActionView* action() const { return m_action; }
    RemoveGroup* removeGroup() const { return m_remove; }
    const Plugins::PageAction& pageAction() const { return m_pageAction; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void remove();

    PluginsParts m_parts;
    PluginsModel& m_model;
    PluginEntry m_entry;
    std::optional<ConnectorPage> m_page;
    Plugins::Installed m_installed;
    Plugins::PageAction m_pageAction;
    PageActionView* m_action;
    QVBoxLayout* m_lower;
    QWidget* m_serverCards = nullptr;
    std::optional<QString> m_serverId;
    QWidget* m_setupCard = nullptr;
    RemoveGroup* m_remove = nullptr;
    int m_removeIndex = 0;
};

// The page of an installed server the catalogue doesn't list: head with its
// host, accounts, tools, a "Details" card and "Uninstall" for the user's own.
class ServerPage : public QWidget {
    Q_OBJECT

public:
    struct Detail {
        QString term;
        QString value;
        bool operator==(const Detail&) const = default;
    };
    // Source, transport, address or command, and tools.
    static QList<Detail> details(const PluginServer& server, const std::optional<QList<PluginTool>>& tools);

    ServerPage(Theme& theme, PluginsState& plugins, WindowState& window, PluginServer server,
               QWidget* parent = nullptr);
    const PluginServer& server() const { return m_server; }
    // Takes a new version of the row in place: the cards keep their folds.
    void setServer(const PluginServer& server);
    const Plugins::PageAction& pageAction() const { return m_pageAction; }
    PageHead* head() const { return m_head; }
    // The host line under the name (hidden without a host).
    LineText* meta() const { return m_meta; }
    const QList<DetailPair*>& detailPairs() const { return m_details; }
    LineText* toolsValue() const { return m_toolsValue; }
    RemoveGroup* removeGroup() const { return m_remove; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showServer();
    void showDetails();

    Theme& m_theme;
    PluginsState& m_plugins;
    WindowState& m_window;
    PluginServer m_server;
    Plugins::PageAction m_pageAction;
    PageHead* m_head = nullptr;
    PluginIcon* m_icon = nullptr;
    LineText* m_meta = nullptr;
    PageActionView* m_action = nullptr;
    QVBoxLayout* m_lower = nullptr;
    QList<DetailPair*> m_details;
    LineText* m_toolsValue = nullptr;
    RemoveGroup* m_remove = nullptr;
};

// The detail page host: shows the last page of the path, a spinner while
// the catalogue loads, or drops a page whose item is gone.
class PluginPages : public QWidget {
    Q_OBJECT

public:
    struct Resolution {
        enum class Kind : quint8 { category, plugin, server, setup, skill, missing };
        Kind kind = Kind::missing;
        std::optional<PluginEntry> entry;
        std::optional<PluginServer> server;
        std::optional<AgentSkill> skill;
        bool editing = false;
        bool operator==(const Resolution&) const = default;
    };
    static Resolution resolve(const PluginsModel::Page& page, const PluginsModel& model);
    // The path without the last page equal to `page` and everything after
    // it; the path as it is when it holds no such page.
    static QList<PluginsModel::Page> dropPage(const QList<PluginsModel::Page>& path, const PluginsModel::Page& page);

    PluginPages(const PluginsParts& parts, PluginsModel::Page page, QWidget* parent = nullptr);
    const Resolution& shown() const { return m_shown; }
    // The page widget shown (a detail page, the category list, the spinner).
    QWidget* content() const { return m_content; }
    // Puts the page's controls in the tab order as they read, top to bottom
    // (cards made after the page, such as an installed server's accounts and
    // tools, join the chain at its end), and gives the first that shows and
    // takes Tab; none when the page has no such control.
    QWidget* orderControls();

private:
    void refresh();

    PluginsParts m_parts;
    PluginsModel::Page m_page;
    Resolution m_shown;
    bool m_built = false;
    bool m_dropping = false;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
};

} // namespace pelmar
