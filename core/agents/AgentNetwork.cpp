// The links, activity, order and view transform of the agent network.
#include "core/agents/AgentNetwork.h"

#include "core/agents/Agent.h"
#include "core/base/Collation.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pelmar::AgentNetwork {

const View View::identity{};

QString rawValue(EdgeKind kind)
{
    return kind == EdgeKind::message ? QStringLiteral("message") : QStringLiteral("membership");
}

// Covers every field that equality compares; the kind goes in as its text, so the hash does not
// depend on the enumerators' order.
size_t qHash(const Edge& edge, size_t seed)
{
    return qHashMulti(seed, edge.key, edge.sourceId, edge.targetId, rawValue(edge.kind));
}

QList<Edge> edges(const QList<Agent>& agents)
{
    // Gathered in full before any link is made, so an agent may refer to one that comes later in
    // the roster. Ids outside the roster get no link.
    QSet<QString> ids;
    for (const Agent& agent : agents)
        ids.insert(agent.id);
    QList<Edge> result;
    QSet<QString> seen;
    auto add = [&](Edge edge) {
        if (seen.contains(edge.key))
            return;
        seen.insert(edge.key);
        result.append(std::move(edge));
    };
    for (const Agent& agent : agents) {
        if (agent.isGroup) {
            for (const QString& member : agent.memberIds)
                if (member != agent.id && ids.contains(member))
                    add({u"member::" + agent.id + u"::" + member, agent.id, member, EdgeKind::membership});
        } else {
            for (const QString& partner : agent.conversationPartnerIds) {
                if (partner == agent.id || !ids.contains(partner))
                    continue;
                // Sorting the pair gives both sides the same key: when "a" and "b" list each
                // other, each yields "msg::a::b" and the second is dropped by add.
                const bool ownIsLower = agent.id < partner;
                const QString& lower = ownIsLower ? agent.id : partner;
                const QString& higher = ownIsLower ? partner : agent.id;
                add({u"msg::" + lower + u"::" + higher, lower, higher, EdgeKind::message});
            }
        }
    }
    return result;
}

Activity edgeActivity(const Edge& edge, const QHash<QString, Agent>& agentsById, double nowMs)
{
    const auto source = agentsById.constFind(edge.sourceId);
    const auto target = agentsById.constFind(edge.targetId);
    if (source == agentsById.cend() || target == agentsById.cend())
        return Activity::idle;
    if (source->isRunning && target->isRunning && !source->awaitingUserResponse && !target->awaitingUserResponse)
        return Activity::talking;
    // The older update decides, so both agents must have changed within the last two minutes. With
    // now at 1000000 and updates at 990000 and 870000, the gap is 130000 and the link is idle. A
    // missing time counts as 0.
    const double older = std::min(source->updatedAt.value_or(0), target->updatedAt.value_or(0));
    if (nowMs - older <= 120000)
        return Activity::recent;
    return Activity::idle;
}

// The order of the tests is the priority: an agent that is running but awaits the user shows as
// waiting, not working.
State state(const Agent& agent)
{
    if (agent.awaitingUserResponse)
        return State::waiting;
    if (agent.isComposing)
        return State::typing;
    if (agent.isRunning)
        return State::working;
    return State::idle;
}

QStringList orderedIds(const QList<Agent>& agents)
{
    // Ids are ordered the same way for every user: a fixed locale, not theirs.
    auto compareIds = [](const QString& a, const QString& b) { return Collation::compare(a, b); };
    // Sorts pointers into the caller's list, which avoids copying whole agents; they are used only
    // within this call.
    QList<const Agent*> sorted;
    sorted.reserve(agents.size());
    for (const Agent& agent : agents)
        sorted.append(&agent);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Agent* a, const Agent* b) {
        const double ca = a->createdAt.value_or(0), cb = b->createdAt.value_or(0);
        if (ca != cb)
            return ca < cb;
        return compareIds(a->id, b->id) < 0;
    });
    QStringList ids;
    ids.reserve(sorted.size());
    for (const Agent* agent : sorted)
        ids.append(agent->id);
    return ids;
}

namespace {

double limited(double value, double lower, double upper)
{
    // Raised to the lower bound first, then lowered to the upper.
    return std::min(std::max(value, lower), upper);
}

} // namespace

View View::clamped(double width, double height, double slack) const
{
    // The scale is limited first because the offset bounds depend on it. For width 1000, scale 2
    // and slack 0.1, x may run from -1100 to 100.
    const double s = limited(scale, 1, 3);
    return {s, limited(x, width * (1 - s) - width * slack, width * slack),
            limited(y, height * (1 - s) - height * slack, height * slack)};
}

View View::panned(double dx, double dy, double width, double height, double slack) const
{
    return View{scale, x + dx, y + dy}.clamped(width, height, slack);
}

View View::zoomed(double factor, double anchorX, double anchorY, double width, double height) const
{
    const double s = limited(scale * factor, 1, 3);
    // Uses the limited scale rather than the raw factor, so zooming on at the limit gives a ratio
    // of 1 and does not shift the chart. The current scale must not be zero. From scale 1 and x 0,
    // factor 2 at anchor 100 gives x -100, and canvas point 100 still shows at 2 * 100 - 100 =
    // 100.
    const double r = s / scale;
    const double nx = anchorX - (anchorX - x) * r;
    const double ny = anchorY - (anchorY - y) * r;
    // No slack here, unlike panned: any gap left by panning past an edge closes on the next zoom,
    // and near an edge this limit wins over keeping the anchor still.
    return {s, limited(nx, width * (1 - s), 0), limited(ny, height * (1 - s), 0)};
}

double wheelZoomFactor(double delta, int deltaUnit, bool boosted)
{
    // The sign is turned, so a negative delta enlarges. The exponential makes equal and opposite
    // deltas cancel out: -100 pixels gives about 1.22 and 100 gives about 0.82.
    const double v = deltaUnit == 1 ? delta * -16 : deltaUnit == 2 ? delta * -100 : -delta;
    return std::exp((boosted ? 0.01 : 0.002) * v);
}

bool isDrag(double dx, double dy)
{
    // Measures the straight distance, so (3, 3) at about 4.24 is a drag, while (4, 0) at exactly 4
    // is still a click.
    return std::sqrt(dx * dx + dy * dy) > 4;
}

} // namespace pelmar::AgentNetwork
