#include "core/agents/Agent.h"

#include "core/common/L10n.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

const QString* string(const JSON* value)
{
    return value ? value->stringPtr() : nullptr;
}

std::optional<QString> nonEmpty(const JSON* value)
{
    if (const QString* s = string(value); s && !s->isEmpty())
        return *s;
    return std::nullopt;
}

std::optional<bool> boolean(const JSON* value)
{
    return value ? value->boolValue() : std::nullopt;
}

std::optional<double> number(const JSON* value)
{
    return value ? value->numberValue() : std::nullopt;
}

std::optional<double> positive(const JSON* value)
{
    if (auto n = number(value); n && *n > 0)
        return n;
    return std::nullopt;
}

const JSON* member(const JSON* parent, QStringView key)
{
    return parent && parent->objectPtr() ? parent->find(key) : nullptr;
}

qint64 readUnreadCount(const JSON* value)
{
    const auto n = number(value);
    if (!n || !std::isfinite(*n) || std::fabs(*n) >= 1e15)
        return 0;
    return qint64(std::floor(*n));
}

bool presentNotNull(const JSON* value)
{
    return value && !value->isNull();
}

} // namespace

RosterStamp RosterStamp::fromJSON(const JSON& value)
{
    RosterStamp stamp;
    if (const QString* epoch = string(value.find(u"snapshotEpoch")))
        stamp.epoch = *epoch;
    stamp.seq = number(value.find(u"snapshotSeq")).value_or(0);
    return stamp;
}

std::optional<Agent> Agent::fromJSON(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    auto id = nonEmpty(value.find(u"id"));
    if (!id)
        return std::nullopt;
    auto at = [&](QStringView key) { return value.find(key); };

    Agent a;
    a.id = *id;
    if (const QString* s = string(at(u"name")))
        a.name = *s;
    if (const QString* s = string(at(u"title")))
        a.title = *s;
    if (const QString* s = string(at(u"description")))
        a.description = *s;
    a.colour = nonEmpty(at(u"avatarColor"));
    a.avatarDataURL = nonEmpty(at(u"avatarDataUrl"));
    a.avatarVersion = nonEmpty(at(u"avatarVersion"));
    a.avatarShape = nonEmpty(at(u"avatarShape"));
    a.isGroup = boolean(at(u"isGroup")).value_or(false);
    if (const JSON* members = at(u"memberIds"); members && members->arrayPtr()) {
        for (const JSON& element : *members->arrayPtr())
            if (const QString* s = element.stringPtr(); s && !s->isEmpty())
                a.memberIds.append(*s);
    }
    a.lastMessagePreview = nonEmpty(at(u"lastMessagePreview"));
    a.lastActivityAt = positive(at(u"lastActivityAt"));
    if (!a.lastActivityAt)
        a.lastActivityAt = positive(at(u"updatedAt"));
    a.hasUnread = boolean(at(u"hasUnread")).value_or(false);
    a.unreadCount = readUnreadCount(at(u"unreadCount"));
    const auto isRunning = boolean(at(u"isRunning"));
    a.isRunningTurn = boolean(at(u"isRunningTurn")).value_or(isRunning.value_or(false));
    a.isComposing = boolean(at(u"isComposingMessage")).value_or(false);
    const JSON* activity = at(u"currentActivity");
    a.activityLabel = nonEmpty(member(activity, u"label"));
    a.isHidden = boolean(at(u"isHiddenFromSidebar")).value_or(false);
    a.notifyOnUpdates = boolean(at(u"notifyOnUpdatesEnabled")).value_or(true);
    a.voiceId = nonEmpty(at(u"voiceId"));
    a.isRemoteRoom = presentNotNull(at(u"remoteRoom"));
    a.isSharedRoom = boolean(at(u"isSharedRoom")) == true || nonEmpty(at(u"sharedRoomId")).has_value();
    a.isRunning = isRunning.value_or(a.isRunningTurn);
    const JSON* awaiting = at(u"awaitingUserResponse");
    a.awaitingUserResponse = presentNotNull(awaiting);
    a.activityKind = nonEmpty(member(activity, u"kind"));
    a.activityTool = nonEmpty(member(activity, u"tool"));
    a.activityDetail = nonEmpty(member(activity, u"detail"));
    a.activityTarget = nonEmpty(member(activity, u"target"));
    a.lastMessageId = nonEmpty(at(u"lastMessageId"));
    if (const JSON* last = at(u"lastEntry"); presentNotNull(last))
        a.lastEntry = *last;
    a.waitingReason = nonEmpty(member(awaiting, u"reason"));
    a.createdAt = number(at(u"createdAt"));
    a.purpose = nonEmpty(at(u"purpose"));
    if (const JSON* partners = at(u"conversationPartnerIds"); partners && partners->arrayPtr()) {
        for (const JSON& element : *partners->arrayPtr())
            if (const QString* s = element.stringPtr())
                a.conversationPartnerIds.append(*s);
    }
    a.updatedAt = number(at(u"updatedAt"));
    a.stamp = RosterStamp::fromJSON(value);
    return a;
}

