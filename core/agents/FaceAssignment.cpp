// The rules that choose stock faces for new and existing agents, and the
// voice change a face of the other gender brings.
#include "core/agents/AgentFaces.h"

#include "core/agents/Agent.h"
#include "core/agents/AgentVoices.h"
#include "core/agents/VoiceChoice.h"

#include <QSet>

#include <algorithm>
#include <climits>

namespace pelmar::AgentFaces {

namespace {

// An id is listed once per agent wearing it; pickFace() counts these repeats, so they must not be
// removed.
QStringList usedFaceIds(const QList<Agent>& agents, const FacesCatalogue& faces)
{
    QStringList used;
    for (const Agent& agent : agents)
        if (std::optional<AgentFace> face = catalogueFace(agent, faces))
            used.append(face->id);
    return used;
}

bool isChief(const std::optional<Agent>& chief, const Agent& agent)
{
    return chief && chief->id == agent.id;
}

bool listedVoice(const std::optional<QString>& id, const QList<VoiceChoice>& voices)
{
    return id && AgentVoices::isWellFormedVoiceId(*id)
           && std::any_of(voices.cbegin(), voices.cend(), [&](const VoiceChoice& v) { return v.id == *id; });
}

} // namespace

// Takes the pickable faces of the gender, or all pickable faces when there are none, keeps the
// least used and lets the seed's hash choose among them. The same seed and the same uses give the
// same face.
std::optional<AgentFace> pickFace(QStringView seed, const QString& gender, const QStringList& usedFaceIds,
                                  const FacesCatalogue& faces)
{
    QList<const AgentFace*> candidates;
    for (const AgentFace& face : faces.pickable())
        if (face.gender == gender)
            candidates.append(&face);
    if (candidates.isEmpty())
        for (const AgentFace& face : faces.pickable())
            candidates.append(&face);
    if (candidates.isEmpty())
        return std::nullopt;
    // With candidates A, B, C and used [A, A, B] the fewest uses are 0 and only C is kept. With
    // [A, B, C] all stand at 1 and the hash decides among the three.
    QHash<QString, int> uses;
    for (const QString& id : usedFaceIds)
        ++uses[id];
    int fewest = INT_MAX;
    for (const AgentFace* face : candidates)
        fewest = std::min(fewest, uses.value(face->id));
    QList<const AgentFace*> kept;
    for (const AgentFace* face : candidates)
        if (uses.value(face->id) == fewest)
            kept.append(face);
    // `fewest` comes from one of the candidates, so `kept` has at least one face and the modulo
    // never divides by zero.
    return *kept[qsizetype(AgentVoices::stableHash(seed) % quint32(kept.size()))];
}

std::optional<QString> voiceGender(const std::optional<QString>& voiceId, const QList<VoiceChoice>& voices)
{
    if (!voiceId)
        return std::nullopt;
    // A listed voice without a gender does not end the search; the table of known genders is asked
    // next.
    for (const VoiceChoice& voice : voices)
        if (voice.id == *voiceId && voice.gender)
            return voice.gender;
    const auto known = AgentVoices::knownGenders().constFind(*voiceId);
    return known == AgentVoices::knownGenders().cend() ? std::nullopt : std::optional(*known);
}

// Tries the evidence in order: the name, the face worn, the voice. With none of them the parity of
// the id's hash decides, so the answer for an agent does not change from call to call.
QString agentGender(const Agent& agent, const QList<VoiceChoice>& voices, const FacesCatalogue& faces)
{
    if (std::optional<QString> guess = AgentVoices::guessGender(agent.name))
        return *guess;
    if (std::optional<AgentFace> face = catalogueFace(agent, faces))
        return face->gender;
    if (std::optional<QString> gender = voiceGender(agent.voiceId, voices))
        return *gender;
    return AgentVoices::stableHash(agent.id) % 2 ? QStringLiteral("male") : QStringLiteral("female");
}

std::optional<AgentFace> faceForName(QStringView name, const QList<Agent>& roster, const FacesCatalogue& faces)
{
    // Case and extra spaces do not alter the choice: "  New  Agent " and "new agent" share the
    // seed "new agent".
    const QString seed = name.toString().simplified().toLower();
    QString gender = AgentVoices::guessGender(name).value_or(QString());
    if (gender.isEmpty())
        gender = AgentVoices::stableHash(seed) % 2 ? QStringLiteral("male") : QStringLiteral("female");
    return pickFace(seed, gender, usedFaceIds(individuals(roster), faces), faces);
}

// Steps through the faces of one gender in catalogue order, starting after the current one and
// passing over those other agents wear. Unlike pickFace() it gives none rather than a face of
// another gender.
std::optional<AgentFace> nextFace(const std::optional<AgentFace>& current, const QString& gender,
                                  const QString& agentId, const QList<Agent>& roster, const FacesCatalogue& faces)
{
    QList<const AgentFace*> candidates;
    for (const AgentFace& face : faces.pickable())
        if (face.gender == gender)
            candidates.append(&face);
    if (candidates.isEmpty())
        return std::nullopt;
    // The agent itself is left out, or its own face would count as taken.
    QList<Agent> others;
    for (const Agent& agent : individuals(roster))
        if (agent.id != agentId)
            others.append(agent);
    const QStringList takenList = usedFaceIds(others, faces);
    const QSet<QString> taken(takenList.cbegin(), takenList.cend());

    const qsizetype n = candidates.size();
    // Starting at the last index makes the first step land on index 0 when there is no current
    // face or it is not among the candidates.
    qsizetype start = n - 1;
    if (current)
        for (qsizetype i = 0; i < n; ++i)
            if (*candidates[i] == *current) {
                start = i;
                break;
            }
    // With four candidates and start 2 the order is 3, 0, 1, 2, so each is looked at once and the
    // starting one last.
    for (qsizetype step = 1; step <= n; ++step) {
        const AgentFace* face = candidates[(start + step) % n];
        if (!(current && *face == *current) && !taken.contains(face->id))
            return *face;
    }
    // Every other face is taken, so the next one is given even though it is shared. With a single
    // candidate this may be the current face again.
    return *candidates[(start + 1) % n];
}

// Pairs agent ids with faces for those individuals that have no picture of their own. A face named
// by the agent's shape goes first, then the built-in face for the chief, then pickFace().
QList<std::pair<QString, AgentFace>> facesToGive(const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                                                 const FacesCatalogue& faces)
{
    const QList<Agent> walk = individuals(roster);
    const std::optional<Agent> chief = Agent::chiefOfStaff(walk);
    const std::optional<AgentFace> builtIn = faces.builtInFace();
    // Holds the faces already worn and grows during the walk, so each pick counts the ones given
    // before it. The result therefore depends on the roster's order.
    QStringList used = usedFaceIds(walk, faces);
    QList<std::pair<QString, AgentFace>> result;
    for (const Agent& agent : walk) {
        // Either a picture or a picture version is enough to skip the agent; empty strings count
        // as absent.
        if ((agent.avatarDataURL && !agent.avatarDataURL->isEmpty())
            || (agent.avatarVersion && !agent.avatarVersion->isEmpty()))
            continue;
        std::optional<AgentFace> face = faceByShape(agent, faces);
        if (!face && isChief(chief, agent) && builtIn)
            face = builtIn;
        if (!face)
            face = pickFace(agent.id, agentGender(agent, voices, faces), used, faces);
        if (!face)
            continue;
        result.append({agent.id, *face});
        // An agent whose shape already named a face was counted above.
        if (!catalogueFace(agent, faces))
            used.append(face->id);
    }
    return result;
}

// Follows the same order of choices as facesToGive(), but for one agent and whether or not it has
// a picture. Only faces the others already wear are counted.
std::optional<AgentFace> fallbackFace(const Agent& agent, const QList<Agent>& roster,
                                      const QList<VoiceChoice>& voices, const FacesCatalogue& faces)
{
    const QList<Agent> all = individuals(roster);
    QList<Agent> others;
    for (const Agent& other : all)
        if (other.id != agent.id)
            others.append(other);
    const bool chief = isChief(Agent::chiefOfStaff(all), agent);
    // The picture is cleared on a copy so that the lookups below judge the agent as if it had
    // none.
    Agent bare = agent;
    bare.avatarDataURL.reset();
    bare.avatarVersion.reset();
    if (std::optional<AgentFace> face = faceByShape(bare, faces))
        return face;
    // A chief goes on to the ordinary pick when the catalogue has no built-in face.
    if (chief)
        if (std::optional<AgentFace> builtIn = faces.builtInFace())
            return builtIn;
    return pickFace(agent.id, agentGender(bare, voices, faces), usedFaceIds(others, faces), faces);
}

// None means there is no voice change to make: no voices are listed, the current voice is
// unavailable or of unknown gender, or it already matches the face.
std::optional<QString> voiceForFace(const Agent& agent, const AgentFace& face, const QList<Agent>& roster,
                                    const QList<VoiceChoice>& voices, const FacesCatalogue& faces)
{
    if (voices.isEmpty())
        return std::nullopt;
    const std::optional<QString> current = AgentVoices::availableVoice(agent.voiceId, voices);
    if (!current)
        return std::nullopt;
    const std::optional<QString> gender = voiceGender(current, voices);
    if (!gender || *gender == face.gender)
        return std::nullopt;
    const std::optional<Agent> chief = Agent::chiefOfStaff(roster);
    const std::optional<AgentFace> builtIn = faces.builtInFace();
    // The chief counts as lead only when the built-in face has the gender of the new face; a chief
    // given a face of the other gender is treated like any other agent.
    const bool lead = isChief(chief, agent) && builtIn && builtIn->gender == face.gender;
    // Voices of the other agents, with repeats kept. Ids that are malformed or not in the list are
    // left out.
    QStringList inUse;
    for (const Agent& other : roster)
        if (other.id != agent.id && listedVoice(other.voiceId, voices))
            inUse.append(*other.voiceId);
    return AgentVoices::defaultVoice(agent.id, agent.name, lead, voices, inUse, face.gender);
}

} // namespace pelmar::AgentFaces
