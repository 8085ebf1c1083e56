/*
 * Reads a payload into a card and works out its title and colours against a roster. title and
 * colours look the agent up by id on each call, so a renamed agent appears under its current name.
 * For an agent not in the roster, title falls back on the name from the payload, but colours gives
 * nothing.
 */
#include "core/agents/JoinedCard.h"

#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"
#include "core/wire/JSONRead.h"
#include "core/common/L10n.h"

#include <QHashFunctions>

namespace pelmar {

namespace {

// Each of r, g and b moved `amount` of the way toward `target`; the
// opacity stays.
RGB toward(const RGB& c, double target, double amount)
{
    return {c.r + (target - c.r) * amount, c.g + (target - c.g) * amount, c.b + (target - c.b) * amount, c.a};
}

} // namespace

// A channel of 0.5 becomes 0.58 in top, 0.38 in bottom and 0.225 in deep. Channels between 0 and 1
// stay in that range because each moves only part of the way to 1 or 0.
JoinedCard::Colours::Colours(const RGB& base)
    : top(toward(base, 1, 0.16)), bottom(toward(base, 0, 0.24)), deep(toward(base, 0, 0.55))
{
}

std::optional<JoinedCard::Colours> JoinedCard::Colours::forFace(const std::optional<AgentFace>& face)
{
    if (!face || !face->backdrop)
        return std::nullopt;
    return Colours(*face->backdrop);
}

const QString& JoinedCard::goToChatLabel()
{
    // Looked up on the first call and kept for the life of the process, so a later change of
    // language does not reach it.
    static const QString text = L10n::string("Go to Chat");
    return text;
}

const QString& JoinedCard::viewProfileLabel()
{
    static const QString text = L10n::string("View Profile");
    return text;
}

std::optional<JoinedCard> JoinedCard::parse(const JSON& payload)
{
    const QString* agentId = JSONRead::textPtr(payload, u"agentId");
    const auto name = JSONRead::trimmed(payload, u"name");
    if (!agentId || !name || name->isEmpty())
        return std::nullopt;
    // The line is not checked, so an empty one does not reject the card.
    return JoinedCard{*agentId, *name, JSONRead::stringOr(payload, u"line").trimmed()};
}

QString JoinedCard::headline(const QString& name)
{
    // The name goes in after the pattern is localised, so a translation can place it anywhere in
    // the sentence.
    return L10n::string("%1 just joined your team").arg(name);
}

std::optional<Agent> JoinedCard::agent(const QList<Agent>& roster) const
{
    for (const Agent& candidate : roster)
        if (candidate.id == agentId)
            return candidate;
    return std::nullopt;
}

QString JoinedCard::title(const QList<Agent>& roster) const
{
    const std::optional<Agent> found = agent(roster);
    return headline(found ? found->name : name);
}

std::optional<JoinedCard::Colours> JoinedCard::colours(const QList<Agent>& roster, const FacesCatalogue& faces) const
{
    const std::optional<Agent> found = agent(roster);
    if (!found)
        return std::nullopt;
    return Colours::forFace(AgentFaces::shownFace(*found, faces));
}

size_t qHash(const JoinedCard::Colours& colours, size_t seed)
{
    // Covers the same three members that equality compares, so equal colours hash alike.
    return qHashMulti(seed, colours.top, colours.bottom, colours.deep);
}

} // namespace pelmar
