#include "Scenes.h"

#include "app/connectors/PluginsPanel.h"
#include "app/connectors/PluginsState.h"
#include "app/shell/AppContext.h"
#include "app/shell/MainWindow.h"
#include "app/signin/DesktopSession.h"
#include "core/base/Detach.h"

namespace pelmar::screens {

namespace {

void connectorScenesOpen(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    stage.context().plugins().open();
    stage.advance(std::chrono::milliseconds(1500));
}

} // namespace

QList<Scene> connectorScenes()
{
    return {
        {"connectors-window-after-demo-load", connectorScenesOpen, {}},
        {"connectors-yours", [](Stage& s) {
             connectorScenesOpen(s);
             s.context().plugins().model().setTab(PluginsModel::Tab::yours);
             s.advance(std::chrono::milliseconds(600));
         }, {}},
    };
}

} // namespace pelmar::screens
