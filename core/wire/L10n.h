#pragma once

#include <QString>

namespace pelmar {

// Localised strings: every user-facing sentence of the core is looked up by
// its English text. Placeholders use Qt's %1, %2 form; fill them with
// QString::arg on the result, so inserted values are never translated.
namespace L10n {

QString string(const char* english);

} // namespace L10n

} // namespace pelmar
