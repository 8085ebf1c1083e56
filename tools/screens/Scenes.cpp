#include "Scenes.h"

namespace pelmar::screens {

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
    scenes += callScenes();
    scenes += newChatScenes();
    scenes += paneScenes();
    scenes += searchScenes();
    scenes += cardScenes();
    scenes += rowScenes();
    scenes += contentCardScenes();
    scenes += connectorScenes();
    scenes += viewerScenes();
    scenes += avatarScenes();
    return scenes;
}

} // namespace pelmar::screens
