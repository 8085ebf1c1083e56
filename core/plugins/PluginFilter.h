#pragma once

#include <QString>

#include <optional>

namespace pelmar {

struct AgentSkill;
struct PluginEntry;
struct PluginItem;

// The type and ownership filters of the marketplace and the installed list.
struct PluginFilter {
    enum class Kind : quint8 { all, connectors, skills };
    // `public_`: the keyword can't be a name.
    enum class Ownership : quint8 { all, team, public_ };
    // What an ownership filter is compared with: a team's, a public
    // listing's, or neither (a user's own or another marketplace's).
    enum class Word : quint8 { team, public_, neither };

    Kind type = Kind::all;
    Ownership ownership = Ownership::all;

    bool operator==(const PluginFilter&) const = default;

    // Exact raw values ("skills"); any other text, titles included, gives none.
    static std::optional<Kind> kindFromRaw(QStringView raw);
    static std::optional<Ownership> ownershipFromRaw(QStringView raw);
    static QString rawValue(Kind kind);
    static QString rawValue(Ownership ownership);
    // "All types", "Connectors", "Skills"; "All", "Team", "Public".
    static QString title(Kind kind);
    static QString title(Ownership ownership);

    bool isDefault() const { return type == Kind::all && ownership == Ownership::all; }

    static bool ownershipMatches(Word word, Ownership ownership);
    // Without a word, the entry's marketplace decides it.
    static bool matchesEntry(const PluginEntry& entry, const PluginFilter& filter,
                             std::optional<Word> word = std::nullopt);
    static bool matchesItem(const PluginItem& item, const PluginFilter& filter);
    static bool matchesSkill(const AgentSkill& skill, const PluginFilter& filter);
};

size_t qHash(PluginFilter::Kind kind, size_t seed = 0);
size_t qHash(PluginFilter::Ownership ownership, size_t seed = 0);

} // namespace pelmar
