/*
 * Decodes roster entries and supplies the ordering, lookup, display and hashing built on them.
 * Agent::fromJSON fills an entry field by field and settles the fallbacks between related members,
 * so later code reads plain fields and need not look at the JSON again. The sorting and
 * chief-of-staff helpers work on whole lists of decoded agents. The display methods translate only
 * stock wording and return other text as it stands. A new field has to be considered in both
 * fromJSON and qHash.
 */
#include "core/agents/Agent.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// Floored when finite and below 1e15 in magnitude, else 0.
qint64 readUnreadCount(const JSON& value)
{
    const auto n = JSONRead::number(value, u"unreadCount");
    // The size test comes before the cast because converting a double that does not fit in qint64
    // is undefined. Flooring turns 2.7 into 2 and -0.5 into -1.
    if (!n || !std::isfinite(*n) || std::fabs(*n) >= 1e15)
        return 0;
    return qint64(std::floor(*n));
}

} // namespace

// A missing sequence number reads as 0, the same as a stated 0.
RosterStamp RosterStamp::fromJSON(const JSON& value)
{
    return {JSONRead::stringOr(value, u"snapshotEpoch"), JSONRead::number(value, u"snapshotSeq").value_or(0)};
}

// Only the id is required. Each other member has a default or stays empty, so an incomplete object
// still yields an agent.
std::optional<Agent> Agent::fromJSON(const JSON& value)
{
    using namespace JSONRead;
    auto id = text(value, u"id");
    if (!id)
        return std::nullopt;

    Agent a;
    a.id = *id;
    a.name = stringOr(value, u"name");
    a.title = stringOr(value, u"title");
    a.description = stringOr(value, u"description");
    a.colour = text(value, u"avatarColor");
    a.avatarDataURL = text(value, u"avatarDataUrl");
    a.avatarVersion = text(value, u"avatarVersion");
    a.avatarShape = text(value, u"avatarShape");
    a.isGroup = flag(value, u"isGroup");
    a.memberIds = texts(value, u"memberIds");
    a.lastMessagePreview = text(value, u"lastMessagePreview");
    a.lastActivityAt = positive(value, u"lastActivityAt");
    // An entry without a usable activity time is sorted by its update time instead. The updatedAt
    // field itself is read separately below and stays as sent.
    if (!a.lastActivityAt)
        a.lastActivityAt = positive(value, u"updatedAt");
    a.hasUnread = flag(value, u"hasUnread");
    a.unreadCount = readUnreadCount(value);
    // The two running flags stand in for each other: if only isRunning is sent as true, both
    // become true, while two sent values are each kept. The optional is held here because
    // isRunning is filled in only after isRunningTurn is known.
    const auto isRunning = boolean(value, u"isRunning");
    a.isRunningTurn = boolean(value, u"isRunningTurn").value_or(isRunning.value_or(false));
    a.isComposing = flag(value, u"isComposingMessage");
    const JSON& activity = at(value, u"currentActivity");
    a.activityLabel = text(activity, u"label");
    a.isHidden = flag(value, u"isHiddenFromSidebar");
    // Notifications stay on unless the answer holds an explicit Boolean false.
    a.notifyOnUpdates = boolean(value, u"notifyOnUpdatesEnabled").value_or(true);
    a.voiceId = text(value, u"voiceId");
    a.isRemoteRoom = nonNull(value, u"remoteRoom");
    a.isSharedRoom = flag(value, u"isSharedRoom") || textPtr(value, u"sharedRoomId");
    a.isRunning = isRunning.value_or(a.isRunningTurn);
    // Being present and not null is what marks the agent as waiting; the content matters only for
    // the reason. An entry without a reason therefore still waits, with waitingReason empty.
    const JSON* awaiting = nonNull(value, u"awaitingUserResponse");
    a.awaitingUserResponse = awaiting;
    a.activityKind = text(activity, u"kind");
    a.activityTool = text(activity, u"tool");
    a.activityDetail = text(activity, u"detail");
    a.activityTarget = text(activity, u"target");
    a.lastMessageId = text(value, u"lastMessageId");
    if (const JSON* last = nonNull(value, u"lastEntry"))
        a.lastEntry = *last;
    a.waitingReason = awaiting ? text(*awaiting, u"reason") : std::nullopt;
    a.createdAt = number(value, u"createdAt");
    a.purpose = text(value, u"purpose");
    a.conversationPartnerIds = strings(value, u"conversationPartnerIds");
    a.updatedAt = number(value, u"updatedAt");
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

// Returns a copy, so the result stays valid when the list changes. The pointer used during the
// search refers into the list and does not leave this method.
std::optional<Agent> Agent::chiefOfStaff(const QList<Agent>& agents)
{
    const Agent* best = nullptr;
    for (const Agent& agent : agents) {
        if (!isChiefTitle(agent.title))
            continue;
        // A missing creation time counts as 0 and so comes ahead of any positive one. The strict
        // comparison is what leaves the first of two equal candidates in place.
        if (!best || agent.createdAt.value_or(0) < best->createdAt.value_or(0))
            best = &agent;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

// Activity times of 300, none and 500 come out as 500, 300, none. The comparison must stay strict,
// as std::stable_sort requires.
void Agent::sortByRecentActivity(QList<Agent>& agents)
{
    std::stable_sort(agents.begin(), agents.end(), [](const Agent& a, const Agent& b) {
        return a.lastActivityAt.value_or(0) > b.lastActivityAt.value_or(0);
    });
}

// Takes the list by value, so sorting leaves the caller's list in its old order.
QList<Agent> Agent::sortedByRecentActivity(QList<Agent> agents)
{
    sortByRecentActivity(agents);
    return agents;
}

bool Agent::hasAvatar() const
{
    return (avatarDataURL && !avatarDataURL->isEmpty()) || (avatarVersion && !avatarVersion->isEmpty());
}

// Looser than a plain comparison, so " chief of staff " is shown in the standard form. "COO" also
// marks a chief for chiefOfStaff but is displayed unchanged.
QString Agent::displayTitle() const
{
    if (title.trimmed().toLower() == u"chief of staff")
        return L10n::string("Chief of Staff");
    return title;
}

// The comparison is exact and the same sentence serves as the translation key. Rewording it here
// stops the match for agents that still carry the old text.
QString Agent::displayDescription() const
{
    static const char* const stock = "Your Chief of Staff: manages your other Agents and pulls you in for decisions.";
    if (description == QLatin1String(stock))
        return L10n::string(stock);
    return description;
}

namespace {

// Mixes in whether a value is present before the value itself, so an absent string and a present
// but empty one feed different input to the hash.
template <typename T>
void combine(QtPrivate::QHashCombine& hash, size_t& seed, const std::optional<T>& value)
{
    seed = hash(seed, value.has_value());
    if (value)
        seed = hash(seed, *value);
}

} // namespace

// A field left out here only costs extra collisions, but hashing something that equality ignores
// would let equal agents land in different buckets. Each step feeds on the previous seed, so the
// order of the lines affects the result.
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

// The moves are noexcept so that containers can move agents when they grow instead of copying all
// these strings.
Agent::Agent() = default;
Agent::Agent(const Agent& other) = default;
Agent::Agent(Agent&& other) noexcept = default;
Agent& Agent::operator=(const Agent& other) = default;
Agent& Agent::operator=(Agent&& other) noexcept = default;
Agent::~Agent() = default;
// The default compares member by member, so how the stamp counts is settled by RosterStamp's own
// equality.
bool Agent::operator==(const Agent& other) const = default;

} // namespace pelmar
