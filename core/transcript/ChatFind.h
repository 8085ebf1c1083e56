#pragma once

#include "core/agents/Entry.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// Find in chat: which text of which entry is searched, and how the hits
// are numbered and stepped through.
namespace ChatFind {

// One occurrence: the entry that holds it and its number within the entry.
struct Match {
    QString rowId;
    qsizetype occurrence = 0;
    bool operator==(const Match&) const = default;
};

// The occurrences of the query in the entries, in chat order.
QList<Match> matches(const QString& query, const QList<Entry>& entries);
// The searchable text of an entry; empty when it has none.
QString text(const QString& kind, const JSON& payload);
QString text(EntryKind kind, const JSON& payload);
// The match `step` places from the current one, wrapping; none without
// matches.
std::optional<Match> step(const QList<Match>& matches, const std::optional<Match>& current, qsizetype step);
// The 1-based position of the current match; 0 when it is not a match.
qsizetype position(const QList<Match>& matches, const std::optional<Match>& current);

} // namespace ChatFind

size_t qHash(const ChatFind::Match& match, size_t seed = 0);

} // namespace pelmar
