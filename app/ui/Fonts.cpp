/*
 * Adds the bundled font to the application's fonts, or does nothing when its resource is absent.
 */
#include "app/ui/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace pelmar {

void registerFonts()
{
    const QString path = QStringLiteral(":/app/fonts/Suravaram-Regular.ttf");
    if (!QFile::exists(path))
        return;
    QFontDatabase::addApplicationFont(path);
}

} // namespace pelmar
