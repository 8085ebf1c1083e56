#include "core/common/AppLanguage.h"

#include "core/base/LockedBox.h"
#include "core/common/CoreBundle.h"
#include "core/common/L10n.h"

#include <QLocale>

namespace pelmar::AppLanguage {

namespace {

LockedBox<std::optional<QString>>& overrideBox()
{
    static LockedBox<std::optional<QString>> box;
    return box;
}

bool isBlank(QChar c)
{
    // White space but not line breaks.
    return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029) && c != u'\v'
        && c != u'\f' && c != QChar(0x85);
}

} // namespace

QString normalize(const QString& code)
{
    qsizetype start = 0, end = code.size();
    while (start < end && isBlank(code.at(start)))
        ++start;
    while (end > start && isBlank(code.at(end - 1)))
        --end;
    QString result = code.mid(start, end - start);
    result.replace(u'_', u'-');
    if (result.isEmpty() || result == u"Base")
        return QString::fromUtf16(english);
    return result;
}

QString baseCode(const QString& code)
{
    const QStringList pieces = code.split(u'-', Qt::SkipEmptyParts);
    return (pieces.isEmpty() ? code : pieces.first()).toLower();
}

bool isEnglish(const QString& code)
{
    return baseCode(code) == u"en";
}

std::optional<QString> override()
{
    return overrideBox().get();
}

void setOverride(std::optional<QString> code)
{
    overrideBox().set(std::move(code));
}

QString preferredLocalization(const QStringList& localizations, const QStringList& preferred)
{
    QStringList available;
    for (const QString& code : localizations)
        available.append(normalize(code));
    for (const QString& wanted : preferred) {
        const QString code = normalize(wanted);
        for (const QString& have : available) {
            if (have.compare(code, Qt::CaseInsensitive) == 0)
                return have;
        }
        for (const QString& have : available) {
            if (baseCode(have) == baseCode(code) && !have.contains(u'-'))
                return have;
        }
    }
    return QString::fromUtf16(english);
}

QString currentCode(const QStringList& localizations)
{
    if (auto chosen = override())
        return normalize(*chosen);
    return normalize(preferredLocalization(localizations, QLocale::system().uiLanguages()));
}

QString currentCode()
{
    return currentCode(CoreBundle::shared().localizations());
}

} // namespace pelmar::AppLanguage

namespace pelmar {

QString localizedCoreString(const QString& key)
{
    return L10n::string(key.toUtf8().constData());
}

} // namespace pelmar
