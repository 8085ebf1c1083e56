#pragma once

#include "core/agents/FacesCatalogue.h"
#include "core/common/RGB.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

struct Agent;
class JSON;

// The card shown when a new agent joins the user's team: its payload, its
// wording, and the gradient taken from the agent's stock face.
struct JoinedCard {
    // Never empty.
    QString agentId;
    // Trimmed; never empty.
    QString name;
    // The agent's introduction, trimmed; may be empty.
    QString line;

    bool operator==(const JoinedCard&) const = default;

    // The card's colours: a lighter and a darker tone of the face's backdrop
    // for the gradient, and a deep tone.
    struct Colours {
        RGB top;
        RGB bottom;
        RGB deep;

        Colours(const RGB& base);
        Colours(RGB top, RGB bottom, RGB deep) : top(top), bottom(bottom), deep(deep) {}
        bool operator==(const Colours&) const = default;

        // The colours of a face's backdrop; none without a face or backdrop.
        static std::optional<Colours> forFace(const std::optional<AgentFace>& face);
    };

    static constexpr RGB white100{1, 1, 1, 1};
    static constexpr RGB white80{1, 1, 1, 0.8};
    static constexpr RGB white40{1, 1, 1, 0.4};
    static constexpr RGB white22{1, 1, 1, 0.22};
    static constexpr RGB white18{1, 1, 1, 0.18};

    static const QString& goToChatLabel();
    static const QString& viewProfileLabel();

    // The card of an "agent-joined" payload: a non-empty "agentId" and a
    // "name" that is not blank.
    static std::optional<JoinedCard> parse(const JSON& payload);
    // "<name> just joined your team", localised as one pattern.
    static QString headline(const QString& name);

    // The roster's agent of the card.
    std::optional<Agent> agent(const QList<Agent>& roster) const;
    // The headline with the roster's name of the agent when it is known.
    QString title(const QList<Agent>& roster) const;
    std::optional<Colours> colours(const QList<Agent>& roster,
                                   const FacesCatalogue& faces = FacesCatalogue::shared()) const;
};

size_t qHash(const JoinedCard::Colours& colours, size_t seed = 0);

} // namespace pelmar
