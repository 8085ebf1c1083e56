/*
 * Joins the areas' scene lists into one by calling their functions in turn and appending what they
 * return.
 */
#include "Scenes.h"

namespace pelmar::screens {

// The order of the calls is the order of the scenes. A function declared in the header but not
// appended here still compiles, yet its scenes are absent from the result.
QList<Scene> allScenes()
{
    QList<Scene> scenes;
    scenes += shellScenes();
    scenes += settingsScenes();
    scenes += composerScenes();
    scenes += messageScenes();
    scenes += messageActionScenes();
    scenes += signInScenes();
    scenes += platformScenes();
    scenes += chatScenes();
    scenes += sidebarScenes();
    scenes += computerScenes();
    scenes += computerAroundScenes();
    scenes += callScenes();
    scenes += newChatScenes();
    scenes += paneScenes();
    scenes += searchScenes();
    scenes += routineScenes();
    scenes += cardScenes();
    scenes += rowScenes();
    scenes += contentCardScenes();
    scenes += processCardScenes();
    scenes += connectorScenes();
    scenes += viewerScenes();
    scenes += flightScenes();
    scenes += networkScenes();
    scenes += credentialScenes();
    scenes += mediaScenes();
    scenes += feedbackScenes();
    scenes += avatarScenes();
    return scenes;
}

} // namespace pelmar::screens
