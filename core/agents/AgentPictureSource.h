#pragma once

#include "core/agents/FacesCatalogue.h"

#include <variant>

namespace pelmar {

struct Agent;

// Where an agent's picture comes from: a stock face, or its own picture as
// a "data:image" URL with the key that identifies that picture. Image caches
// key drawn pictures by `key()`.
class AgentPictureSource {
public:
    struct Own {
        QString dataURL;
        QString key;
    };

    AgentPictureSource(AgentFace face) : m_value(std::move(face)) {}
    AgentPictureSource(Own own) : m_value(std::move(own)) {}

    const AgentFace* face() const { return std::get_if<AgentFace>(&m_value); }
    const Own* own() const { return std::get_if<Own>(&m_value); }
    // The face's id, or the own picture's key.
    QString key() const;

    // Faces compare in full; own pictures by key alone.
    bool operator==(const AgentPictureSource& other) const;

private:
    std::variant<AgentFace, Own> m_value;
};

size_t qHash(const AgentPictureSource& source, size_t seed = 0);

// The agent's picture: the face its version names, else its own picture,
// else the face its shape names, else its default face; none only when the
// catalogue has no face at all.
std::optional<AgentPictureSource> pictureSource(const Agent& agent,
                                                const FacesCatalogue& faces = FacesCatalogue::shared());

} // namespace pelmar
