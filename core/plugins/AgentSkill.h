#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// One skill of an agent (a "workflow" to the service), identified by its id.
struct AgentSkill {
    QString id;
    QString name;
    // When to use the skill.
    QString description;
    // The instructions the skill follows.
    QString body;
    // Exactly as received, a JSON null included; absent only when missing.
    std::optional<JSON> trigger;
    std::optional<QString> sourceRef;
    // "workflow" (made in the agent), "plugin" (from a plugin), "managed"
    // (set by the organization); other words are carried through.
    QString source;
    bool publishedByCurrentUser = false;
    std::optional<QString> pluginId;
    bool isEnabledForAgent = true;

    bool operator==(const AgentSkill&) const = default;

    // None unless `value` is an object with a non-empty "id".
    static std::optional<AgentSkill> decode(const JSON& value);

    // Made in the agent, or published from a plugin by the user.
    bool isOwnSkill() const;
    bool isOwnOrManaged() const;
    // "Created locally · <description>", "Published · Skill".
    QString originText() const;
    // "Private skill", "Shared with your team", "Managed by your organization".
    QString ownershipText() const;
};

} // namespace pelmar
