/*
 * Chooses the picture for an agent and gives that choice an identity for comparing and hashing.
 * pictureSource() tries its sources in a fixed order and wraps the first that fits; key(),
 * equality and the hash then work from whichever alternative the variant holds.
 */
#include "core/agents/AgentPictureSource.h"

#include "core/agents/Agent.h"

#include <QHashFunctions>

namespace pelmar {

QString AgentPictureSource::key() const
{
    if (const AgentFace* f = face())
        return f->id;
    // The variant has just two alternatives, so own() is set whenever face() is null.
    return own()->key;
}

bool AgentPictureSource::operator==(const AgentPictureSource& other) const
{
    if (face() && other.face())
        return *face() == *other.face();
    if (own() && other.own())
        return own()->key == other.own()->key;
    return false;
}

size_t qHash(const AgentPictureSource& source, size_t seed)
{
    // Kind and key are enough although faces compare in full, since equal faces have equal ids.
    // The 0 or 1 separates a face from an own picture with the same key.
    return qHashMulti(seed, source.face() ? 0 : 1, source.key());
}

std::optional<AgentPictureSource> pictureSource(const Agent& agent, const FacesCatalogue& faces)
{
    if (std::optional<AgentFace> face = faces.faceWithVersion(agent.avatarVersion))
        return AgentPictureSource(std::move(*face));
    if (agent.avatarDataURL && agent.avatarDataURL->startsWith(u"data:image")) {
        QString key;
        if (agent.avatarVersion) {
            key = *agent.avatarVersion;
        } else {
            // Size and tail of the URL: cheap, and distinct for distinct pictures in practice.
            const QByteArray bytes = agent.avatarDataURL->toUtf8();
            // A URL of 5000 bytes gives "5000|" and its last 48 bytes.
            key = QString::number(bytes.size()) + u'|' + QString::fromUtf8(bytes.right(48));
        }
        return AgentPictureSource(AgentPictureSource::Own{*agent.avatarDataURL, key});
    }
    if (std::optional<AgentFace> face = faces.faceWithId(agent.avatarShape))
        return AgentPictureSource(std::move(*face));
    if (std::optional<AgentFace> face = faces.defaultFace(agent.id))
        return AgentPictureSource(std::move(*face));
    return std::nullopt;
}

} // namespace pelmar
