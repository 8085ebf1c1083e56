/*
 * Holds the avatar editor's texts and decides when a face can be reset and which gender the
 * gallery starts with. The reset rules return the button's caption itself, or none when there is
 * nothing to reset. They read only their arguments and change neither agent nor draft.
 */
#include "core/agents/AvatarEditorWords.h"

#include "core/agents/Agent.h"
#include "core/agents/AgentDraft.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentVoices.h"
#include "core/agents/VoiceChoice.h"
#include "core/common/L10n.h"

namespace pelmar::AvatarEditorWords {

const QStringList& imageExtensions()
{
    // Lower case and without dots, so a caller has to bring a file's suffix into that form before
    // comparing.
    static const QStringList extensions = {"png", "jpg", "jpeg", "webp", "gif", "bmp"};
    return extensions;
}

// Each text is looked up once; the key is the English sentence.
#define PELMAR_EDITOR_WORD(function, english) \
    const QString& function() \
    { \
        static const QString text = L10n::string(english); \
        return text; \
    }

PELMAR_EDITOR_WORD(dropPrompt, "Drag, drop, or paste an image")
PELMAR_EDITOR_WORD(browseFiles, "Browse files")
PELMAR_EDITOR_WORD(chooserTitle, "Choose an avatar image")
PELMAR_EDITOR_WORD(notAnImage, "Selected file is not a valid image.")
PELMAR_EDITOR_WORD(unreadableFile, "That file could not be read.")
PELMAR_EDITOR_WORD(undecodableImage, "That image could not be loaded.")
PELMAR_EDITOR_WORD(exportFailed, "Could not export the avatar.")
PELMAR_EDITOR_WORD(pastedImage, "Pasted image")
PELMAR_EDITOR_WORD(voicesUnavailable, "Voices aren’t available right now.")
PELMAR_EDITOR_WORD(voiceSaveFailed, "Couldn’t save the voice.")
PELMAR_EDITOR_WORD(noGeneratedPicture, "Image generation returned no picture.")
PELMAR_EDITOR_WORD(facesTab, "Faces")
PELMAR_EDITOR_WORD(generateTab, "Generate")
PELMAR_EDITOR_WORD(uploadTab, "Upload")
PELMAR_EDITOR_WORD(woman, "Woman")
PELMAR_EDITOR_WORD(man, "Man")
PELMAR_EDITOR_WORD(shuffle, "Shuffle")
PELMAR_EDITOR_WORD(resetFace, "Reset face")

#undef PELMAR_EDITOR_WORD

std::optional<QString> resetFaceForAgent(const Agent& agent, const FacesCatalogue& faces)
{
    if (agent.isGroup)
        return std::nullopt;
    const std::optional<AgentFace> byVersion = AgentFaces::faceByVersion(agent, faces);
    const std::optional<AgentFace> byShape = AgentFaces::faceByShape(agent, faces);
    // Both lookups must succeed and agree for the reset to be withheld. An agent whose version
    // names no face, or a different one from its shape, is offered it, and so is one whose shape
    // names no face.
    if (byVersion && byShape && *byVersion == *byShape)
        return std::nullopt;
    return resetFace();
}

std::optional<QString> resetFaceForDraft(const AgentDraft& draft)
{
    if (draft.hasOwnPicture())
        return resetFace();
    return std::nullopt;
}

QString facesGender(const Agent& agent, const FacesCatalogue& faces)
{
    // The order matters: the catalogue face comes first, then the guess from the name, then the
    // voice. A later source is asked only when the earlier ones give nothing.
    if (std::optional<AgentFace> face = AgentFaces::catalogueFace(agent, faces))
        return face->gender;
    if (std::optional<QString> guess = AgentVoices::guessGender(agent.name))
        return *guess;
    if (std::optional<QString> gender = AgentFaces::voiceGender(agent.voiceId, {}))
        return *gender;
    // The last resort always has an answer, odd hashes giving "male" and even ones "female". It
    // depends on the id alone, so an agent gets the same gender each time.
    return AgentVoices::stableHash(agent.id) % 2 ? QStringLiteral("male") : QStringLiteral("female");
}

} // namespace pelmar::AvatarEditorWords
