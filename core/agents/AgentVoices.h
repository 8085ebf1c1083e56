#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelmar {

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

} // namespace AgentVoices

} // namespace pelmar
