#pragma once

#include "core/agents/FacesCatalogue.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace pelmar {

struct Agent;
struct VoiceChoice;

// What the user has chosen for an agent that does not exist yet: name,
// title, a stock face or an own picture, and a voice. Pure value rules; the
// roster and the loaded voice list are passed in.
struct AgentDraft {
    QString name;
    QString title;
    // The stock face the user picked.
    std::optional<AgentFace> face;
    // The face given automatically for the current name.
    std::optional<AgentFace> given;
    // An own picture (PNG bytes).
    std::optional<QByteArray> picture;
    std::optional<QString> voiceId;

    AgentDraft() = default;
    explicit AgentDraft(QString name) : name(std::move(name)) {}

    bool operator==(const AgentDraft&) const = default;

    bool hasChoices() const { return face || picture || voiceId; }
    bool hasOwnPicture() const { return face || picture; }

    // The chosen face, else the given one, else the name's face.
    std::optional<AgentFace> currentFace(const QList<Agent>& roster,
                                         const FacesCatalogue& faces = FacesCatalogue::shared()) const;
    // Refreshes the given face after the name changed: only when there is
    // none yet or the name now reads as the other gender.
    void matchFaceToName(const QList<Agent>& roster, const FacesCatalogue& faces = FacesCatalogue::shared());
    void pickFace(const AgentFace& face, const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                  const FacesCatalogue& faces = FacesCatalogue::shared());
    // Replaces a chosen voice of the other gender than `face`.
    void matchVoiceToFace(const AgentFace& face, const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                          const FacesCatalogue& faces = FacesCatalogue::shared());
    void shuffleFace(const QString& gender, const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                     const FacesCatalogue& faces = FacesCatalogue::shared());
    // Drops the user's face and picture.
    void resetFace(const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                   const FacesCatalogue& faces = FacesCatalogue::shared());
    // The voice the agent will get.
    std::optional<QString> resolvedVoiceId(const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                                           const FacesCatalogue& faces = FacesCatalogue::shared()) const;
    void settleVoice(const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                     const FacesCatalogue& faces = FacesCatalogue::shared());
    // Voices the roster's individuals already use, duplicates kept.
    static QStringList voicesInUse(const QList<Agent>& roster, const QList<VoiceChoice>& voices);
    // The agent the previews draw for the draft.
    Agent previewAgent(const QList<Agent>& roster, const FacesCatalogue& faces = FacesCatalogue::shared()) const;

private:
    QString key() const;
};

} // namespace pelmar
