/*
 * Decodes dashboard notices and their buttons from JSON, and derives from the stored fields what a
 * view shows. Decoding is lenient: a tray needs only its id, and a button that can't be read is
 * left out without losing the tray. The raw title and detail stay in the tray, and the shown
 * variants replace technical wording each time they are asked for.
 */
#include "core/transcript/Tray.h"

#include "core/agents/PlainWords.h"
#include "core/wire/JSONRead.h"
#include "core/common/L10n.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<Tray::Action> Tray::Action::fromJSON(const JSON& value)
{
    using namespace JSONRead;
    if (!value.objectPtr())
        return std::nullopt;
    const QString label = stringOr(value, u"label");
    const QString* kind = string(value, u"kind");
    if (!kind)
        return std::nullopt;
    if (*kind == u"open-url") {
        const QString* url = string(value, u"url");
        if (!url)
            return std::nullopt;
        // The view opens this address in the browser: https only (an empty
        // address opens nothing).
        if (!url->isEmpty() && !url->startsWith(u"https://", Qt::CaseInsensitive))
            return std::nullopt;
        return Action{OpenURL{label, *url}};
    }
    if (*kind == u"dashboard-action") {
        const QString* action = string(value, u"action");
        if (!action)
            return std::nullopt;
        QMap<QString, QString> args;
        // Only string arguments are kept; a number, a flag or a nested value is dropped while the
        // action stays.
        if (const JSON* object = JSONRead::object(value, u"args"))
            for (const auto& member : *object->objectPtr())
                if (const QString* s = member.value.stringPtr())
                    args.insert(member.key, *s);
        return Action{Dashboard{label, *action, args, optString(value, u"successMessage")}};
    }
    // A button of an unknown kind is not shown at all.
    return std::nullopt;
}

std::optional<Tray> Tray::fromJSON(const JSON& value)
{
    using namespace JSONRead;
    if (!value.objectPtr())
        return std::nullopt;
    const auto id = text(value, u"id");
    if (!id)
        return std::nullopt;
    Tray tray;
    tray.id = *id;
    tray.kind = stringOr(value, u"kind");
    tray.agentId = optString(value, u"agentId");
    tray.title = stringOr(value, u"title");
    tray.detail = stringOr(value, u"detail");
    tray.requestId = optString(value, u"requestId");
    tray.errorKind = optString(value, u"errorKind");
    tray.count = whole(value, u"count");
    if (const JSON::Array* actions = array(value, u"actions"))
        for (const JSON& element : *actions)
            if (auto action = Action::fromJSON(element))
                tray.actions.append(std::move(*action));
    return tray;
}

QString Tray::shownTitle() const
{
    // Looked up on the first call and kept for the life of the process.
    static const QString fallback = L10n::string("Something went wrong");
    return PlainWords::orFallback(title, fallback);
}

QString Tray::shownDetail() const
{
    return PlainWords::orFallback(detail, PlainWords::agentUnavailable());
}

QList<Tray::Action> Tray::shownActions() const
{
    // One technical text, title or detail, is enough to hide the buttons; the stored actions stay
    // as they are.
    if (PlainWords::looksTechnical(detail) || PlainWords::looksTechnical(title))
        return {};
    return actions;
}

std::optional<QString> Tray::countBadge() const
{
    // No count, 1, 0 and negative counts give no badge.
    if (!count || *count < 2)
        return std::nullopt;
    return QStringLiteral("\u00d7%1").arg(*count);
}

std::optional<QString> Tray::requestKey() const
{
    // An empty id counts as none, so a key that is returned is never empty.
    if (requestId && !requestId->isEmpty())
        return requestId;
    return std::nullopt;
}

size_t qHash(const Tray& tray, size_t seed)
{
    // Covers only part of what equality compares. Equal trays hash alike, while trays that differ
    // only in, say, the agent or the content of a button collide and are told apart by equality.
    return qHashMulti(seed, tray.id, tray.kind, tray.title, tray.detail, tray.count.value_or(0), tray.actions.size());
}

} // namespace pelmar
