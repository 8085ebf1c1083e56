#pragma once

#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/routines/Routine.h"
#include "core/search/TextFold.h"
#include "core/transcript/ChatRow.h"
#include "core/wire/JSON.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace pelmar {

// The scopes of the search overlay, in the order they are offered.
enum class SearchTab : quint8 { All, Messages, Agents, Groups, Files, Links, Routines, Actions };

namespace SearchTabs {
inline constexpr SearchTab allCases[] = {SearchTab::All,   SearchTab::Messages, SearchTab::Agents,
                                         SearchTab::Groups, SearchTab::Files,    SearchTab::Links,
                                         SearchTab::Routines, SearchTab::Actions};
// Exactly the eight lower-case words; anything else is none.
std::optional<SearchTab> fromRaw(QStringView raw);
QString raw(SearchTab tab);
QString title(SearchTab tab);
struct EmptyText {
    QString title;
    std::optional<QString> detail;
    bool operator==(const EmptyText&) const = default;
};
EmptyText emptyText(SearchTab tab);
// The tabs whose rows come from the service and exist only while search
// across all chats is on.
bool needsGlobalSearch(SearchTab tab);
} // namespace SearchTabs

struct MessageHit {
    QString agentId;
    QString entryId;
    bool fromPerson = false;
    QString snippet;
    std::optional<double> timestampMs;

    QString id() const { return agentId + u'/' + entryId; }
    // The snippet arrives as the message's own Markdown; it is kept as the
    // words it shows, marks removed.
    static std::optional<MessageHit> decode(const JSON& value);
    static QString plainSnippet(const QString& snippet);
    QString subtitle(const std::optional<Agent>& agent, const QDateTime& now) const;
    bool operator==(const MessageHit&) const = default;
};

struct FileHit {
    QString agentId;
    QString entryId;
    QString fileName;
    QString kind;
    std::optional<double> timestampMs;
    std::optional<qint64> width;
    std::optional<qint64> height;

    QString id() const { return agentId + u'/' + entryId + u'/' + fileName; }
    static std::optional<FileHit> decode(const JSON& value);
    QString subtitle(const std::optional<Agent>& agent, const QDateTime& now) const;
    bool operator==(const FileHit&) const = default;
};

struct RoutineHit {
    QString agentId;
    Routine routine;
    std::optional<double> createdAt;

    QString id() const { return agentId + u'/' + routine.id; }
    // The last run, else the creation time: each only when it is above 0
    // (a last run of 0 is none).
    std::optional<double> time() const;
    static std::optional<RoutineHit> decode(const JSON& value);
    bool operator==(const RoutineHit&) const = default;
};

struct LinkHit {
    QString url; // always http:// or https://
    std::optional<QString> label;
    QString agentId;
    QString entryId;
    std::optional<double> timestampMs;

    const QString& id() const { return url; }
    QString shortURL() const;
    QString title() const { return label ? *label : shortURL(); }
    bool operator==(const LinkHit&) const = default;
};

namespace Search {

// How long the overlay waits after the query changes before asking.
inline constexpr std::chrono::milliseconds queryPause{150};

// "now", "5m ago", "3h ago", "2d ago", "4mo ago", "1y ago"; none without a time.
std::optional<QString> ago(std::optional<double> timestampMs, const QDateTime& now);

// A folded copy of a text that remembers, for each folded letter, the
// character of the source it came from and whether that starts a word.
struct Folded {
    QList<TextFold::Letter> letters;
    QList<qsizetype> origin;
    QList<bool> starts;

    static Folded of(QStringView text);
};

struct Match {
    qint64 score = 0;
    QList<qsizetype> positions;
    bool operator==(const Match&) const = default;
};

// The best placement of one folded query word in a folded text.
std::optional<Match> bestMatch(const QList<TextFold::Letter>& word, const Folded& folded);
// Every word of the query must be found in the text or, more weakly, in an
// extra text; an empty query matches everything with score 0.
std::optional<Match> match(QStringView query, QStringView text, const QStringList& extras = {});

// The web links of one chat's entries, newest entry first, each once.
QList<LinkHit> links(const QList<Entry>& entries, const QString& agentId);

// The links of every chat, newest first, rebuilt only when the transcripts
// changed (their version moved).
class LinksRead {
public:
    QList<LinkHit> links(const QHash<QString, QList<Entry>>& transcripts, qint64 version);

private:
    std::optional<qint64> m_version;
    QList<LinkHit> m_links;
};

// The id of the row that shows an entry: its own row, or the grouped
// exchange that holds it.
std::optional<QString> rowId(const QString& entryId, const QList<ChatRow>& rows);

} // namespace Search

} // namespace pelmar
