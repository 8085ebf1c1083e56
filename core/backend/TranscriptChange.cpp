/*
 * Turns pushed transcript payloads into one of three changes and applies a change to a list of
 * entries. `decode` maps "appended" and "updated" to Upsert, "removed" to Remove, and "snapshot"
 * and "cleared" to Replace. `applied` works on its own copy of the list, so the caller must keep
 * what it returns.
 */
#include "core/backend/TranscriptChange.h"

#include "core/wire/JSONRead.h"

namespace pelmar {

const QString& TranscriptChange::agentId() const
{
    // The spelled-out return type matters: without it the lambda would return a copy, and the
    // reference handed out would dangle.
    return std::visit([](const auto& change) -> const QString& { return change.agentId; }, value);
}

std::optional<TranscriptChange> TranscriptChange::decode(const JSON& payload)
{
    const QString* type = JSONRead::string(payload, u"type");
    if (!type)
        return std::nullopt;

    // A snapshot names its agent in a different member, so it is handled before `agentId` is
    // required.
    if (*type == u"snapshot") {
        const auto agentId = JSONRead::text(payload, u"activeAgentId");
        const JSON* entries = payload.find(u"entries");
        if (!agentId || !entries || !entries->arrayPtr())
            return std::nullopt;
        QList<Entry> kept;
        // An element that cannot be read is skipped and the others keep their order. A payload
        // without an `entries` array was refused above, so it does not empty the transcript; an
        // empty array does.
        for (const JSON& element : *entries->arrayPtr()) {
            if (auto entry = Entry::fromJSON(element))
                kept.append(std::move(*entry));
        }
        return TranscriptChange(Replace{*agentId, std::move(kept)});
    }

    const auto agentId = JSONRead::text(payload, u"agentId");
    if (!agentId)
        return std::nullopt;
    if (*type == u"appended" || *type == u"updated") {
        const JSON* member = payload.find(u"entry");
        auto entry = member ? Entry::fromJSON(*member) : std::nullopt;
        if (!entry)
            return std::nullopt;
        return TranscriptChange(Upsert{*agentId, std::move(*entry)});
    }
    if (*type == u"removed") {
        auto entryId = JSONRead::text(payload, u"id");
        if (!entryId)
            entryId = JSONRead::text(payload, u"entryId");
        if (!entryId)
            return std::nullopt;
        return TranscriptChange(Remove{*agentId, *entryId});
    }
    if (*type == u"cleared")
        return TranscriptChange(Replace{*agentId, {}});
    return std::nullopt;
}

QList<Entry> TranscriptChange::applied(QList<Entry> entries) const
{
    if (const auto* upsert = std::get_if<Upsert>(&value)) {
        // With ids [a, b], an upsert of b replaces the second entry in place and one of c gives
        // [a, b, c], so a repeated append adds no duplicate.
        for (Entry& entry : entries) {
            if (entry.id == upsert->entry.id) {
                entry = upsert->entry;
                return entries;
            }
        }
        entries.append(upsert->entry);
        return entries;
    }
    if (const auto* remove = std::get_if<Remove>(&value)) {
        entries.removeIf([&](const Entry& entry) { return entry.id == remove->entryId; });
        return entries;
    }
    return std::get<Replace>(value).entries;
}

TranscriptChange::TranscriptChange(const TranscriptChange& other) = default;
TranscriptChange::TranscriptChange(TranscriptChange&& other) noexcept = default;
TranscriptChange& TranscriptChange::operator=(const TranscriptChange& other) = default;
TranscriptChange& TranscriptChange::operator=(TranscriptChange&& other) noexcept = default;
TranscriptChange::~TranscriptChange() = default;
bool TranscriptChange::operator==(const TranscriptChange& other) const = default;

} // namespace pelmar
