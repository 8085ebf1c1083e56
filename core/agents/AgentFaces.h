#pragma once

#include "core/agents/FacesCatalogue.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace pelmar {

struct Agent;
struct VoiceChoice;

// Which stock face an agent wears, and the rules that hand faces out: by
// gender, preferring the faces fewest agents wear, stable for the same
// agent. Every rule reads the shipped catalogue unless given another.
namespace AgentFaces {

inline const QString& builtInFaceId = FacesCatalogue::builtInFaceId;

// Shorthands for the shipped catalogue.
// The faces of the shipped catalogue file, read afresh; empty on any failure.
QList<AgentFace> loadCatalogue();
inline const QList<AgentFace>& catalogue() { return FacesCatalogue::shared().faces(); }
inline const QList<AgentFace>& pickable() { return FacesCatalogue::shared().pickable(); }
inline std::optional<AgentFace> faceWithId(const std::optional<QString>& id) { return FacesCatalogue::shared().faceWithId(id); }
inline std::optional<AgentFace> faceWithVersion(const std::optional<QString>& version)
{
    return FacesCatalogue::shared().faceWithVersion(version);
}
inline std::optional<AgentFace> builtInFace() { return FacesCatalogue::shared().builtInFace(); }
inline std::optional<AgentFace> defaultFace(QStringView agentId) { return FacesCatalogue::shared().defaultFace(agentId); }

// The agents that take part in face and voice choices: not groups, not
// remote rooms, with an id; sorted by id (UTF-16 code units), so outcomes
// never depend on roster order.
QList<Agent> individuals(const QList<Agent>& roster);

// The face the agent's avatar version names; the face its avatar shape
// names; the first of the two.
std::optional<AgentFace> faceByVersion(const Agent& agent, const FacesCatalogue& faces = FacesCatalogue::shared());
std::optional<AgentFace> faceByShape(const Agent& agent, const FacesCatalogue& faces = FacesCatalogue::shared());
std::optional<AgentFace> catalogueFace(const Agent& agent, const FacesCatalogue& faces = FacesCatalogue::shared());
// The stock face shown for the agent, or none when it shows its own picture.
std::optional<AgentFace> shownFace(const Agent& agent, const FacesCatalogue& faces = FacesCatalogue::shared());

// A pickable face of the gender (any gender when none has it) among those
// fewest used, chosen by the stable hash of the seed.
std::optional<AgentFace> pickFace(QStringView seed, const QString& gender, const QStringList& usedFaceIds,
                                  const FacesCatalogue& faces = FacesCatalogue::shared());
// The face for a new agent of that name.
std::optional<AgentFace> faceForName(QStringView name, const QList<Agent>& roster,
                                     const FacesCatalogue& faces = FacesCatalogue::shared());
// The next face of the gender after `current` that no other agent wears.
std::optional<AgentFace> nextFace(const std::optional<AgentFace>& current, const QString& gender,
                                  const QString& agentId, const QList<Agent>& roster,
                                  const FacesCatalogue& faces = FacesCatalogue::shared());
// Faces for the existing agents that have neither a picture nor a face.
QList<std::pair<QString, AgentFace>> facesToGive(const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                                                 const FacesCatalogue& faces = FacesCatalogue::shared());
// The face for an agent whose own picture is removed.
std::optional<AgentFace> fallbackFace(const Agent& agent, const QList<Agent>& roster,
                                      const QList<VoiceChoice>& voices,
                                      const FacesCatalogue& faces = FacesCatalogue::shared());
// The agent's gender: from its name, face, voice, else its id's hash.
QString agentGender(const Agent& agent, const QList<VoiceChoice>& voices,
                    const FacesCatalogue& faces = FacesCatalogue::shared());
// The gender the list gives a voice, else its known gender.
std::optional<QString> voiceGender(const std::optional<QString>& voiceId, const QList<VoiceChoice>& voices);
// The voice to switch to when the agent's new face is of the other gender
// than its voice; none keeps the voice.
std::optional<QString> voiceForFace(const Agent& agent, const AgentFace& face, const QList<Agent>& roster,
                                    const QList<VoiceChoice>& voices,
                                    const FacesCatalogue& faces = FacesCatalogue::shared());

} // namespace AgentFaces

} // namespace pelmar
