/*
 * Picks single parts out of an entry's raw object, turning a missing or unfit member into an empty
 * result. The participant readers share party(), which leaves the test of the id to
 * Party::fromJSON, while the other readers rest on field() or directly on JSONRead. No state is
 * kept between calls, and results are copies that do not depend on `raw` staying alive.
 */
#include "core/agents/Payload.h"

#include "core/wire/JSONRead.h"

namespace pelmar::Payload {

using namespace JSONRead;

std::optional<JSON> field(const JSON& raw, QStringView key)
{
    if (const JSON* value = member(raw, key))
        return *value;
    return std::nullopt;
}

std::optional<Party> party(const JSON& raw, QStringView key)
{
    if (const JSON* value = member(raw, key))
        return Party::fromJSON(*value);
    return std::nullopt;
}

// Must apply the same id test as Party::fromJSON, so that it agrees with party(); it just avoids
// building the strings.
bool hasParty(const JSON& raw, QStringView key)
{
    const JSON* value = member(raw, key);
    return value && textPtr(*value, u"id");
}

std::optional<Party> author(const JSON& raw)
{
    return party(raw, u"author");
}

std::optional<Party> fromAgent(const JSON& raw)
{
    return party(raw, u"fromAgent");
}

std::optional<Party> toAgent(const JSON& raw)
{
    return party(raw, u"toAgent");
}

std::optional<Party> counterpart(const JSON& raw)
{
    if (auto to = toAgent(raw))
        return to;
    return fromAgent(raw);
}

std::optional<QString> content(const JSON& raw)
{
    return optString(raw, u"content");
}

std::optional<double> timestampMs(const JSON& raw)
{
    return number(raw, u"timestampMs");
}

std::optional<JSON> message(const JSON& raw)
{
    return field(raw, u"message");
}

std::optional<JSON> event(const JSON& raw)
{
    return field(raw, u"event");
}

std::optional<QString> role(const JSON& raw)
{
    return text(raw, u"role");
}

QList<Reaction> reactions(const JSON& raw)
{
    QList<Reaction> result;
    if (const JSON::Array* list = array(raw, u"reactions"))
        for (const JSON& element : *list)
            if (const QString* emoji = textPtr(element, u"emoji"))
                result.append({*emoji, stringOr(element, u"by")});
    return result;
}

QStringList ownReactions(const JSON& raw)
{
    QStringList result;
    for (const Reaction& reaction : reactions(raw))
        if (reaction.by == u"me" || reaction.by == u"user")
            result.append(reaction.emoji);
    return result;
}

} // namespace pelmar::Payload
