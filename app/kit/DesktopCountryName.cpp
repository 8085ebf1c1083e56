#include "app/kit/DesktopCountryName.h"

#include <QHashFunctions>

#include <algorithm>

#include <unicode/uenum.h>
#include <unicode/uloc.h>
#include <unicode/utypes.h>

namespace pelmar {

namespace {

// ICU's English name of a region, e.g. "Côte d’Ivoire"; empty when ICU has
// none of its own (it then answers with the code itself).
QString desktopCountryNameEnglish(const char* code)
{
    // ICU takes a locale identifier; "und_XX" names the region alone.
    const QByteArray locale = QByteArray("und_") + code;
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayCountry(locale.constData(), "en", buffer, 128, &status);
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0 || length > 128)
        return {};
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
    if (name == QLatin1String(code))
        return {};
    return name;
}

bool desktopCountryNameIsLetters(const char* code)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return code[0] != '\0' && code[1] != '\0' && code[2] == '\0' && letter(code[0]) && letter(code[1]);
}

QList<DesktopCountryName> desktopCountryNameBuild()
{
    struct Keyed {
        DesktopCountryName country;
        QList<uint> key; // the composed name's scalar values
    };
    QList<Keyed> kept;
    for (const char* const* code = uloc_getISOCountries(); code && *code; ++code) {
        if (!desktopCountryNameIsLetters(*code))
            continue;
        QString name = desktopCountryNameEnglish(*code);
        if (name.isEmpty())
            continue;
        QList<uint> key = name.normalized(QString::NormalizationForm_C).toUcs4();
        kept.append({{QString::fromLatin1(*code), std::move(name)}, std::move(key)});
    }
    // Stable, so two regions of the same name keep ICU's order.
    std::stable_sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
        return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end());
    });
    QList<DesktopCountryName> list;
    list.reserve(kept.size());
    for (Keyed& entry : kept)
        list.append(std::move(entry.country));
    return list;
}

} // namespace

const QList<DesktopCountryName>& DesktopCountryName::all()
{
    // A function-local static: built once, safely against a concurrent
    // first use.
    static const QList<DesktopCountryName> list = make();
    return list;
}

QList<DesktopCountryName> DesktopCountryName::make()
{
    return desktopCountryNameBuild();
}

QString DesktopCountryName::nameOf(const QString& code)
{
    for (const DesktopCountryName& country : all()) {
        if (country.code == code)
            return country.name;
    }
    return {};
}

size_t qHash(const DesktopCountryName& country, size_t seed)
{
    return qHashMulti(seed, country.code, country.name);
}

} // namespace pelmar
