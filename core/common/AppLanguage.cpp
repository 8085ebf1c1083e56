#include "core/common/AppLanguage.h"

#include "core/base/Blanks.h"
#include "core/base/Collation.h"
#include "core/base/Graphemes.h"
#include "core/base/LockedBox.h"
#include "core/common/CoreBundle.h"
#include "core/common/L10n.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QSettings>

#include <unicode/locid.h>

namespace pelmar::AppLanguage {

namespace {

LockedBox<std::optional<QString>>& overrideBox()
{
    static LockedBox<std::optional<QString>> box;
    return box;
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

QString storedChoice(const QSettings& settings)
{
    const QVariant value = settings.value(QString::fromUtf16(storageKey));
    // An INI file cannot tell a list of one from a plain string: our own
    // store writes one element, which reads back as a string.
    QStringList list;
    if (value.typeId() == QMetaType::QStringList)
        list = value.toStringList();
    else if (value.typeId() == QMetaType::QString)
        list = QStringList{value.toString()};
    if (list.isEmpty())
        return QString::fromUtf16(system);
    return normalize(list.first());
}

void store(const QString& choice, QSettings& settings)
{
    if (choice == QStringView(system))
        settings.remove(QString::fromUtf16(storageKey));
    else
        settings.setValue(QString::fromUtf16(storageKey), QStringList{choice});
}

void applyStoredChoiceAtLaunch()
{
    const QString choice = storedChoice(QSettings());
    if (choice != QStringView(system))
        setOverride(choice);
}

namespace {

using Names = QHash<QString, QString>;

const Names& nativeNames()
{
    static const Names names{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("pt-BR"), QStringLiteral("Português (Brasil)")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("zh-Hant"), QStringLiteral("繁體中文")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("sv"), QStringLiteral("Svenska")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
    };
    return names;
}

const Names& englishNames()
{
    static const Names names{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("fr"), QStringLiteral("French")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("pt-BR"), QStringLiteral("Brazilian Portuguese")},
        {QStringLiteral("pt"), QStringLiteral("Portuguese")},
        {QStringLiteral("ja"), QStringLiteral("Japanese")},
        {QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("nl"), QStringLiteral("Dutch")},
        {QStringLiteral("ko"), QStringLiteral("Korean")},
        {QStringLiteral("zh-Hant"), QStringLiteral("Traditional Chinese")},
        {QStringLiteral("zh"), QStringLiteral("Chinese")},
        {QStringLiteral("ar"), QStringLiteral("Arabic")},
        {QStringLiteral("sv"), QStringLiteral("Swedish")},
        {QStringLiteral("pl"), QStringLiteral("Polish")},
        {QStringLiteral("tr"), QStringLiteral("Turkish")},
    };
    return names;
}

std::optional<QString> lookUp(const Names& names, const QString& code)
{
    if (auto it = names.constFind(code); it != names.constEnd())
        return *it;
    if (auto it = names.constFind(baseCode(code)); it != names.constEnd())
        return *it;
    return std::nullopt;
}

// The system's name of the language in that language ("中文" for "zh");
// the code itself when it knows none.
QString systemNativeName(const QString& code)
{
    QString identifier = code;
    identifier.replace(u'-', u'_');
    const icu::Locale locale(identifier.toLatin1().constData());
    icu::UnicodeString name;
    locale.getDisplayLanguage(locale, name);
    if (name.isEmpty())
        return code;
    return QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
}

} // namespace

QString nativeName(const QString& code)
{
    if (std::optional<QString> name = lookUp(nativeNames(), code))
        return *name;
    const QString name = systemNativeName(code);
    const QStringView first = Graphemes::prefix(name, 1);
    return first.toString().toUpper() + name.mid(first.size());
}

QString englishName(const QString& code)
{
    return lookUp(englishNames(), code).value_or(code);
}

QStringList availableCodes(const QStringList& localizations)
{
    QStringList others;
    QSet<QString> seen;
    for (const QString& localization : localizations) {
        const QString code = normalize(localization);
        if (seen.contains(code))
            continue;
        seen.insert(code);
        if (!isEnglish(code))
            others.append(code);
    }
    const QByteArray locale = L10n::locale(QLocale(QStringLiteral("en_US"))).name().toLatin1();
    QList<QString> names;
    names.reserve(others.size());
    for (const QString& code : others)
        names.append(nativeName(code));
    const QList<qsizetype> order = Collation::stableOrder(
        others.size(), [&](qsizetype i) { return QStringView(names[i]); }, Collation::Strength::Tertiary,
        locale.constData());
    QStringList codes{QString::fromUtf16(english)};
    for (const qsizetype i : order)
        codes.append(others[i]);
    return codes;
}

QList<std::pair<QString, QString>> choices(const QStringList& localizations)
{
    QList<std::pair<QString, QString>> entries{{QString::fromUtf16(system), L10n::string("System")}};
    for (const QString& code : availableCodes(localizations))
        entries.append({code, nativeName(code)});
    return entries;
}

} // namespace pelmar::AppLanguage

namespace pelmar {

QString localizedCoreString(const QString& key)
{
    return L10n::string(key.toUtf8().constData());
}

} // namespace pelmar
