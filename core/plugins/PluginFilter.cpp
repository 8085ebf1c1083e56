/*
 * Decides whether a catalogue entry, a plugin item or an agent skill passes the chosen type and
 * ownership, and gives those choices their raw words and titles. Each match function checks the
 * type first, then reduces its subject to an ownership word for ownershipMatches; matchesItem
 * passes plugins on to matchesEntry for this. The raw words also serve parsing and hashing, so
 * changing one affects all three uses.
 */
#include "core/plugins/PluginFilter.h"

#include "core/common/L10n.h"
#include "core/plugins/AgentSkill.h"
#include "core/plugins/PluginItem.h"

#include <QHashFunctions>

namespace pelmar {

// Compares with rawValue, so both directions share one spelling. The match is exact: "Skills"
// gives none. A new kind must join this list as well as the switch in rawValue, or its word won't
// be recognised.
std::optional<PluginFilter::Kind> PluginFilter::kindFromRaw(QStringView raw)
{
    for (Kind kind : {Kind::all, Kind::connectors, Kind::skills}) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

std::optional<PluginFilter::Ownership> PluginFilter::ownershipFromRaw(QStringView raw)
{
    for (Ownership ownership : {Ownership::all, Ownership::team, Ownership::public_}) {
        if (raw == rawValue(ownership))
            return ownership;
    }
    return std::nullopt;
}

QString PluginFilter::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::connectors:
        return QStringLiteral("connectors");
    case Kind::skills:
        return QStringLiteral("skills");
    case Kind::all:
        break;
    }
    return QStringLiteral("all");
}

QString PluginFilter::rawValue(Ownership ownership)
{
    switch (ownership) {
    case Ownership::team:
        return QStringLiteral("team");
    case Ownership::public_:
        return QStringLiteral("public");
    case Ownership::all:
        break;
    }
    return QStringLiteral("all");
}

// Titles are localised for display, so they can't stand in for the raw words that kindFromRaw
// reads.
QString PluginFilter::title(Kind kind)
{
    switch (kind) {
    case Kind::connectors:
        return L10n::string("Connectors");
    case Kind::skills:
        return L10n::string("Skills");
    case Kind::all:
        break;
    }
    return L10n::string("All types");
}

QString PluginFilter::title(Ownership ownership)
{
    switch (ownership) {
    case Ownership::team:
        return L10n::string("Team");
    case Ownership::public_:
        return L10n::string("Public");
    case Ownership::all:
        break;
    }
    return L10n::string("All");
}

// Word::neither passes only when the ownership choice is all.
bool PluginFilter::ownershipMatches(Word word, Ownership ownership)
{
    switch (ownership) {
    case Ownership::team:
        return word == Word::team;
    case Ownership::public_:
        return word == Word::public_;
    case Ownership::all:
        break;
    }
    return true;
}

bool PluginFilter::matchesEntry(const PluginEntry& entry, const PluginFilter& filter, std::optional<Word> word)
{
    // An entry without a connectors list is its own one connector.
    if (filter.type == Kind::connectors && entry.connectors && entry.connectors->isEmpty())
        return false;
    // The reverse of the connector rule: an absent skills list counts as no skills.
    if (filter.type == Kind::skills && (!entry.skills || entry.skills->isEmpty()))
        return false;
    // A word from the caller overrides the marketplace. Otherwise no marketplace means public,
    // ownership "team" means team, and a marketplace with another ownership or none means neither.
    if (!word) {
        if (!entry.marketplace)
            word = Word::public_;
        else
            word = entry.marketplace->ownership == u"team" ? Word::team : Word::neither;
    }
    return ownershipMatches(*word, filter.ownership);
}

bool PluginFilter::matchesItem(const PluginItem& item, const PluginFilter& filter)
{
    if (const PluginItem::Connector* connector = item.connector()) {
        if (filter.type == Kind::skills)
            return false;
        // Both conditions are needed: a connector the user installed from a team server still
        // counts as the team's. No connector yields the public word, so the public choice hides
        // them all.
        const bool own = connector->installMode == PluginInstallMode::user && !connector->server.isTeamServer;
        return ownershipMatches(own ? Word::neither : Word::team, filter.ownership);
    }
    // Relies on an item that holds no connector holding a plugin.
    const PluginItem::Plugin& plugin = *item.plugin();
    // For a user's install the word is left open and matchesEntry derives it from the marketplace;
    // any other install mode counts as team, whatever the marketplace says.
    const std::optional<Word> word =
        plugin.installMode == PluginInstallMode::user ? std::nullopt : std::optional(Word::team);
    return matchesEntry(plugin.entry, filter, word);
}

bool PluginFilter::matchesSkill(const AgentSkill& skill, const PluginFilter& filter)
{
    if (filter.type == Kind::connectors)
        return false;
    // Skills that came from a plugin count as team and the rest as neither, so the public choice
    // shows no skills.
    return ownershipMatches(skill.source == u"plugin" ? Word::team : Word::neither, filter.ownership);
}

// Hashes the raw word, so equal kinds hash alike under the same seed.
size_t qHash(PluginFilter::Kind kind, size_t seed)
{
    return qHash(PluginFilter::rawValue(kind), seed);
}

size_t qHash(PluginFilter::Ownership ownership, size_t seed)
{
    return qHash(PluginFilter::rawValue(ownership), seed);
}

} // namespace pelmar