namespace {

bool isChiefTitle(const QString& title)
{
    const QString t = title.trimmed().toLower();
    return t == u"chief of staff" || t == u"coo";
}

} // namespace

std::optional<Agent> Agent::chiefOfStaff(const QList<Agent>& agents)
{
    const Agent* best = nullptr;
    for (const Agent& agent : agents) {
        if (!isChiefTitle(agent.title))
            continue;
        if (!best || agent.createdAt.value_or(0) < best->createdAt.value_or(0))
            best = &agent;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

void Agent::sortByRecentActivity(QList<Agent>& agents)
{
    std::stable_sort(agents.begin(), agents.end(), [](const Agent& a, const Agent& b) {
        return a.lastActivityAt.value_or(0) > b.lastActivityAt.value_or(0);
    });
}

QList<Agent> Agent::sortedByRecentActivity(QList<Agent> agents)
{
    sortByRecentActivity(agents);
    return agents;
}

QString Agent::displayTitle() const
{
    if (title.trimmed().toLower() == u"chief of staff")
        return L10n::string("Chief of Staff");
    return title;
}

QString Agent::displayDescription() const
{
    static const char* const stock = "Your Chief of Staff: manages your other Agents and pulls you in for decisions.";
    if (description == QLatin1String(stock))
        return L10n::string(stock);
    return description;
}

namespace {

template <typename T>
void combine(QtPrivate::QHashCombine& hash, size_t& seed, const std::optional<T>& value)
{
    seed = hash(seed, value.has_value());
    if (value)
        seed = hash(seed, *value);
}

} // namespace

size_t qHash(const Agent& a, size_t seed)
{
    // Everything except the stamp, so agents that are equal hash alike.
    QtPrivate::QHashCombine hash;
    seed = hash(seed, a.id);
    seed = hash(seed, a.name);
    seed = hash(seed, a.title);
    seed = hash(seed, a.description);
    combine(hash, seed, a.colour);
    combine(hash, seed, a.avatarDataURL);
    combine(hash, seed, a.avatarVersion);
    combine(hash, seed, a.avatarShape);
    seed = hash(seed, a.isGroup);
    seed = hash(seed, a.memberIds);
    combine(hash, seed, a.lastMessagePreview);
    combine(hash, seed, a.lastActivityAt);
    seed = hash(seed, a.hasUnread);
    seed = hash(seed, a.unreadCount);
    seed = hash(seed, a.isRunningTurn);
    seed = hash(seed, a.isComposing);
    combine(hash, seed, a.activityLabel);
    seed = hash(seed, a.isHidden);
    seed = hash(seed, a.notifyOnUpdates);
    combine(hash, seed, a.voiceId);
    seed = hash(seed, a.isRemoteRoom);
    seed = hash(seed, a.isSharedRoom);
    seed = hash(seed, a.isRunning);
    seed = hash(seed, a.awaitingUserResponse);
    combine(hash, seed, a.activityKind);
    combine(hash, seed, a.activityTool);
    combine(hash, seed, a.activityDetail);
    combine(hash, seed, a.activityTarget);
    combine(hash, seed, a.lastMessageId);
    combine(hash, seed, a.lastEntry);
    combine(hash, seed, a.waitingReason);
    combine(hash, seed, a.createdAt);
    combine(hash, seed, a.purpose);
    seed = hash(seed, a.conversationPartnerIds);
    combine(hash, seed, a.updatedAt);
    return seed;
}

} // namespace pelmar
