#pragma once

#include <QList>
#include <QString>

namespace pelmar {

// One country a passport can be issued by: the region's two-letter code,
// which is what a traveller stores, and its English name, which is what the
// user sees.
struct DesktopCountryName {
    QString code;
    QString name;

    // Every region with a two-letter code and an English name, sorted by
    // name on Unicode scalar values after canonical composition (no locale
    // rules, no case folding: "Åland Islands" comes after "Zimbabwe"). Built
    // once, on first use from any thread, and never changed.
    static const QList<DesktopCountryName>& all();
    // The list made afresh from ICU (what `all` keeps; the benchmark times it).
    static QList<DesktopCountryName> make();

    // The name to show for a stored code: the first entry whose code equals
    // it exactly, else an empty text. The caller shows its own prompt for an
    // empty code.
    static QString nameOf(const QString& code);

    bool operator==(const DesktopCountryName&) const = default;
};

size_t qHash(const DesktopCountryName& country, size_t seed = 0);

} // namespace pelmar
