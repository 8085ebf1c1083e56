#pragma once

#include "core/agents/FacesCatalogue.h"

#include <QStringList>

#include <optional>

namespace pelmar {

struct Agent;
struct AgentDraft;

// The avatar editor's wording and the small rules behind its buttons. Each
// text is localised once, on first use.
namespace AvatarEditorWords {

const QStringList& imageExtensions();

const QString& dropPrompt();
const QString& browseFiles();
const QString& chooserTitle();
const QString& notAnImage();
const QString& unreadableFile();
const QString& undecodableImage();
const QString& exportFailed();
const QString& pastedImage();
const QString& voicesUnavailable();
const QString& voiceSaveFailed();
const QString& noGeneratedPicture();
const QString& facesTab();
const QString& generateTab();
const QString& uploadTab();
const QString& woman();
const QString& man();
const QString& shuffle();
const QString& resetFace();

// "Reset face" unless the agent shows its own assigned stock face; none
// for a group.
std::optional<QString> resetFaceForAgent(const Agent& agent, const FacesCatalogue& faces = FacesCatalogue::shared());
// "Reset face" when the draft has a face or picture of the user's choosing.
std::optional<QString> resetFaceForDraft(const AgentDraft& draft);
// The gender the faces gallery opens with for an agent.
QString facesGender(const Agent& agent, const FacesCatalogue& faces = FacesCatalogue::shared());

} // namespace AvatarEditorWords

} // namespace pelmar
