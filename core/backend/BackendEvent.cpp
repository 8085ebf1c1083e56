#include "core/backend/BackendEvent.h"

#include "core/base/Overloaded.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

using Events = QList<BackendEvent>;

Events roster(const JSON& payload)
{
    const JSON::Array* list = payload.arrayPtr();
    if (!list) {
        const JSON* member = payload.find(u"agents");
        list = member ? member->arrayPtr() : nullptr;
    }
    QList<Agent> agents;
    if (list) {
        for (const JSON& element : *list) {
            if (auto agent = Agent::fromJSON(element))
                agents.append(std::move(*agent));
        }
    }
    return {BackendEvent::Agents{std::move(agents)}};
}

Events upserted(const JSON& payload)
{
    const JSON* member = payload.find(u"agent");
    auto agent = member ? Agent::fromJSON(*member) : std::nullopt;
    if (!agent)
        return {};
    return {BackendEvent::AgentUpserted{std::move(*agent)}};
}

Events transcript(const JSON& payload)
{
    auto change = TranscriptChange::decode(payload);
    if (!change)
        return {};
    return {BackendEvent::Transcript{std::move(*change)}};
}

Events settings(const JSON& payload)
{
    QStringList names;
    for (const JSON& field : JSONRead::elements(payload, u"fields")) {
        if (const QString* name = field.stringPtr(); name && !name->isEmpty())
            names.append(*name);
    }
    return {BackendEvent::SettingsChanged{std::move(names)}};
}

Events automations(const JSON& payload)
{
    auto agentId = JSONRead::text(payload, u"agentId");
    if (!agentId)
        return {};
    return {BackendEvent::Automations{*agentId, JSONRead::elements(payload, u"automations")}};
}

Events subagents(const JSON& payload)
{
    auto parentId = JSONRead::text(payload, u"parentAgentId");
    if (!parentId)
        return {};
    return {BackendEvent::Subagents{*parentId, JSONRead::elements(payload, u"subagents")}};
}

Events outline(const JSON& payload)
{
    auto agentId = JSONRead::text(payload, u"agentId");
    if (!agentId)
        return {};
    // A single "item" (null included) wins over an "items" list.
    QList<JSON> items;
    if (const JSON* item = payload.find(u"item"))
        items = {*item};
    else
        items = JSONRead::elements(payload, u"items");
    Events steps;
    for (const JSON& item : items) {
        if (auto step = BackendEvent::outlineStep(item, *agentId))
            steps.append(std::move(*step));
    }
    return steps;
}

QString phaseWord(MigrationPhase phase)
{
    switch (phase) {
    case MigrationPhase::backingUp:
        return QStringLiteral("backing-up");
    case MigrationPhase::creating:
        return QStringLiteral("creating");
    case MigrationPhase::moving:
        return QStringLiteral("moving");
    case MigrationPhase::cleaningUp:
        return QStringLiteral("cleaning-up");
    case MigrationPhase::wiping:
        return QStringLiteral("wiping");
    case MigrationPhase::done:
        return QStringLiteral("done");
    case MigrationPhase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace

QList<BackendEvent> BackendEvent::decode(const GatewayEvent& event)
{
    const QString& channel = event.channel;
    const JSON& payload = event.payload;
    if (channel == u"agents")
        return roster(payload);
    if (channel == u"agent-upserted")
        return upserted(payload);
    if (channel == u"transcript")
        return transcript(payload);
    if (channel == u"mcp-auth" || channel == u"mcp-servers" || channel == u"tarn:mcp-auth-event")
        return {};
    if (channel == u"host-settings")
        return settings(payload);
    if (channel == u"agents-automation")
        return automations(payload);
    if (channel == u"zezidud-box")
        return payload.objectPtr() ? Events{Computer{payload}} : Events{};
    if (channel == u"box-disk-pressure")
        return {DiskPressure{payload.isNull() ? std::nullopt : std::optional<JSON>(payload)}};
    if (channel == u"computer-action")
        return payload.find(u"agentId") ? Events{ComputerAction{payload}} : Events{};
    if (channel == u"subagents")
        return subagents(payload);
    if (channel == u"tray")
        return payload.objectPtr() ? Events{Tray{payload}} : Events{};
    if (channel == u"outline")
        return outline(payload);
    return {};
}

std::optional<BackendEvent> BackendEvent::outlineStep(const JSON& item, const QString& agentId)
{
    if (Entry::kindOf(JSONRead::stringOr(item, u"kind")) != EntryKind::ToolCall)
        return std::nullopt;
    auto id = JSONRead::text(item, u"id");
    if (!id)
        return std::nullopt;
    auto summary = JSONRead::text(item, u"summary");
    if (!summary)
        summary = JSONRead::text(item, u"name");
    const bool running = JSONRead::hasText(item, u"status", u"running");
    return BackendEvent(Step{agentId, *id, summary.value_or(QString()), running});
}

QString BackendEvent::summary() const
{
    return std::visit(
        Overloaded{
            [](const Agents& e) -> QString { return QStringLiteral("the roster (%1)").arg(e.agents.size()); },
            [](const AgentUpserted& e) -> QString { return QStringLiteral("an update to ") + e.agent.id; },
            [](const Transcript& e) -> QString { return QStringLiteral("a line in ") + e.change.agentId(); },
            [](const Step& e) -> QString { return QStringLiteral("a step of ") + e.agentId; },
            [](const Connection& e) -> QString {
                return e.live ? QStringLiteral("the connection back") : QStringLiteral("the connection lost");
            },
            [](const ComputerAsleep& e) -> QString {
                return e.asleep ? QStringLiteral("the computer asleep") : QStringLiteral("the computer awake");
            },
            [](const SettingsChanged&) -> QString { return QStringLiteral("a settings change"); },
            [](const Automations& e) -> QString { return QStringLiteral("the routines of ") + e.agentId; },
            [](const Computer& e) -> QString {
                return QStringLiteral("the computer of ") +
                       JSONRead::text(e.payload, u"agentId").value_or(QStringLiteral("an agent"));
            },
            [](const DiskPressure&) -> QString { return QStringLiteral("the computer's disk"); },
            [](const ComputerAction&) -> QString { return QStringLiteral("a step on the computer"); },
            [](const Subagents& e) -> QString { return QStringLiteral("the subagents of ") + e.parentId; },
            [](const Migration& e) -> QString {
                return QStringLiteral("the computer's rebuild (") + phaseWord(e.event.phase) + u')';
            },
            [](const Tray&) -> QString { return QStringLiteral("a notice"); },
            [](const AppsChanged&) -> QString { return QStringLiteral("an apps change"); },
        },
        value);
}

BackendEvent::BackendEvent(const BackendEvent& other) = default;
BackendEvent::BackendEvent(BackendEvent&& other) noexcept = default;
BackendEvent& BackendEvent::operator=(const BackendEvent& other) = default;
BackendEvent& BackendEvent::operator=(BackendEvent&& other) noexcept = default;
BackendEvent::~BackendEvent() = default;
bool BackendEvent::operator==(const BackendEvent& other) const = default;

} // namespace pelmar
