/*
 * Builds three pictures of the agent network chart: plain, with an agent picked and with a message
 * line picked. All three scenes go through one helper, which signs in, opens the chart and only
 * then calls the scene's callback, because the callback may read the edges of the live
 * NetworkStage. The pick it returns is set on that same stage, and the helper then waits for the
 * card to finish moving.
 */
#include "Scenes.h"

#include "app/network/private/NetworkStage.h"
#include "app/network/OrgChartView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "core/base/Detach.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

// Signs into the demo and opens the chart, with `pick` chosen on it.
void networkSceneChart(Stage& s, const std::function<std::optional<NetworkPick>(NetworkStage&)>& pick)
{
    runDetached(s.context().session().start());
    s.advance(500ms);
    s.context().window().setOrgChart(true);
    s.advance(300ms);
    s.settle();
    auto* chart = s.window().findChild<OrgChartView*>();
    if (!chart)
        return;
    // An empty std::function tests false, so the plain scene passes {} and leaves the chart's pick
    // untouched; a callback that returns nullopt has the same effect.
    if (pick) {
        if (const std::optional<NetworkPick> chosen = pick(*chart->stage()))
            chart->stage()->setPick(chosen);
    }
    s.advance(1s);
    // The card slides in on the animation clock.
    QElapsedTimer sliding;
    sliding.start();
    while (sliding.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    s.settle();
}

} // namespace

QList<Scene> networkScenes()
{
    return {
        {QStringLiteral("network-chart"), [](Stage& s) { networkSceneChart(s, {}); }, {}},
        {QStringLiteral("network-agent-card"),
         [](Stage& s) {
             networkSceneChart(s, [](NetworkStage&) { return NetworkPick::agent(QStringLiteral("launch-squad")); });
         },
         {}},
        {QStringLiteral("network-exchange-card"),
         [](Stage& s) {
             // The card reads the first agent's transcript: the demo's
             // exchanges are in Pelmar's.
             networkSceneChart(s, [](NetworkStage& stage) -> std::optional<NetworkPick> {
                 std::optional<NetworkPick> any;
                 for (const AgentNetwork::Edge& edge : stage.edges()) {
                     if (edge.kind != AgentNetwork::EdgeKind::message)
                         continue;
                     if (edge.sourceId == u"pelmar")
                         return NetworkPick::line(edge);
                     // Keeps the first message line as a fallback: with lines from bruno and then
                     // pelmar, the pelmar one is returned; with none from pelmar, bruno's is.
                     if (!any)
                         any = NetworkPick::line(edge);
                 }
                 return any;
             });
         },
         {}},
    };
}

} // namespace pelmar::screens
