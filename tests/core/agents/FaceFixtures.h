/*
 * Builds small, predictable agents, faces and voices for tests, with files, versions and labels
 * derived from the id so that expectations can be written by hand.
 */
#pragma once

#include "core/agents/Agent.h"
#include "core/agents/FacesCatalogue.h"
#include "core/agents/VoiceChoice.h"

namespace pelmar::test {

inline AgentFace stockFace(const QString& id, const QString& gender)
{
    // For "f1" this gives the version "f1-v1", which a test can set on an agent to make it wear
    // that face.
    return {id, gender, id + ".webp", id + "-v1", RGB{0.5, 0.25, 1, 1}};
}

// Three faces of each gender and the chief of staff's reserved face.
inline const FacesCatalogue& smallCatalogue()
{
    // Genders are interleaved, so stepping to the next woman has to skip the men between.
    static const FacesCatalogue catalogue({stockFace("f1", "female"), stockFace("m1", "male"),
                                           stockFace("clay-pelmar", "male"), stockFace("f2", "female"),
                                           stockFace("m2", "male"), stockFace("f3", "female"),
                                           stockFace("m3", "male")});
    return catalogue;
}

inline Agent makeAgent(const QString& id, const QString& name = {}, const QString& title = {})
{
    Agent agent;
    agent.id = id;
    agent.name = name;
    agent.title = title;
    return agent;
}

inline VoiceChoice voice(const QString& id, std::optional<QString> gender = std::nullopt)
{
    return {id, id + " voice", std::nullopt, std::move(gender)};
}

} // namespace pelmar::test
