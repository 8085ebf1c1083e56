#include "Scenes.h"

namespace pelmar::screens {

QList<Scene> allScenes()
{
    QList<Scene> scenes;
    scenes += shellScenes();
    scenes += messageScenes();
    scenes += signInScenes();
    return scenes;
}

} // namespace pelmar::screens
