#pragma once

#include "core/agents/FacesCatalogue.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

struct Agent;
struct VoiceChoice;

// Gender guesses, the stable hash and (below) the default voices: the small
// rules that hand faces and voices out to agents. Genders are the texts
// "male" and "female"; none means unknown.
namespace AgentVoices {

// 32-bit FNV-1a over UTF-16 code units: the same key gives the same choice
// among equals on every run and every machine.
quint32 stableHash(QStringView text);

// Every Unicode scalar without the Diacritic property.
QString stripDiacritics(QStringView text);

// "female", "male" or none, from honorifics and the first name.
std::optional<QString> guessGender(QStringView name);

// The honorific words with the gender each implies; an empty text for
// those that imply none (they are skipped when guessing).
const QList<std::pair<QString, QString>>& honorifics();
// Lower-case ASCII first names, loaded once from the resources.
const QSet<QString>& femaleNames();
const QSet<QString>& maleNames();

// The voice service's default voice, kept for the lead agent.
inline const QString defaultVoiceId = QStringLiteral("Cz0K1kOv9tD8l0b5Qu53");
// Titles of the lead agent, trimmed and lower-cased.
const QStringList& leadTitles();
// Genders of a few service voices, for lists that do not state them.
const QHash<QString, QString>& knownGenders();

bool isLeadTitle(const QString& title);
// 1 to 64 ASCII letters and digits.
bool isWellFormedVoiceId(QStringView id);
// The id when it is well formed and (with a loaded list) a listed voice.
std::optional<QString> availableVoice(const std::optional<QString>& id, const QList<VoiceChoice>& voices);
// The voice's own gender, else its known one.
std::optional<QString> voiceGender(const VoiceChoice& voice);

// A voice for an agent without one: the default voice for the lead, else a
// voice of the gender (given, else guessed from the name) that the fewest
// agents use, chosen among equals by the stable hash of `key`.
std::optional<QString> defaultVoice(QStringView key, QStringView name, bool lead, const QList<VoiceChoice>& voices,
                                    const QStringList& voicesInUse, const std::optional<QString>& gender);

struct VoiceAssignment {
    // Agent id to voice id, for every individual that has or got a voice.
    QHash<QString, QString> voices;
    // (agent id, voice id) given in this pass, in roster-individual order.
    QList<std::pair<QString, QString>> assigned;
};
// Voices for the roster's individuals that have none yet.
VoiceAssignment assignVoices(const QList<Agent>& roster, const QList<VoiceChoice>& voices,
                             const FacesCatalogue& catalogue = FacesCatalogue::shared());

} // namespace AgentVoices

} // namespace pelmar
