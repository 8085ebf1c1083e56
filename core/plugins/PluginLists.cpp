/*
 * Joins server rows, catalogue entries and effective plugins into the lists and states the window
 * shows; nothing is kept between calls. findCatalogEntry is the matching step behind catalogEntry,
 * items and serverContribution, while installed does its own matching, by plugin id first and then
 * through a name map. A disabled plugin counts as not installed: installed gives an empty state
 * for it, and items shows its rows as bare connectors.
 */
#include "core/plugins/PluginLists.h"

#include "core/base/Collation.h"

#include <algorithm>

namespace pelmar::Plugins {

QList<PluginServer> uniqueServers(const QList<PluginServer>& rows)
{
    // Maps an id to its index in `kept`. Rows a (other account), b, a (default account) give a
    // (default account), b: the later row takes over the slot already held instead of being
    // appended.
    QHash<QString, qsizetype> placeOfId;
    QList<PluginServer> kept;
    for (const PluginServer& row : rows) {
        const auto place = placeOfId.constFind(row.id);
        if (place == placeOfId.cend()) {
            placeOfId.insert(row.id, kept.size());
            kept.append(row);
        } else if (!kept[*place].isDefaultAccount() && row.isDefaultAccount()) {
            kept[*place] = row;
        }
    }
    return kept;
}

QList<PluginServer> serverAccounts(const QList<PluginServer>& rows, const QString& serverId)
{
    QList<PluginServer> accounts;
    for (const PluginServer& row : rows) {
        if (row.id == serverId)
            accounts.append(row);
    }
    // The comparator only tells default from non-default rows, so the sort must be stable to keep
    // input order within both groups.
    std::stable_sort(accounts.begin(), accounts.end(), [](const PluginServer& a, const PluginServer& b) {
        return a.isDefaultAccount() && !b.isDefaultAccount();
    });
    return accounts;
}

QHash<QString, PluginServer> teamServersByName(const QList<PluginServer>& rows)
{
    QHash<QString, PluginServer> byName;
    // The order of the two passes matters: insert replaces an existing value, so the user rows of
    // the second pass overwrite team rows. Within one pass the later row wins.
    for (const bool team : {true, false}) {
        for (const PluginServer& row : rows) {
            if (row.isTeamServer == team)
                byName.insert(row.name.toLower(), row);
        }
    }
    return byName;
}

// The pointer refers into `catalog`, so it holds only while that list lives unchanged;
// catalogEntry gives a copy instead.
const PluginEntry* findCatalogEntry(const PluginServer& row, const QList<PluginEntry>& catalog)
{
    // The whole catalogue is tried by id before any name is looked at. An id the catalogue doesn't
    // hold falls through to the name match.
    if (row.pluginId) {
        for (const PluginEntry& entry : catalog) {
            if (entry.id == *row.pluginId)
                return &entry;
        }
    }
    const QString name = row.name.toLower();
    for (const PluginEntry& entry : catalog) {
        if (entry.name.toLower() == name || entry.displayName.toLower() == name)
            return &entry;
    }
    return nullptr;
}

std::optional<PluginEntry> catalogEntry(const PluginServer& row, const QList<PluginEntry>& catalog)
{
    if (const PluginEntry* entry = findCatalogEntry(row, catalog))
        return *entry;
    return std::nullopt;
}

Installed installed(const PluginEntry& entry, const QList<PluginServer>& rows,
                    const QHash<QString, PluginServer>& byName, const QHash<QString, EffectivePlugin>& pluginsById)
{
    auto nameMatch = byName.constFind(entry.name.toLower());
    if (nameMatch == byName.cend())
        nameMatch = byName.constFind(entry.displayName.toLower());

    const auto plugin = pluginsById.constFind(entry.id);
    const bool hasPlugin = plugin != pluginsById.cend();
    // This comes before the server lookup, so a disabled plugin gives no server even when rows
    // name it.
    if (hasPlugin && !plugin->isEnabled)
        return {};

    std::optional<PluginServer> server;
    for (const PluginServer& row : rows) {
        // A row without a plugin id compares unequal here, whatever the entry's id.
        if (row.pluginId == entry.id) {
            server = row;
            break;
        }
    }
    // A match by name alone counts only for a team row; a user's own server that happens to share
    // the name doesn't make the entry installed.
    if (!server && nameMatch != byName.cend() && nameMatch->isTeamServer)
        server = *nameMatch;

    if (hasPlugin)
        return Installed{true, *plugin, server};
    return Installed{server.has_value(), std::nullopt, server};
}

QList<PluginItem> items(const QList<PluginServer>& rows, const QList<PluginEntry>& catalog,
                        const QList<EffectivePlugin>& plugins)
{
    QHash<QString, EffectivePlugin> pluginsById;
    QStringList pluginOrder;
    for (const EffectivePlugin& plugin : plugins) {
        // With repeated ids the last record's data wins, but the plugin keeps the place of its
        // first record.
        if (!pluginsById.contains(plugin.pluginId))
            pluginOrder.append(plugin.pluginId);
        pluginsById.insert(plugin.pluginId, plugin);
    }

    QList<PluginItem> result;
    // Indexes into `result`. They stay valid because items are only appended or replaced in place,
    // not removed or moved.
    QHash<QString, qsizetype> placeOfEntry;
    auto appendConnector = [&](const PluginServer& row) {
        result.append(PluginItem::Connector{row, row.installMode()});
    };

    for (const PluginServer& row : rows) {
        const PluginEntry* entry = findCatalogEntry(row, catalog);
        if (!entry) {
            appendConnector(row);
            continue;
        }
        // A user row belongs only to the plugin that names it; a team row
        // also to the entry its name matched.
        if (row.pluginId != entry->id && !row.isTeamServer) {
            appendConnector(row);
            continue;
        }
        const auto plugin = pluginsById.constFind(entry->id);
        const bool hasPlugin = plugin != pluginsById.cend();
        if (hasPlugin && !plugin->isEnabled) {
            appendConnector(row);
            continue;
        }
        if (const auto place = placeOfEntry.constFind(entry->id); place != placeOfEntry.cend()) {
            const PluginItem::Plugin& item = *result[*place].plugin();
            // `item` refers into `result`, so the connectors and the mode are read out before its
            // slot is overwritten below.
            QList<PluginServer> connectors = item.connectors;
            // User rows go to the front and team rows to the back: team T1, user U1, team T2, user
            // U2 end up as U2, U1, T1, T2.
            if (row.isTeamServer)
                connectors.append(row);
            else
                connectors.prepend(row);
            // Without an effective plugin, one user row turns the whole item into a user install,
            // even if a team row opened it. An effective plugin's own mode stays.
            const PluginInstallMode mode = !hasPlugin && !row.isTeamServer ? PluginInstallMode::user
                                                                           : item.installMode;
            result[*place] = PluginItem::Plugin{*entry, mode, std::move(connectors)};
            continue;
        }
        placeOfEntry.insert(entry->id, result.size());
        result.append(PluginItem::Plugin{*entry, hasPlugin ? plugin->installMode : row.installMode(), {row}});
    }

    for (const QString& id : pluginOrder) {
        const EffectivePlugin& plugin = pluginsById[id];
        if (!plugin.isEnabled || placeOfEntry.contains(id))
            continue;
        const auto entry = std::find_if(catalog.cbegin(), catalog.cend(),
                                        [&](const PluginEntry& e) { return e.id == id; });
        // Without a catalogue entry there is nothing to build the item from, so the plugin is left
        // out.
        if (entry == catalog.cend())
            continue;
        placeOfEntry.insert(id, result.size());
        result.append(PluginItem::Plugin{*entry, plugin.installMode, {}});
    }
    return result;
}

QList<AgentSkill> privateSkills(const QList<AgentSkill>& skills)
{
    QList<AgentSkill> own;
    for (const AgentSkill& skill : skills) {
        if (skill.isOwnSkill())
            own.append(skill);
    }
    return Collation::sortedBy(own, [](const AgentSkill& skill) { return QStringView(skill.name); },
                               Collation::Strength::Primary);
}

QString serverContribution(const PluginServer& row, const QList<PluginEntry>& catalog)
{
    if (const PluginEntry* entry = findCatalogEntry(row, catalog))
        return entry->contributionLine();
    return contributionLine(1, std::nullopt);
}

bool needsSetup(const PluginEntry& entry, bool teamConfiguredVariables)
{
    return entry.hasSetupFields() && !teamConfiguredVariables;
}

} // namespace pelmar::Plugins
