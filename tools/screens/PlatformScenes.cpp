/*
 * Stages the deep link help and the starter team card in its loading, loaded and failed forms. A
 * scene calls platformServices, which signs in, makes the DesktopServices and puts two overlay
 * layers built on it into the window's root. The scene then acts on the returned object, with a
 * URL or a PackAsk, and settles. Which fields of the PackAsk are filled tells the forms of the
 * team card apart.
 */
#include "Scenes.h"

#include "app/shell/AppRoot.h"
#include "app/shell/DeepLinksLayer.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StarterPackLayer.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopServices.h"
#include "app/state/DesktopSession.h"
#include "core/agents/FacesCatalogue.h"
#include "core/base/Detach.h"
#include "app/shell/ViewParts.h"

namespace pelmar::screens {

namespace {

// The platform services of a scene, owned by its window.
DesktopServices& platformServices(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    // The services come before the layers, whose constructors take them. The window is passed in
    // as the parent, so the returned reference holds for as long as the window does.
    auto* services = new DesktopServices(desktopServicesModels(stage.context()), {}, &stage.window());
    AppRoot* root = stage.window().root();
    root->setOverlay(AppRoot::Overlay::deepLinks, new DeepLinksLayer(stage.context(), *services));
    root->setOverlay(AppRoot::Overlay::starterPack, new StarterPackLayer(stage.context(), *services));
    return *services;
}

StarterPack platformScenesPack()
{
    const QList<AgentFace>& faces = FacesCatalogue::shared().faces();
    // Gives an empty id when the catalogue is short: with two faces, face(0) is the first one's id
    // and face(3) is empty.
    const auto face = [&faces](int index) { return index < faces.size() ? faces.at(index).id : QString(); };
    StarterPack pack;
    pack.id = QStringLiteral("sales-team");
    pack.folder = QStringLiteral("Sales");
    pack.title = QStringLiteral("Sales team");
    pack.summary = QStringLiteral("Three agents that find leads, write to them and keep your pipeline tidy.");
    // The members have less and less filled in: Ava has a role and two services, Bruno a role and
    // one service, Chidi neither a role, a face nor a service.
    pack.members = {
        {QStringLiteral("Ava"), QStringLiteral("Researcher"), face(0),
         QStringLiteral("Finds companies that fit your ideal customer and the people to talk to there."),
         {{QStringLiteral("gmail"), QStringLiteral("Gmail")}, {QStringLiteral("linkedin"), QStringLiteral("LinkedIn")}},
         {}},
        {QStringLiteral("Bruno"), QStringLiteral("Writer"), face(3),
         QStringLiteral("Drafts first notes and follow-ups in your voice."), {{QStringLiteral("gmail"), QStringLiteral("Gmail")}},
         {}},
        {QStringLiteral("Chidi"), QString(), QString(), QStringLiteral("Keeps the pipeline up to date."), {}, {}},
    };
    return pack;
}

} // namespace

QList<Scene> platformScenes()
{
    return {
        {"deeplinks-help", [](Stage& s) {
             platformServices(s).handleURL(QStringLiteral("pelmar://app/v1/info?topic=deep-links"));
             s.settle();
         }, {}},
        {"starter-team-loading", [](Stage& s) {
             platformServices(s).setPackAsk(PackAsk{QStringLiteral("sales-team")});
             s.settle();
         }, {}},
        {"starter-team-loaded", [](Stage& s) {
             platformServices(s).setPackAsk(PackAsk{QStringLiteral("sales-team"), platformScenesPack()});
             s.settle();
         }, {}},
        // In the smallest window the team card takes the window less its
        // margins.
        {"starter-team-loaded-512", [](Stage& s) {
             // The resize comes before the layers are made, so they are built in a window that
             // already has its final size.
             s.window().resize(512, 520);
             platformServices(s).setPackAsk(PackAsk{QStringLiteral("sales-team"), platformScenesPack()});
             s.settle();
         }, {}},
        {"starter-team-failed", [](Stage& s) {
             // nullopt holds the pack's place, so that the text lands in the third field.
             platformServices(s).setPackAsk(PackAsk{QStringLiteral("sales-team"), std::nullopt,
                                                    QStringLiteral("This team isn't available anymore.")});
             s.settle();
         }, {}},
    };
}

} // namespace pelmar::screens
