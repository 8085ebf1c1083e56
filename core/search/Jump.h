#pragma once

#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/search/Search.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace pelmar {

// The jump palette: one list of agents, group chats, commands, message and
// file hits, links of the open chat and routines, matched and ranked on
// every keystroke.
namespace Jump {

struct Command {
    QString id;
    QString label;
    QString icon;
    QStringList keywords;
    std::optional<QString> detail;
    bool isActive = false;
    bool operator==(const Command&) const = default;
};

struct AgentRow {
    Agent agent;
    bool hidden = false;
    bool operator==(const AgentRow&) const = default;
};
struct LinkRow {
    QString link;
    bool operator==(const LinkRow&) const = default;
};

struct Row {
    std::variant<AgentRow, Command, MessageHit, FileHit, LinkRow, RoutineHit> value;

    QString id() const;
    QString title() const;
    QString kindLabel() const;
    // A message's or file's time, when above 0.
    std::optional<double> time() const;
    // A routine's last run, else its creation time, when above 0.
    std::optional<double> routineTime() const;
    bool operator==(const Row&) const = default;
};

enum class Status : quint8 { Empty, Loading, Ready, Failed };
enum class Settled : quint8 { Settled, Pending, Unavailable };

// Lower-case letters and digits, words joined by one space; origins give,
// for each letter, the input character it came from (−1 for a space).
struct FoldedText {
    QList<TextFold::Letter> letters;
    QList<qsizetype> origins;
    QString text() const;
    bool operator==(const FoldedText&) const = default;
};

FoldedText fold(QStringView text);
QStringList tokens(QStringView query);
std::optional<double> matchScore(const QList<TextFold::Letter>& haystack, const QList<TextFold::Letter>& needle);
std::optional<double> score(const QString& primary, const QStringList& fields, const QStringList& tokens,
                            const QString& phrase);
QList<Row> rank(const QList<Row>& rows, const QStringList& tokens, const QString& phrase);
QList<Row> inTab(const QList<Row>& rows, SearchTab tab);
QList<Agent> pinnedFirst(const QList<Agent>& agents, const QStringList& pinnedIds);
QString linkDisplay(const QString& link);

struct Sources {
    QList<Agent> agents; // visible, already pinned first
    QList<Agent> hidden;
    QList<Command> commands;
    QList<MessageHit> messages;
    QList<FileHit> files;
    bool messagesStale = false;
    bool filesStale = false;
    QStringList links;
    QList<RoutineHit> routines;
};
QList<Row> rows(const Sources& sources, SearchTab tab, const QString& query);

// Commands.
struct CommandInputs {
    bool orgChart = false;
    qsizetype hiddenCount = 0;
    std::optional<Agent> currentChat;
    bool hasChannels = false;
    bool showsUsage = false;
    QString theme;
    bool updateAvailable = false;
};
QList<Command> commands(const CommandInputs& inputs);

// Tabs, state and wording.
QList<SearchTab> tabs(bool globalSearch);
SearchTab stepTab(SearchTab tab, int step, const QList<SearchTab>& tabs);
Settled settled(SearchTab tab, bool globalSearch, bool hasQuery, Status messages, Status files, Status routines);
struct EmptyState {
    QString title;
    std::optional<QString> detail;
    bool isSearch = false;
    bool operator==(const EmptyState&) const = default;
};
EmptyState emptyText(SearchTab tab, bool unavailable);
std::optional<int> shortcutNumber(qsizetype index);
QString subtitle(const Row& row, const QHash<QString, Agent>& agentsById, const QDateTime& now);
struct Run {
    QString text;
    bool matched = false;
    bool operator==(const Run&) const = default;
};
QList<Run> highlight(const QString& text, const QString& query);

// Links of one chat.
std::optional<QString> normalizeLink(const QString& text);
void collectLinks(const std::optional<QString>& text, QSet<QString>& seen, QStringList& found);
QStringList links(const QList<Entry>& entries);

} // namespace Jump

} // namespace pelmar
