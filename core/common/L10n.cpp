/*
 * Looks up translated sentences and builds the locale that fits the application's language. The
 * locale comes from an identifier made of the language code and, where that names no region, the
 * system's. An empty identifier stands for English and hands back the caller's own locale.
 */
#include "core/common/L10n.h"

#include "core/common/AppLanguage.h"
#include "core/common/CoreBundle.h"

#include <QCoreApplication>
#include <QTranslator>

namespace pelmar::L10n {

namespace {

const char* const context = "Pelmar";

bool isRegion(const QString& piece)
{
    // The size test comes first and keeps at(0) and at(1) in range. It also tells a region from a
    // script: "TW" passes, "Hans" does not.
    return piece.size() == 2 && piece == piece.toUpper() && piece.at(0).isLetter() && piece.at(1).isLetter();
}

QString systemRegion()
{
    const QLocale system = QLocale::system();
    if (system.territory() == QLocale::AnyTerritory)
        return {};
    return QLocale::territoryToCode(system.territory());
}

} // namespace

QString string(const char* english)
{
    // The core's own table first, then whatever the application installed;
    // a sentence missing from both comes back in English.
    if (const QTranslator* table = CoreBundle::shared().strings()) {
        QString translated = table->translate(context, english);
        if (!translated.isEmpty())
            return translated;
    }
    return QCoreApplication::translate(context, english);
}

QString localeIdentifier(const QString& languageCode, const QString& region)
{
    if (AppLanguage::isEnglish(languageCode))
        return {};
    QString identifier = languageCode;
    identifier.replace(u'-', u'_');
    const QStringList pieces = identifier.split(u'_', Qt::SkipEmptyParts);
    // Starts after the language itself. "pt-BR" keeps its own region even when the system's is
    // "CA", while "fr" takes the system's and becomes "fr_CA".
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (isRegion(pieces.at(i)))
            return pieces.join(u'_');
    }
    if (!region.isEmpty())
        return pieces.join(u'_') + u'_' + region;
    return pieces.join(u'_');
}

QLocale locale(const QLocale& english, const QString& languageCode, const QString& region)
{
    const QString identifier = localeIdentifier(languageCode, region);
    return identifier.isEmpty() ? english : QLocale(identifier);
}

QLocale locale(const QLocale& english)
{
    return locale(english, AppLanguage::currentCode(), systemRegion());
}

} // namespace pelmar::L10n
