/*
 * Works out the face and voice of an agent being drafted, with the user's pick first, then the
 * face given for the name, then one computed from the name and roster. Picking, shuffling and
 * resetting a face all lead to matchVoiceToFace, so a chosen voice follows the gender of the new
 * face. The const methods store nothing; matchFaceToName and settleVoice are what write a computed
 * face or voice back into the draft.
 */
#include "core/agents/AgentDraft.h"

#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentVoices.h"
#include "core/agents/VoiceChoice.h"

namespace pelmar {

// Folds case and runs of whitespace, so "  Blue  Fox" and "blue fox" both give "blue fox" and
// count as one key for the default voice.
QString AgentDraft::key() const
{
    return name.simplified().toLower();
}

std::optional<AgentFace> AgentDraft::currentFace(const QList<Agent>& roster, const FacesCatalogue& faces) const
{
    if (face)
        return face;
    // Taken before computing anew, so the face does not jump when the roster changes or the name
    // is edited.
    if (given)
        return given;
    return AgentFaces::faceForName(name, roster, faces);
}

void AgentDraft::matchFaceToName(const QList<Agent>& roster, const FacesCatalogue& faces)
{
    const std::optional<QString> guess = AgentVoices::guessGender(name);
    // A name that suggests no gender keeps the face already given, so a half-typed name does not
    // swap it.
    if (given && (!guess || *guess == given->gender))
        return;
    given = AgentFaces::faceForName(name, roster, faces);
}

void AgentDraft::matchVoiceToFace(const AgentFace& target, const QList<Agent>& roster,
                                  const QList<VoiceChoice>& voices, const FacesCatalogue&)
{
    const std::optional<QString> voice = AgentVoices::availableVoice(voiceId, voices);
    // With no available voice chosen there is nothing to replace; resolvedVoiceId picks one by the
    // current face when asked.
    if (!voice)
        return;
    const std::optional<QString> gender = AgentFaces::voiceGender(voice, voices);
    if (!gender || *gender == target.gender)
        return;
    voiceId = AgentVoices::defaultVoice(key(), name, false, voices, voicesInUse(roster, voices), target.gender);
}

void AgentDraft::pickFace(const AgentFace& picked, const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                          const FacesCatalogue& faces)
{
    face = picked;
    // previewAgent puts a picture ahead of any face, so a picture left here would hide the new
    // pick.
    picture.reset();
    matchVoiceToFace(picked, roster, voices, faces);
}

void AgentDraft::shuffleFace(const QString& gender, const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                             const FacesCatalogue& faces)
{
    // While an own picture is set, the search starts from no face. When no next face is found, the
    // draft keeps its picture and face.
    const std::optional<AgentFace> start = picture ? std::nullopt : currentFace(roster, faces);
    if (const std::optional<AgentFace> next = AgentFaces::nextFace(start, gender, QString(), roster, faces))
        pickFace(*next, roster, voices, faces);
}

void AgentDraft::resetFace(const QList<Agent>& roster, const QList<VoiceChoice>& voices, const FacesCatalogue& faces)
{
    face.reset();
    picture.reset();
    // The user's face is already cleared, so this is the face currentFace will now return. A
    // computed one is not stored in the draft.
    const std::optional<AgentFace> target = given ? given : AgentFaces::faceForName(name, roster, faces);
    if (target)
        matchVoiceToFace(*target, roster, voices, faces);
}

std::optional<QString> AgentDraft::resolvedVoiceId(const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                                                   const FacesCatalogue& faces) const
{
    if (std::optional<QString> voice = AgentVoices::availableVoice(voiceId, voices))
        return voice;
    if (voices.isEmpty())
        return std::nullopt;
    const std::optional<AgentFace> current = currentFace(roster, faces);
    return AgentVoices::defaultVoice(key(), name, false, voices, voicesInUse(roster, voices),
                                     current ? std::optional(current->gender) : std::nullopt);
}

void AgentDraft::settleVoice(const QList<Agent>& roster, const QList<VoiceChoice>& voices, const FacesCatalogue& faces)
{
    // With an empty list resolvedVoiceId returns nothing, which would erase the stored choice.
    if (!voices.isEmpty())
        voiceId = resolvedVoiceId(roster, voices, faces);
}

QStringList AgentDraft::voicesInUse(const QList<Agent>& roster, const QList<VoiceChoice>& voices)
{
    QStringList result;
    for (const Agent& agent : AgentFaces::individuals(roster))
        if (agent.voiceId && AgentVoices::availableVoice(agent.voiceId, voices))
            result.append(*agent.voiceId);
    return result;
}

Agent AgentDraft::previewAgent(const QList<Agent>& roster, const FacesCatalogue& faces) const
{
    const std::optional<AgentFace> current = currentFace(roster, faces);
    Agent agent;
    agent.name = name;
    if (current)
        agent.avatarShape = current->id;
    // The shape is set either way, but the version only without a picture: shownFace looks at the
    // version first and would return the stock face instead of leaving room for the picture.
    if (picture)
        agent.avatarDataURL = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(picture->toBase64());
    else if (current)
        agent.avatarVersion = current->version;
    agent.voiceId = voiceId;
    return agent;
}

} // namespace pelmar
