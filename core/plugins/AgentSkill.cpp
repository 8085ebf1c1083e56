/*
 * Decodes one skill from the service and derives from its source who it belongs to and how that is
 * worded. `decode` refuses a value without an id and gives the other fields fallbacks; the
 * ownership methods then go by `source`, and `isOwnSkill` also by who published it.
 */
#include "core/plugins/AgentSkill.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<AgentSkill> AgentSkill::decode(const JSON& value)
{
    using namespace JSONRead;
    if (!value.objectPtr())
        return std::nullopt;
    std::optional<QString> id = text(value, u"id");
    if (!id)
        return std::nullopt;
    AgentSkill skill;
    skill.id = *id;
    skill.name = stringOr(value, u"name");
    skill.description = stringOr(value, u"description");
    skill.body = stringOr(value, u"body");
    if (const JSON* trigger = value.find(u"trigger"))
        skill.trigger = *trigger;
    skill.sourceRef = text(value, u"sourceRef");
    // A skill that names no source counts as "workflow", and so as the user's own.
    skill.source = stringOr(value, u"source", QStringLiteral("workflow"));
    skill.publishedByCurrentUser = flag(value, u"publishedByCurrentUser");
    skill.pluginId = text(value, u"pluginId");
    const JSON* enabled = value.find(u"isEnabledForAgent");
    // A missing or non-boolean value means enabled: a skill is off just when the service says so.
    skill.isEnabledForAgent = (enabled ? enabled->boolValue() : std::nullopt).value_or(true);
    return skill;
}

bool AgentSkill::isOwnSkill() const
{
    return source == u"workflow" || (source == u"plugin" && publishedByCurrentUser);
}

bool AgentSkill::isOwnOrManaged() const
{
    return isOwnSkill() || source == u"managed";
}

QString AgentSkill::originText() const
{
    const QString origin = source == u"plugin" ? L10n::string("Published") : L10n::string("Created locally");
    return origin + QStringLiteral(" · ") + (description.isEmpty() ? L10n::string("Skill") : description);
}

QString AgentSkill::ownershipText() const
{
    if (source == u"plugin")
        return L10n::string("Shared with your team");
    if (source == u"managed")
        return L10n::string("Managed by your organization");
    // Sources other than the two above, unknown words included, read as private.
    return L10n::string("Private skill");
}

} // namespace pelmar
