/*
 * Builds scenes of an agent's computer view, once with nothing reported about the computer and
 * once running with a handoff request and three helpers. Opening signs in, selects the first agent
 * and then opens its computer; the richer scene goes on to feed events for that same agent into
 * the service link.
 */
#include "Scenes.h"

#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

// Signs into the demo and opens the first agent's computer.
QString computerScenesOpen(Stage& s)
{
    runDetached(s.context().session().start());
    s.advance(500ms);
    AppStore& store = s.context().store();
    AgentRoster& roster = s.context().roster();
    // An empty roster yields a made-up id, since first() needs at least one element.
    const QString id = roster.agents().isEmpty() ? QStringLiteral("nobody") : roster.agents().first().id;
    s.context().window().select(id, store);
    s.advance(300ms);
    // Opens the view with no helper chosen; the helpers scene sets the same state again later with
    // one picked.
    s.context().window().setComputer(WindowState::ComputerOpen{id, std::nullopt});
    s.advance(300ms);
    return id;
}

} // namespace

QList<Scene> computerScenes()
{
    return {
        {"computer-placeholder", [](Stage& s) {
             computerScenesOpen(s);
             s.settle();
         }, {}},
        {"computer-helpers", [](Stage& s) {
             const QString id = computerScenesOpen(s);
             ServiceLink& service = s.context().link();
             service.apply(BackendEvent::Computer{JSON::object(
                 {{"agentId", id}, {"state", "running"}, {"vncUrl", "https://box.example/vnc/?path=websockify"},
                  {"handoff", JSON::object({{"requestId", "r1"},
                                            {"instruction", "Please sign in to the supplier portal with your "
                                                            "company account, then continue."}})}})});
             QList<JSON> helpers;
             const char* titles[] = {"Comparing flight prices", "Filling the expense report",
                                     "Checking the supplier portal"};
             // Ids count from one while titles count from zero, so h1 is the flight comparison and
             // h3 the supplier portal. The bound must match the number of titles.
             for (int i = 0; i < 3; ++i)
                 helpers << JSON::object({{"subagentId", QString("h%1").arg(i + 1)},
                                          {"status", "running"},
                                          {"subagentType", "computerUse"},
                                          {"title", QString::fromUtf8(titles[i])}});
             service.apply(BackendEvent::Subagents{id, helpers});
             // The helpers are reported before one is chosen, so h3 already exists when the view
             // looks for it. Its title fits the handoff above, which asks for a sign-in to the
             // same portal.
             s.context().window().setComputer(WindowState::ComputerOpen{id, QStringLiteral("h3")});
             s.advance(300ms);
             s.settle();
         }, {}},
    };
}

} // namespace pelmar::screens
