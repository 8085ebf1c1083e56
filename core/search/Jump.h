#pragma once

#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/search/Search.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <initializer_list>
#include <memory>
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

// Payloads are large values; rows share them (a link is one text), so a
// list of 100,000 rows stays small and cheap to copy.
struct AgentRow {
    std::shared_ptr<const Agent> shared;
    bool hidden = false;
    AgentRow(Agent agent, bool hidden = false) : shared(std::make_shared<const Agent>(std::move(agent))), hidden(hidden) {}
    const Agent& agent() const { return *shared; }
    bool operator==(const AgentRow& other) const { return hidden == other.hidden && *shared == *other.shared; }
};
template <typename T>
struct SharedRow {
    std::shared_ptr<const T> shared;
    bool operator==(const SharedRow& other) const { return *shared == *other.shared; }
};
struct CommandRow : SharedRow<Command> {
    const Command& command() const { return *shared; }
};
struct MessageRow : SharedRow<MessageHit> {
    const MessageHit& hit() const { return *shared; }
};
struct FileRow : SharedRow<FileHit> {
    const FileHit& hit() const { return *shared; }
};
struct RoutineRow : SharedRow<RoutineHit> {
    const RoutineHit& hit() const { return *shared; }
};
struct LinkRow {
    QString link;
    bool operator==(const LinkRow&) const = default;
};

struct Row {
    std::variant<AgentRow, CommandRow, MessageRow, FileRow, LinkRow, RoutineRow> value;

    Row(AgentRow row) : value(std::move(row)) {}
    Row(Command command) : value(CommandRow{{std::make_shared<const Command>(std::move(command))}}) {}
    Row(MessageHit hit) : value(MessageRow{{std::make_shared<const MessageHit>(std::move(hit))}}) {}
    Row(MessageRow row) : value(std::move(row)) {}
    Row(FileHit hit) : value(FileRow{{std::make_shared<const FileHit>(std::move(hit))}}) {}
    Row(LinkRow link) : value(std::move(link)) {}
    Row(RoutineHit hit) : value(RoutineRow{{std::make_shared<const RoutineHit>(std::move(hit))}}) {}

    // The payload of a command, message or file row; null for other rows.
    const Command* asCommand() const;
    const MessageHit* asMessage() const;
    const FileHit* asFile() const;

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

// The message hits of one server answer, folded once when the answer is
// taken, so that each keystroke only matches and ranks them. Copies share
// the fold; the overlay keeps one per answer.
class MessageHits {
public:
    MessageHits();
    MessageHits(QList<MessageHit> hits);
    MessageHits(std::initializer_list<MessageHit> hits) : MessageHits(QList<MessageHit>(hits)) {}

    const QList<MessageHit>& list() const;
    qsizetype size() const { return list().size(); }
    bool isEmpty() const { return list().isEmpty(); }
    const MessageHit& operator[](qsizetype i) const { return list()[i]; }
    QList<MessageHit>::const_iterator begin() const { return list().cbegin(); }
    QList<MessageHit>::const_iterator end() const { return list().cend(); }
    bool operator==(const MessageHits& other) const { return list() == other.list(); }
    // The row of hit i, sharing this answer rather than copying the hit.
    MessageRow row(qsizetype i) const { return {{std::shared_ptr<const MessageHit>(m_index, &list()[i])}}; }

    struct Index;
    const Index& index() const { return *m_index; }

private:
    std::shared_ptr<const Index> m_index;
};

struct Sources {
    QList<Agent> agents; // visible, already pinned first
    QList<Agent> hidden;
    QList<Command> commands;
    MessageHits messages;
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
