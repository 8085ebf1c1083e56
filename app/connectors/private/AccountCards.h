#pragma once

#include "core/connectors/AppAccounts.h"
#include "core/plugins/PluginServer.h"
#include "core/plugins/PluginWords.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>


class QVBoxLayout;

namespace pelmar {

class AppCatalog;
class AppStore;
class DesktopConnector;
class PluginsModel;
class ServiceLink;
class Theme;

// The accounts of one MCP server: one row per account with its status, and
// a sign-in pill ("Connect", "Reopen", "Retry") for one that needs it,
// disabled while the model is busy. Nothing without rows.
class AccountsCard : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString label;
        QString status;
        Plugins::Tone tone = Plugins::Tone::tertiary;
        std::optional<QString> detail;
        // The sign-in pill's title for a row that needs a sign-in.
        std::optional<QString> pill;
        bool operator==(const Row&) const = default;
    };
    static QList<Row> rows(const PluginsModel& model, const QString& serverId);

    AccountsCard(Theme& theme, PluginsModel& model, QString serverId, QWidget* parent = nullptr);
    const QList<Row>& shown() const { return m_rows; }

private:
    void refresh();

    Theme& m_theme;
    PluginsModel& m_model;
    QString m_serverId;
    QList<Row> m_rows;
    bool m_built = false;
    QWidget* m_card = nullptr;
};

// The accounts of a connected app of the service's own catalogue: each with
// its name, a rename pencil and (with two or more) a Remove pill, and "Add
// Another Account" while there is room. Without a connected row, a slug or
// known accounts it shows the server's `AccountsCard` instead. The accounts
// are loaded whenever the slug or the connected flag changes.
class AppAccountsCard : public QWidget {
    Q_OBJECT

public:
    enum class AddRow : quint8 { none, button, spinner };
    struct Account {
        QString id;
        QString title;
        std::optional<QString> detail;
        bool removable = false;
        bool operator==(const Account&) const = default;
    };
    struct Content {
        // False: the server's accounts card is shown instead.
        bool list = false;
        QList<Account> accounts;
        AddRow add = AddRow::none;
        bool addEnabled = false;
        bool operator==(const Content&) const = default;
    };
    // The key of the account load: the slug, U+001F, "true" or "false".
    static QString loadKey(const std::optional<QString>& slug, bool connected);
    static Content content(bool connected, const std::optional<QString>& slug,
                           const std::optional<AppAccounts>& accounts, const std::optional<QString>& connecting,
                           const QString& name);

    AppAccountsCard(Theme& theme, PluginsModel& model, AppStore& store, const ServiceLink& service, AppCatalog& apps,
                    DesktopConnector& connector, QString serverId, QString name, std::optional<QString> pluginId,
                    QWidget* parent = nullptr);

    const Content& shown() const { return m_content; }
    const std::optional<QString>& slug() const { return m_slug; }
    const QString& lastLoadKey() const { return m_loadKey; }
    // The open rename dialog, if any.
    QDialog* renameDialog() const { return m_dialog; }
    // Opens the rename dialog for the account at `index`.
    void rename(qsizetype index);

private:
    void refresh();
    void rebuild();

    Theme& m_theme;
    PluginsModel& m_model;
    AppStore& m_store;
    AppCatalog& m_apps;
    DesktopConnector& m_connector;
    QString m_serverId;
    QString m_name;
    std::optional<QString> m_pluginId;
    std::optional<QString> m_slug;
    QString m_loadKey;
    Content m_content;
    std::optional<AppAccounts> m_accounts;
    bool m_built = false;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QPointer<QDialog> m_dialog;
    QString m_newName;
};

} // namespace pelmar
