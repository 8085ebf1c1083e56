#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

struct Agent;

// When an agent deserves a system notification (it waits for the user, or
// it finished its work) and what the notification says. Pure: no clock, no
// platform; the caller posts what comes back.
namespace AgentNotifications {

enum class Kind { needsInput, done };

// "agent-needs-input", "agent-done".
QString rawValue(Kind kind);
std::optional<Kind> kindFromRawValue(const QString& raw);

// What is remembered of one agent between two views of the roster.
struct Snapshot {
    QString id;
    QString name;
    bool isRunning = false;
    std::optional<QString> awaitingReason;
    bool notifyEnabled = true;
    bool isHidden = false;
    std::optional<QString> lastMessageId;
    std::optional<QString> lastMessagePreview;

    static Snapshot fromAgent(const Agent& agent);
    bool operator==(const Snapshot&) const = default;
};

// One notification to post.
struct Transition {
    QString agentId;
    QString agentName;
    Kind kind = Kind::done;
    // The waiting reason for `needsInput`; none for `done`.
    std::optional<QString> reason;
    bool notifyEnabled = true;
    bool isHidden = false;
    std::optional<QString> lastMessageId;
    std::optional<QString> lastMessagePreview;

    bool operator==(const Transition&) const = default;
};

struct Content {
    QString title;
    QString body;
    bool operator==(const Content&) const = default;
};

// The candidate transitions between the previous snapshots and the current
// ones, in the current list's order. An agent seen for the first time gives
// nothing.
QList<Transition> transitions(const QHash<QString, Snapshot>& previous, const QList<Snapshot>& current);
// The notification's title and body.
Content content(const Transition& transition);
// The text without the notification whitespace at either end.
QString trimmed(const QString& text);
// Runs of whitespace made one space, trimmed, and cut to at most 140 UTF-16
// units (139 and "…"), never between the halves of a surrogate pair.
QString clip(const QString& text);
// Whether a transition of these flags may be posted now.
bool shouldNotify(bool isHidden, bool notifyEnabled, bool suppressed, std::optional<double> lastNotifiedAtMs,
                  double nowMs, double windowMs);

} // namespace AgentNotifications

} // namespace pelmar
