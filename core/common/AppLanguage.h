#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QSettings;

namespace pelmar {

// Which language the application speaks. The code is in the form "pt-BR":
// a hyphen between the language and its region or script.
namespace AppLanguage {

inline constexpr char16_t english[] = u"en";
// The choice that follows the system's language order.
inline constexpr char16_t system[] = u"system";
// The settings key of the chosen language: a list whose first element is
// the choice; absent for "system".
inline constexpr char16_t storageKey[] = u"AppleLanguages";

// Trims blanks, turns "_" into "-"; an empty code or "Base" becomes "en".
QString normalize(const QString& code);
// The language part of a code, lower-cased: "pt-BR" gives "pt".
QString baseCode(const QString& code);
bool isEnglish(const QString& code);

// An in-memory choice that `currentCode` prefers when set (none at start).
std::optional<QString> override();
void setOverride(std::optional<QString> code);

// The language in use: the override when set, else the first of the
// system's preferred languages that the application has a table for, else
// "en"; normalised.
QString currentCode();
// The same against a given list of the application's languages.
QString currentCode(const QStringList& localizations);
// The system's pick among `localizations` for the preferred languages
// `preferred` (most wanted first, either separator): exact matches win over
// matches of the language part; none gives "en".
QString preferredLocalization(const QStringList& localizations, const QStringList& preferred);

// The user's stored choice: "system", or the normalised first element of
// the stored list. Anything else stored there (nothing, an empty list,
// another type) reads as "system".
QString storedChoice(const QSettings& settings);
// Records a choice: "system" removes the key, a code stores a list of it
// alone. The language changes at the next launch.
void store(const QString& choice, QSettings& settings);
// At launch, before anything looks up a text: a stored choice other than
// "system" becomes the override for the life of the process.
void applyStoredChoiceAtLaunch();

// The codes the language menu offers: "en" first and once, then the other
// languages of `localizations` (normalised, repeats and English variants
// dropped) ordered by their native names in the current locale.
QStringList availableCodes(const QStringList& localizations);
// The menu's entries: ("system", "System") and then each available code
// with its native name.
QList<std::pair<QString, QString>> choices(const QStringList& localizations);
// A language's name in itself ("Deutsch"): the table's, else its base
// code's, else the system's own name for it with a capital first letter,
// else the code with a capital first letter.
QString nativeName(const QString& code);
// A language's name in English ("German"): the table's, else its base
// code's, else the code unchanged.
QString englishName(const QString& code);

} // namespace AppLanguage

// A fixed label of the core in the application's language; the English key
// itself when there is no translation. Never fails.
QString localizedCoreString(const QString& key);

} // namespace pelmar
