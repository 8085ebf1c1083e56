#pragma once

#include "core/plugins/AgentSkill.h"
#include "core/plugins/PluginItem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar::Plugins {

// Pure operations that turn the decoded records into the lists of the
// connectors window. Names are compared exactly unless a step lowers them
// (full Unicode lowercasing of both sides).

// One row per server id: a server's default-account row when it has one,
// else its first row, at the place of the server's first row.
QList<PluginServer> uniqueServers(const QList<PluginServer>& rows);
// The rows of one server, the default account first, others in input order.
QList<PluginServer> serverAccounts(const QList<PluginServer>& rows, const QString& serverId);
// Rows by lowercased name; a user row wins over a team row of the same name.
QHash<QString, PluginServer> teamServersByName(const QList<PluginServer>& rows);
// The catalogue entry a row belongs to: by its plugin id, else by name or
// display name, ignoring case.
std::optional<PluginEntry> catalogEntry(const PluginServer& row, const QList<PluginEntry>& catalog);
const PluginEntry* findCatalogEntry(const PluginServer& row, const QList<PluginEntry>& catalog);

Installed installed(const PluginEntry& entry, const QList<PluginServer>& rows,
                    const QHash<QString, PluginServer>& teamServersByName,
                    const QHash<QString, EffectivePlugin>& pluginsById);
// The installed list: plugins at the place of their first row, bare
// connectors, then enabled plugins without rows in the gateway's order.
QList<PluginItem> items(const QList<PluginServer>& rows, const QList<PluginEntry>& catalog,
                        const QList<EffectivePlugin>& plugins);
// The user's own skills, by name in en_US order ignoring case and accents;
// equal names keep their order.
QList<AgentSkill> privateSkills(const QList<AgentSkill>& skills);
// The contribution line of the row's catalogue entry; "1 connector" without one.
QString serverContribution(const PluginServer& row, const QList<PluginEntry>& catalog);
bool needsSetup(const PluginEntry& entry, bool teamConfiguredVariables);

} // namespace pelmar::Plugins
