/*
 * Makes transcript entries for tests with just the payload fields a case needs. The text and
 * tool-call helpers all end in entry(), which stamps the id and kind last, so these override
 * whatever the caller's JSON held under those keys.
 */
#pragma once

#include "core/agents/Entry.h"
#include "core/wire/JSON.h"

#include <QString>

namespace pelmar::test {

// A transcript entry whose payload is `raw` with its "id" and "kind" set.
inline Entry entry(const QString& id, const QString& kind, JSON raw = JSON::object({}))
{
    // The id and kind are stored twice, in the payload and in the Entry itself, and must agree.
    raw = raw.setting(QStringLiteral("id"), id).setting(QStringLiteral("kind"), kind);
    return Entry{id, kind, raw};
}

inline Entry agentText(const QString& id, const QString& content, double ms = 0, JSON extra = JSON::object({}))
{
    JSON raw = extra.setting("message", JSON::object({{"type", "text"}, {"content", content}}));
    // Zero or less leaves timestampMs out altogether, which is how tests get an untimed entry.
    if (ms > 0)
        raw = raw.setting("timestampMs", ms);
    return entry(id, "send-message", raw);
}

inline Entry userText(const QString& id, const QString& content, double ms = 0, JSON extra = JSON::object({}))
{
    // A user's text sits at the top level of the payload, whereas an agent's is nested under
    // "message".
    JSON raw = extra.setting("role", "user").setting("content", content);
    if (ms > 0)
        raw = raw.setting("timestampMs", ms);
    return entry(id, "message", raw);
}

inline Entry toolCall(const QString& id)
{
    return entry(id, "tool-call", JSON::object({{"name", "browser.open"}}));
}

} // namespace pelmar::test
