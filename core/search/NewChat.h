#pragma once

#include "core/agents/Agent.h"
#include "core/store/NewChatNames.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace pelmar::NewChat {

// One agent or group offered to the picker.
struct Candidate {
    QString id;
    QString name;
    bool isGroup = false;
    static Candidate of(const Agent& agent) { return {agent.id, agent.name, agent.isGroup}; }
    bool operator==(const Candidate&) const = default;
};

// Lower-case letters and digits of a text, words joined by single spaces.
QString fold(QStringView text);
QStringList tokens(QStringView text);
// How well the query matches the name as a subsequence; none when not.
std::optional<double> matchScore(QStringView name, QStringView query);
// The candidates matching every token of the query, best first.
QList<Candidate> rank(const QList<Candidate>& candidates, QStringView query);

struct Recipient {
    enum class Kind : quint8 { Agent, New };
    Kind kind = Kind::New;
    QString id; // empty for a new agent
    QString name;

    static Recipient agent(QString id, QString name) { return {Kind::Agent, std::move(id), std::move(name)}; }
    static Recipient newAgent(QString name) { return {Kind::New, {}, std::move(name)}; }
    std::optional<QString> agentId() const { return kind == Kind::Agent ? std::optional<QString>(id) : std::nullopt; }
    bool operator==(const Recipient&) const = default;
};

struct Row {
    enum class Kind : quint8 { CreateNew, Create, Agent };
    Kind kind = Kind::CreateNew;
    QString id;
    QString name;
    bool isGroup = false;

    static Row createNew() { return {}; }
    static Row create(QString name) { return {Kind::Create, {}, std::move(name), false}; }
    static Row agent(const Candidate& c) { return {Kind::Agent, c.id, c.name, c.isGroup}; }
    QString title() const;
    Recipient recipient() const;
    bool commitsAtOnce(bool hasRecipients) const;
    bool operator==(const Row&) const = default;
};

struct Commit {
    enum class Kind : quint8 { Noop, Single, Group };
    Kind kind = Kind::Noop;
    QList<Recipient> recipients;
    bool operator==(const Commit&) const = default;
};

inline constexpr qsizetype maxRecipients = 6;
inline constexpr char16_t newAgentName[] = u"New Agent";
inline constexpr int shortcutCount = 9;

QList<Row> rows(const QList<Candidate>& candidates, const QList<Recipient>& recipients, QStringView query);
qsizetype defaultHighlight(const QList<Row>& rows, QStringView query);
bool contains(const QList<Recipient>& recipients, const Recipient& recipient);
std::optional<QList<Recipient>> adding(const Recipient& recipient, const QList<Recipient>& recipients);
Commit commit(const QList<Recipient>& recipients, QStringView query, const std::optional<Row>& highlighted);

QString placeholder(const QList<Recipient>& recipients);
QString emptyText(QStringView query);
QString title(const QList<Recipient>& recipients);
QString composerPlaceholder(const QList<Recipient>& recipients);

// Names of new agents and group chats.
QString agentName(const QString& text);
QString groupName(const QList<Recipient>& recipients);
// Whether text typed as a name reads like a first message instead.
bool looksLikeMessage(const QString& text);
QString limitTitle();
QString limitDetail();

} // namespace pelmar::NewChat
