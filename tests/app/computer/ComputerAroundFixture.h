/*
 * Gives computer tests a store already connected to a fake backend, with a known roster. The
 * helpers that change something then advance the virtual clock by zero, so that work due now has
 * run before the test looks at the result.
 */
#pragma once

#include "app/state/WindowState.h"
#include "core/backend/BackendEvent.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <chrono>
#include <memory>

namespace pelmar::test {

// The store over a fake backend on virtual time, with "a1" (Ada), an agent
// without a name "a2" and a group "g1".
class ComputerAround : public ::testing::Test {
protected:
    AppHarness h{false};
    // The fake points at the harness's clock. Members die in reverse order, so it has to stay
    // declared after the harness.
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);

    void SetUp() override
    {
        // Set before connect(), so the roster asked for on connecting finds its reply.
        backend->setFallback(
            "listAgents",
            FakeBackend::Reply{JSON::object(
                {{"agents", JSON::array({JSON::object({{"id", "a1"}, {"name", "Ada"}}),
                                         JSON::object({{"id", "a2"}, {"name", ""}}),
                                         JSON::object({{"id", "g1"}, {"name", "Team"}, {"isGroup", true}})})}})});
        run(h.service().connect(backend));
        h.advance(std::chrono::milliseconds(0));
        // A fatal failure here keeps googletest from running the test body without a roster.
        ASSERT_TRUE(h.roster().agent("a1"));
    }
    void TearDown() override { backend.reset(); }

    AppStore& store() { return h.store(); }
    WindowState& window() { return h.context->window(); }
    void select(const QString& id)
    {
        window().select(id, h.store());
        h.advance(std::chrono::milliseconds(0));
    }
    // Goes straight to the service as a backend event, without a backend call.
    void status(const QString& id, JSON::Object extra = {})
    {
        JSON::Object status{{"agentId", id}, {"state", "running"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            status.insert(it->key, it->value);
        h.service().apply(BackendEvent::Computer{JSON(status)});
        h.advance(std::chrono::milliseconds(0));
    }
};

} // namespace pelmar::test
