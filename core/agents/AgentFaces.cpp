// Which stock face an agent names, and the roster individuals the face and
// voice rules walk.
#include "core/agents/AgentFaces.h"

#include "core/agents/Agent.h"
#include "core/common/CoreBundle.h"

#include <algorithm>

namespace pelmar::AgentFaces {

QList<AgentFace> loadCatalogue()
{
    const std::optional<QByteArray> data = CoreBundle::shared().data(QStringLiteral("Faces/faces.json"));
    return data ? FacesCatalogue::decode(*data) : QList<AgentFace>();
}

QList<Agent> individuals(const QList<Agent>& roster)
{
    QList<Agent> result;
    for (const Agent& agent : roster)
        if (!agent.isGroup && !agent.isRemoteRoom && !agent.id.isEmpty())
            result.append(agent);
    // Agents that share an id keep their roster order, since the sort is stable.
    std::stable_sort(result.begin(), result.end(), [](const Agent& a, const Agent& b) { return a.id < b.id; });
    return result;
}

std::optional<AgentFace> faceByVersion(const Agent& agent, const FacesCatalogue& faces)
{
    return faces.faceWithVersion(agent.avatarVersion);
}

std::optional<AgentFace> faceByShape(const Agent& agent, const FacesCatalogue& faces)
{
    return faces.faceWithId(agent.avatarShape);
}

// Ignores any own picture: it tells which face the agent's fields name, not whether that face is
// on show, which is shownFace's question.
std::optional<AgentFace> catalogueFace(const Agent& agent, const FacesCatalogue& faces)
{
    if (std::optional<AgentFace> face = faceByVersion(agent, faces))
        return face;
    return faceByShape(agent, faces);
}

// A version known to the catalogue wins even over picture data. Otherwise picture data rules out a
// stock face, and the shape counts only when the version is absent or empty. An agent with a valid
// shape and an unknown version thus gets none here, while catalogueFace still returns the shape's
// face.
std::optional<AgentFace> shownFace(const Agent& agent, const FacesCatalogue& faces)
{
    if (std::optional<AgentFace> face = faceByVersion(agent, faces))
        return face;
    if (agent.avatarDataURL && !agent.avatarDataURL->isEmpty())
        return std::nullopt;
    // A version that names no face keys an own picture: no stock face then.
    if (!agent.avatarVersion || agent.avatarVersion->isEmpty())
        return faceByShape(agent, faces);
    return std::nullopt;
}

} // namespace pelmar::AgentFaces
