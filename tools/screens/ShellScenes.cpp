/*
 * Builds the pictures of the sign-in phases and of the bare main window. The sign-in scenes put
 * the session straight into a phase, without starting it, and let virtual time run on. The main
 * scenes start the session for real and then change the window. No scene sets a shot, so the whole
 * window is grabbed.
 */
#include "Scenes.h"

#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "core/base/Detach.h"

namespace pelmar::screens {

namespace {

void signIn(Stage& stage)
{
    runDetached(stage.context().session().start());
    // The start runs detached, so it gets on only while the stage advances.
    stage.advance(std::chrono::milliseconds(500));
}

} // namespace

QList<Scene> shellScenes()
{
    using Phase = DesktopSession::Phase;
    return {
        {"signin-landing", [](Stage& s) {
             s.context().session().setPhase(Phase::signedOut);
             s.advance(std::chrono::seconds(3));
         }, {}},
        {"signin-landing-message", [](Stage& s) {
             s.context().session().setPhase(Phase::signedOut,
                                            QStringLiteral("Sign-in did not finish. Try again."));
             s.advance(std::chrono::seconds(3));
         }, {}},
        {"signin-waiting", [](Stage& s) {
             s.context().session().setPhase(Phase::waitingForBrowser);
             s.advance(std::chrono::seconds(3));
         }, {}},
        {"signin-setting-up", [](Stage& s) {
             s.context().session().setPhase(Phase::settingUp);
             s.advance(std::chrono::milliseconds(700));
         }, {}},
        {"main-empty", [](Stage& s) {
             signIn(s);
             // Cleared after the sign-in has had its time, so that a selection made during it
             // doesn't stay.
             s.context().window().setSelected(std::nullopt);
             s.settle();
         }, {}},
        {"main-rail-700", [](Stage& s) {
             signIn(s);
             s.window().resize(700, 760);
             s.advance(std::chrono::milliseconds(400));
         }, {}},
    };
}

} // namespace pelmar::screens
