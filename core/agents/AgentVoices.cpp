// Default voices: which service voice an agent without one gets.
#include "core/agents/AgentVoices.h"

#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/VoiceChoice.h"

#include <algorithm>
#include <climits>

namespace pelmar::AgentVoices {

const QStringList& leadTitles()
{
    static const QStringList titles = {QStringLiteral("chief of staff"), QStringLiteral("coo")};
    return titles;
}

const QHash<QString, QString>& knownGenders()
{
    static const QHash<QString, QString> table = {
        {"ljX1ZrXuDIIRVcmiVSyR", "male"},   {"1t1EeRixsJrKbiF1zwM6", "male"}, {"XcXEQzuLXRU9RcfWzEJt", "female"},
        {"s3TPKV1kjDlVtZbl4Ksh", "male"},   {"UgBBYS2sOqTuMpoF3BR0", "male"}, {"6OzrBCQf8cjERkYgzSg8", "male"},
        {"Cz0K1kOv9tD8l0b5Qu53", "male"},   {"WI5pMmcGGS32yI7yttoP", "female"}, {"snyKKuaGYk1VUEh42zbW", "male"},
        {"gfRt6Z3Z8aTbpLfexQ7N", "male"},   {"NHRgOEwqx5WZNClv5sat", "female"}, {"5u41aNhyCU6hXOcjPPv0", "female"},
    };
    return table;
}

bool isLeadTitle(const QString& title)
{
    // The whole title must match after trimming and lower-casing: " COO " is a lead, "COO Europe"
    // is not. Entries in leadTitles() must therefore be lower case.
    return leadTitles().contains(title.trimmed().toLower());
}

bool isWellFormedVoiceId(QStringView id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    // The ranges are spelled out because QChar's own letter and digit tests also accept characters
    // outside ASCII.
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    });
}

std::optional<QString> availableVoice(const std::optional<QString>& id, const QList<VoiceChoice>& voices)
{
    if (!id || !isWellFormedVoiceId(*id))
        return std::nullopt;
    // An empty list counts as not loaded yet, so any well-formed id passes. Otherwise agents would
    // lose their voices until the list arrives.
    if (!voices.isEmpty()
        && std::none_of(voices.cbegin(), voices.cend(), [&](const VoiceChoice& v) { return v.id == *id; }))
        return std::nullopt;
    return id;
}

std::optional<QString> voiceGender(const VoiceChoice& voice)
{
    if (voice.gender)
        return voice.gender;
    const auto known = knownGenders().constFind(voice.id);
    return known == knownGenders().cend() ? std::nullopt : std::optional(*known);
}

std::optional<QString> defaultVoice(QStringView key, QStringView name, bool lead, const QList<VoiceChoice>& voices,
                                    const QStringList& voicesInUse, const std::optional<QString>& gender)
{
    // The lead gets the default voice only if the list has it, and even when others use it;
    // otherwise the lead is treated like everyone else.
    if (lead && std::any_of(voices.cbegin(), voices.cend(), [](const VoiceChoice& v) { return v.id == defaultVoiceId; }))
        return defaultVoiceId;
    QList<const VoiceChoice*> candidates;
    // The default voice stays reserved, so a list with nothing else yields no voice for other
    // agents. The pointers refer into `voices` and are used only during this call.
    for (const VoiceChoice& voice : voices)
        if (voice.id != defaultVoiceId)
            candidates.append(&voice);
    const std::optional<QString> wanted = gender ? gender : guessGender(name);
    QList<const VoiceChoice*> pool;
    // A voice of unknown gender does not match a wanted one. If nothing matches, all candidates
    // compete again, so a missing gender never leaves the agent without a voice.
    if (wanted)
        for (const VoiceChoice* voice : candidates)
            if (voiceGender(*voice) == wanted)
                pool.append(voice);
    if (pool.isEmpty())
        pool = candidates;
    if (pool.isEmpty())
        return std::nullopt;

    QHash<QString, int> uses;
    for (const QString& id : voicesInUse)
        ++uses[id];
    int fewest = INT_MAX;
    for (const VoiceChoice* voice : pool)
        fewest = std::min(fewest, uses.value(voice->id));
    // At least one voice has the lowest count, so `kept` is not empty and the modulo below has a
    // divisor.
    QList<const VoiceChoice*> kept;
    for (const VoiceChoice* voice : pool)
        if (uses.value(voice->id) == fewest)
            kept.append(voice);
    // With use counts 2, 1 and 1, the last two voices remain; a hash of 7 gives 7 % 2 = 1 and
    // picks the second. The result also depends on the order of `voices`.
    return kept[qsizetype(stableHash(key) % quint32(kept.size()))]->id;
}

VoiceAssignment assignVoices(const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                             const FacesCatalogue& catalogue)
{
    const QList<Agent> individuals = AgentFaces::individuals(roster);
    VoiceAssignment result;
    // Existing voices are gathered before any is handed out, so the second loop also counts those
    // of agents later in the roster. A malformed or unlisted id counts as no voice, and that agent
    // gets a new one.
    for (const Agent& agent : individuals)
        if (std::optional<QString> voice = availableVoice(agent.voiceId, voices))
            result.voices.insert(agent.id, *voice);
    if (voices.isEmpty())
        return result;
    for (const Agent& agent : individuals) {
        if (result.voices.contains(agent.id))
            continue;
        // Rebuilt for each agent so that voices given earlier in this loop count too. Repeated ids
        // are kept, as defaultVoice() counts them.
        QStringList inUse;
        for (const Agent& other : individuals)
            if (const auto found = result.voices.constFind(other.id); found != result.voices.cend())
                inUse.append(*found);
        // The name decides before the face. If neither tells, defaultVoice() guesses from the same
        // name again, finds nothing and picks among all candidates.
        std::optional<QString> gender = guessGender(agent.name);
        if (!gender)
            if (const std::optional<AgentFace> face = AgentFaces::catalogueFace(agent, catalogue))
                gender = face->gender;
        const std::optional<QString> voice =
            defaultVoice(agent.id, agent.name, isLeadTitle(agent.title), voices, inUse, gender);
        if (voice) {
            result.voices.insert(agent.id, *voice);
            result.assigned.append({agent.id, *voice});
        }
    }
    return result;
}

} // namespace pelmar::AgentVoices
