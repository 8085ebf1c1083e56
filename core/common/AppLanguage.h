#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// Which language the application speaks. The code is in the form "pt-BR":
// a hyphen between the language and its region or script.
namespace AppLanguage {

inline constexpr char16_t english[] = u"en";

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

} // namespace AppLanguage

// A fixed label of the core in the application's language; the English key
// itself when there is no translation. Never fails.
QString localizedCoreString(const QString& key);

} // namespace pelmar
