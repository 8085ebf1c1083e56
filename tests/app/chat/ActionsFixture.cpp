/*
 * Connects the store to the fake backend and waits for a roster of three agents before each test.
 * The reply is scripted before connecting, and the clock is advanced so that the roster has
 * arrived when it is counted.
 */
#include "app/chat/ActionsFixture.h"

#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

namespace pelmar::test {

void ActionsFixture::SetUp()
{
    JSON::Array agents;
    for (const auto& [id, name] : {std::pair{"ada", "Ada"}, {"bob", "Bob"}, {"alice", "alice"}})
        agents.append(JSON::object({{"id", QString(id)}, {"name", QString(name)}}));
    backend->setFallback("listAgents", {JSON::object({{"agents", agents}}), nullptr, {}, nullptr});
    run(h.service().connect(backend));
    h.advance(std::chrono::milliseconds(10));
    ASSERT_EQ(h.roster().agents().size(), 3);
    lines.agentId = QStringLiteral("ada");
    control = std::make_unique<ChatControl>(h.time, &h.context->flags());
}

} // namespace pelmar::test
