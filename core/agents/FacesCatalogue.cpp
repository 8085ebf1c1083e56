/*
 * Indexes a list of faces once, in the constructor, and answers lookups by id, by version and by
 * agent from those indexes. The two hashes hold positions in m_faces rather than faces, so that
 * list must not be reordered or shortened after construction. decode turns catalogue bytes into a
 * list the constructor can take.
 */
#include "core/agents/FacesCatalogue.h"

#include "core/agents/AgentFaces.h"
#include "core/agents/AgentVoices.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

FacesCatalogue::FacesCatalogue(QList<AgentFace> faces) : m_faces(std::move(faces))
{
    for (qsizetype i = 0; i < m_faces.size(); ++i) {
        const AgentFace& face = m_faces[i];
        // insert alone would overwrite, so this check is what lets the first of several faces with
        // the same id win.
        if (!m_byId.contains(face.id))
            m_byId.insert(face.id, i);
        if (!m_byVersion.contains(face.version))
            m_byVersion.insert(face.version, i);
        if (face.id != builtInFaceId)
            m_pickable.append(face);
    }
}

const FacesCatalogue& FacesCatalogue::shared()
{
    static const FacesCatalogue catalogue(AgentFaces::loadCatalogue());
    return catalogue;
}

QList<AgentFace> FacesCatalogue::decode(const QByteArray& data)
{
    const std::optional<JSON> root = JSON::tryParse(data);
    const JSON::Array* entries = root ? JSONRead::array(*root, u"faces") : nullptr;
    if (!entries)
        return {};
    // Runs as a pass of its own so that no face is built before the whole array is known to hold
    // objects.
    for (const JSON& entry : *entries)
        if (!entry.objectPtr())
            return {};
    QList<AgentFace> result;
    result.reserve(entries->size());
    for (const JSON& entry : *entries)
        if (std::optional<AgentFace> face = AgentFace::fromDictionary(entry))
            result.append(std::move(*face));
    return result;
}

std::optional<AgentFace> FacesCatalogue::faceWithId(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    const auto found = m_byId.constFind(*id);
    return found == m_byId.cend() ? std::nullopt : std::optional(m_faces[*found]);
}

std::optional<AgentFace> FacesCatalogue::faceWithVersion(const std::optional<QString>& version) const
{
    if (!version)
        return std::nullopt;
    const auto found = m_byVersion.constFind(*version);
    return found == m_byVersion.cend() ? std::nullopt : std::optional(m_faces[*found]);
}

std::optional<AgentFace> FacesCatalogue::builtInFace() const
{
    return faceWithId(builtInFaceId);
}

std::optional<AgentFace> FacesCatalogue::defaultFace(QStringView agentId) const
{
    if (m_pickable.isEmpty())
        return builtInFace();
    // The empty case has returned, so the remainder is a valid index: a hash of 10 with 4 pickable
    // faces gives index 2. Changing the number of pickable faces changes the divisor and can move
    // agents to other faces.
    return m_pickable[qsizetype(AgentVoices::stableHash(agentId) % quint32(m_pickable.size()))];
}

} // namespace pelmar
