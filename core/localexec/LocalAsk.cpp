#include "core/localexec/LocalAsk.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"

namespace pelmar {

namespace {

QString stringOr(const JSON& object, QStringView key, const QString& fallback)
{
    const JSON* member = object.find(key);
    const QString* s = member ? member->stringPtr() : nullptr;
    return s ? *s : fallback;
}

} // namespace

std::optional<LocalAsk> LocalAsk::fromEntry(const Entry& entry)
{
    if (entry.kind != u"send-message" || !entry.raw.objectPtr())
        return std::nullopt;
    const JSON* message = entry.raw.find(u"message");
    if (!message)
        return std::nullopt;
    const JSON* type = message->find(u"type");
    if (!type || !type->stringPtr() || *type->stringPtr() != u"local-tool-permission")
        return std::nullopt;
    const JSON* ask = message->find(u"ask");
    if (!ask)
        return std::nullopt;
    return LocalAsk{entry.id, stringOr(*ask, u"requestId", {}), stringOr(*ask, u"action", {}),
                    stringOr(*ask, u"target", {}), stringOr(*ask, u"status", QStringLiteral("pending"))};
}

QString LocalAsk::statusText(const QString& status)
{
    if (status == u"always")
        return L10n::string("Pelmar can run commands on your computer.");
    if (status == u"never")
        return L10n::string("Pelmar cannot run commands on your computer.");
    if (status == u"denied" || status == u"expired")
        return L10n::string("Pelmar was not allowed to run commands on your computer.");
    return L10n::string("Pelmar can run commands on your computer this time.");
}

} // namespace pelmar
