#pragma once

#include "core/agents/AgentFace.h"

#include <QHash>
#include <QList>

namespace pelmar {

// The faces catalogue with its indexes. The process-wide one is read from
// the resources once, on first use; the face rules take a catalogue so that
// tests can hand them their own.
class FacesCatalogue {
public:
    FacesCatalogue() = default;
    explicit FacesCatalogue(QList<AgentFace> faces);

    // The shipped catalogue; empty when its file is missing or malformed.
    static const FacesCatalogue& shared();
    // Faces of a catalogue file, in file order; empty unless the top level
    // is an object whose "faces" is an array of objects. Entries that do not
    // decode are skipped.
    static QList<AgentFace> decode(const QByteArray& data);

    // The face reserved for the chief of staff: never picked, never hashed to.
    static inline const QString builtInFaceId = QStringLiteral("clay-pelmar");

    const QList<AgentFace>& faces() const { return m_faces; }
    const QList<AgentFace>& pickable() const { return m_pickable; }
    // The first face with that id or version, in file order.
    std::optional<AgentFace> faceWithId(const std::optional<QString>& id) const;
    std::optional<AgentFace> faceWithVersion(const std::optional<QString>& version) const;
    std::optional<AgentFace> builtInFace() const;
    // The face an agent wears when nothing names one: a pickable face chosen
    // by the stable hash of its id, else the built-in face.
    std::optional<AgentFace> defaultFace(QStringView agentId) const;

private:
    QList<AgentFace> m_faces;
    QList<AgentFace> m_pickable;
    QHash<QString, qsizetype> m_byId;
    QHash<QString, qsizetype> m_byVersion;
};

} // namespace pelmar
