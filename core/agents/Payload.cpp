#include "core/agents/Payload.h"

namespace pelmar::Payload {

namespace {

const JSON* member(const JSON& raw, QStringView key)
{
    return raw.objectPtr() ? raw.find(key) : nullptr;
}

} // namespace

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
    if (const JSON* value = member(raw, u"content"); value && value->stringPtr())
        return *value->stringPtr();
    return std::nullopt;
}

std::optional<double> timestampMs(const JSON& raw)
{
    if (const JSON* value = member(raw, u"timestampMs"))
        return value->numberValue();
    return std::nullopt;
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
    if (const JSON* value = member(raw, u"role"))
        return value->nonEmptyString();
    return std::nullopt;
}

QList<Reaction> reactions(const JSON& raw)
{
    QList<Reaction> result;
    const JSON* list = member(raw, u"reactions");
    if (!list || !list->arrayPtr())
        return result;
    for (const JSON& element : *list->arrayPtr()) {
        if (!element.objectPtr())
            continue;
        const JSON* emoji = element.find(u"emoji");
        const QString* emojiText = emoji ? emoji->stringPtr() : nullptr;
        if (!emojiText || emojiText->isEmpty())
            continue;
        const JSON* by = element.find(u"by");
        const QString* byText = by ? by->stringPtr() : nullptr;
        result.append({*emojiText, byText ? *byText : QString()});
    }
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
