#include "core/wire/L10n.h"

#include <QCoreApplication>

namespace pelmar::L10n {

QString string(const char* english)
{
    // A sentence missing from the loaded translations comes back in English.
    return QCoreApplication::translate("Pelmar", english);
}

} // namespace pelmar::L10n
