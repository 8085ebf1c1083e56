/*
 * Declares the functions that return the areas' scenes, and the one that joins them. The areas
 * define theirs in their own source files, so a missing definition shows up when linking, not when
 * compiling.
 */
#pragma once

#include "Stage.h"

#include <QList>

namespace pelmar::screens {

// Every area's scenes; each view issue adds its own function and one line
// in Scenes.cpp.
QList<Scene> shellScenes();
QList<Scene> settingsScenes();
QList<Scene> composerScenes();
QList<Scene> messageScenes();
QList<Scene> messageActionScenes();
QList<Scene> signInScenes();
QList<Scene> platformScenes();
QList<Scene> chatScenes();
QList<Scene> sidebarScenes();
QList<Scene> computerScenes();
QList<Scene> computerAroundScenes();
QList<Scene> callScenes();
QList<Scene> newChatScenes();
QList<Scene> rowScenes();
QList<Scene> paneScenes();
QList<Scene> connectorScenes();
QList<Scene> searchScenes();
QList<Scene> routineScenes();
QList<Scene> avatarScenes();

QList<Scene> cardScenes();
QList<Scene> contentCardScenes();
QList<Scene> processCardScenes();
QList<Scene> viewerScenes();
QList<Scene> flightScenes();
QList<Scene> networkScenes();
QList<Scene> credentialScenes();
QList<Scene> mediaScenes();
QList<Scene> feedbackScenes();

// Builds a new list on each call, ordered as in Scenes.cpp and not as declared above.
QList<Scene> allScenes();

} // namespace pelmar::screens
