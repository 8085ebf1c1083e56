#include "core/localexec/LocalAsk.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<LocalAsk> LocalAsk::fromEntry(const Entry& entry)
{
    if (!entry.is(EntryKind::SendMessage))
        return std::nullopt;
    using namespace JSONRead;
    const JSON& message = at(entry.raw, u"message");
    if (!hasText(message, u"type", u"local-tool-permission"))
        return std::nullopt;
    const JSON* ask = member(message, u"ask");
    if (!ask)
        return std::nullopt;
    return LocalAsk{entry.id, stringOr(*ask, u"requestId"), stringOr(*ask, u"action"), stringOr(*ask, u"target"),
                    stringOr(*ask, u"status", QStringLiteral("pending"))};
}

std::optional<LocalAsk> LocalAsk::firstPending(const QList<Entry>& entries)
{
    for (const Entry& entry : entries)
        if (auto ask = fromEntry(entry); ask && ask->status == u"pending")
            return ask;
    return std::nullopt;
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
