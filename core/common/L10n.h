#pragma once

#include <QLocale>
#include <QString>

namespace pelmar {

// Localised strings: every user-facing sentence of the core is looked up by
// its English text. Placeholders use Qt's %1, %2 form; fill them with
// QString::arg on the result, so inserted values are never translated.
namespace L10n {

QString string(const char* english);

// The locale numbers and dates are formatted in, following the language the
// application speaks rather than the system's: `english` (callers pass
// en_US) whenever that language is English.
QLocale locale(const QLocale& english);
// The same rule for a given language code and the system's region code
// ("CA"; empty when the system names no region).
QLocale locale(const QLocale& english, const QString& languageCode, const QString& systemRegion);
// The identifier `locale` builds ("pt_BR", "fr_CA", "zh_Hans_TW"), empty for
// English. Qt falls back to its nearest locale data for combinations it
// has none for (zh_Hans_TW formats as zh_Hans_CN).
QString localeIdentifier(const QString& languageCode, const QString& systemRegion);

} // namespace L10n

} // namespace pelmar
