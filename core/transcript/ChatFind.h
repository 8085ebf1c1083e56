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

// One chat's searched texts, each read and lower-cased once and kept while
// its entry stays the same (same kind, same payload), so a change of the
// query only searches.
class SearchedTexts {
public:
    // Takes the chat's entries in order; unchanged ones keep their text.
    void update(const QList<Entry>& entries);
    // As `ChatFind::matches` over the entries last taken.
    QList<Match> matches(const QString& query) const;
    qsizetype size() const { return m_items.size(); }
    // How many texts were read so far.
    qsizetype reads() const { return m_reads; }

private:
    struct Item {
        QString id;
        EntryKind kind;
        JSON raw;
        QString lower;
    };
    QList<Item> m_items;
    qsizetype m_reads = 0;
};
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
