#pragma once

#include "core/agents/RosterStamp.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// One entry of the roster: a single AI agent or a group chat. Decoded from
// the service's agent objects and from the saved-chats cache, which uses the
// same member names. Times are milliseconds since 1970.
struct Agent {
    QString id;
    QString name;
    QString title;
    QString description;
    std::optional<QString> colour;
    std::optional<QString> avatarDataURL;
    std::optional<QString> avatarVersion;
    std::optional<QString> avatarShape;
    bool isGroup = false;
    QStringList memberIds;
    std::optional<QString> lastMessagePreview;
    std::optional<double> lastActivityAt;
    bool hasUnread = false;
    qint64 unreadCount = 0;
    bool isRunningTurn = false;
    bool isComposing = false;
    std::optional<QString> activityLabel;
    bool isHidden = false;
    bool notifyOnUpdates = true;
    std::optional<QString> voiceId;
    bool isRemoteRoom = false;
    bool isSharedRoom = false;
    bool isRunning = false;
    bool awaitingUserResponse = false;
    std::optional<QString> activityKind;
    std::optional<QString> activityTool;
    std::optional<QString> activityDetail;
    std::optional<QString> activityTarget;
    std::optional<QString> lastMessageId;
    std::optional<JSON> lastEntry;
    std::optional<QString> waitingReason;
    std::optional<double> createdAt;
    std::optional<QString> purpose;
    QStringList conversationPartnerIds;
    std::optional<double> updatedAt;
    RosterStamp stamp;

    // An agent from the service's object; none unless it is an object with a
    // non-empty string "id". Members of the wrong kind count as missing.
    static std::optional<Agent> fromJSON(const JSON& value);

    // The chief of staff among `agents`: titled "chief of staff" or "coo"
    // (trimmed, any case); the earliest created wins, ties keep array order.
    static std::optional<Agent> chiefOfStaff(const QList<Agent>& agents);

    // Stable sort, most recent activity first; no activity counts as 0.
    static void sortByRecentActivity(QList<Agent>& agents);
    static QList<Agent> sortedByRecentActivity(QList<Agent> agents);

    // The title as shown: the chief of staff's title is localised.
    QString displayTitle() const;
    // The description as shown: the stock chief-of-staff sentence is localised.
    QString displayDescription() const;
    // The line under the agent in the sidebar.
    QString subtitle() const;

    // A picture of its own or a stock face: a non-empty avatarDataURL or
    // avatarVersion.
    bool hasAvatar() const;
    // A group chat that lives here: neither shared nor hosted elsewhere.
    bool isLocalGroup() const { return isGroup && !isSharedRoom && !isRemoteRoom; }
    // Working on a turn or writing a message.
    bool isBusy() const { return isRunningTurn || isComposing; }

    // Every field but the stamp.
    bool operator==(const Agent& other) const;

    // Defined in Agent.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    Agent();
    Agent(const Agent& other);
    Agent(Agent&& other) noexcept;
    Agent& operator=(const Agent& other);
    Agent& operator=(Agent&& other) noexcept;
    ~Agent();
};

size_t qHash(const Agent& agent, size_t seed = 0);

} // namespace pelmar
