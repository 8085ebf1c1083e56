#pragma once

#include "core/plugins/PluginEntry.h"
#include "core/plugins/PluginServer.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pelmar {

struct PluginItem;

namespace Plugins {

// "Featured": the section that goes first; compared as it stands.
const QString& featuredTitle();

// A group of the marketplace, keyed "publisher:…", "marketplace:…" or
// "category:…".
struct Section {
    QString key;
    QString title;
    QList<PluginEntry> items;

    bool operator==(const Section&) const = default;
};

// Marketplace and category sections in en_US order of their titles with
// "Featured" first, then the sections of the user's own publishers.
QList<Section> sections(const QList<PluginEntry>& entries);

// The items a list shows and how many it leaves out: a single left-over item
// is always shown.
template <typename T>
std::pair<QList<T>, qsizetype> visible(const QList<T>& items, bool expanded, qsizetype limit)
{
    if (!expanded && items.size() > limit + 1)
        return {items.first(std::max<qsizetype>(limit, 0)), items.size() - std::max<qsizetype>(limit, 0)};
    return {items, 0};
}

// A fuzzy subsequence score of `lowercasedQuery` in `text`: matches at word
// starts and in runs earn more, early and short texts score higher; none
// when a letter is missing or the matches spread too far. Positions count
// UTF-16 code units.
std::optional<double> matchScore(QStringView text, QStringView lowercasedQuery);
// The best weighted score of an entry's display name, description,
// category, skill names and marketplace.
std::optional<double> entryScore(const PluginEntry& entry, QStringView lowercasedQuery);
// Entries that match `query` (trimmed, lowered), best first, then by display
// name; all entries by display name when the query is blank.
QList<PluginEntry> searchEntries(const QList<PluginEntry>& entries, const QString& query);
// Server rows that match `query`, best first, then by name; all rows as
// given when the query is blank.
QList<PluginServer> searchServers(const QList<PluginServer>& rows, const QString& query);
// A plugin item without connectors matches by name; other items were
// searched through their server rows.
bool itemMatchesQuery(const PluginItem& item, const QString& query);

// Whether `a` sorts before `b` in en_US.
bool precedes(QStringView a, QStringView b);
// The key a name is looked up under: lowered letters a–z and digits only;
// an "identifier--account" name stays as it is.
QString compactKey(const QString& name);

} // namespace Plugins

} // namespace pelmar
