#pragma once

#include "core/plugins/PluginInstallMode.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace pelmar {

struct PluginEntry;
struct PluginTool;

// Short words of the connectors window's rows, pages and empty lists. Words
// from the service (statuses, transports, names) pass through as they come
// when no row of a table names them.
namespace Plugins {

enum class Tone : quint8 { success, warning, danger, tertiary };

// Where a browser sign-in of a server stands, as the window recorded it.
enum class SignInState : quint8 { none, waiting, timedOut };

// The action of a plugin or server page.
struct PageAction {
    struct Remove {
        QString label;
        bool operator==(const Remove&) const = default;
    };
    struct Managed {
        QString label;
        bool operator==(const Managed&) const = default;
    };
    struct Add {
        bool operator==(const Add&) const = default;
    };
    struct Uninstall {
        bool operator==(const Uninstall&) const = default;
    };

    std::variant<Remove, Managed, Add, Uninstall> value;

    bool operator==(const PageAction&) const = default;
};

// "Connect": one kept text for every connect button of the connectors
// window and the connect words of the connect flow.
const QString& connectWord();

// "Loading connectors…", "No connectors match …" and the other texts of an
// empty marketplace.
QString emptyText(bool catalogLoaded, bool catalogEmpty, bool filtersActive, const QString& query);
QString yoursEmptyText(const QString& query);
QString privateSkillsEmptyText(bool agentOpen, const QString& query);
// "Managed by your team", "Added by your team"; none for the user's own.
std::optional<QString> teamBadge(PluginInstallMode mode);
// The marketplace's name, unless the user's own publisher lists it.
std::optional<QString> marketplaceLabel(const PluginEntry& entry);
Tone tone(const QString& status);

QString statusText(const QString& status);
QString buttonTitle(SignInState state);
// "Default", or the key cleaned of brackets and quotes, at most 64 units.
QString accountLabel(const QString& accountKey);
QString transportLabel(const QString& transport);
QString sourceLabel(bool isTeamServer);
std::optional<QString> urlHost(const std::optional<QString>& url);
// The text, or "—" when it is missing or empty.
QString orDash(const std::optional<QString>& text);
// Tool name → title: a tool's own title, else its name without the prefix
// all the names share, made readable ("gmail.send_email" → "Send email").
QHash<QString, QString> toolTitles(const QList<PluginTool>& tools);
QString toolsEnabledText(const QList<PluginTool>& tools);
QString toolCountLabel(const std::optional<QList<PluginTool>>& loadedTools, qint64 toolCount);
// The banner line about installed plugins whose content can't be fetched.
QString authBlockedText(const QStringList& names);
PageAction pageAction(bool isInstalled, std::optional<PluginInstallMode> mode);
// The link that opens a plugin on the maker's website.
QString shareLink(const QString& pluginId);

} // namespace Plugins

} // namespace pelmar
