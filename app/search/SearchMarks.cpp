#include "app/search/private/SearchMarks.h"

#include "app/ui/Palettes.h"

#include <QHash>

namespace pelmar::SearchMarks {

QString commandSymbol(const QString& icon)
{
    static const QHash<QString, QString> symbols{
        {QStringLiteral("organization-filled"), QStringLiteral("person.3")},
        {QStringLiteral("eye-slash"), QStringLiteral("eye.slash")},
        {QStringLiteral("people"), QStringLiteral("person.2")},
        {QStringLiteral("chat-bubbles"), QStringLiteral("bubble.left.and.bubble.right")},
        {QStringLiteral("settings-gear"), QStringLiteral("gearshape")},
        {QStringLiteral("chart-bars"), QStringLiteral("chart.bar")},
        {QStringLiteral("plug"), QStringLiteral("powerplug")},
        {QStringLiteral("display"), QStringLiteral("display")},
        {QStringLiteral("sun"), QStringLiteral("sun.max")},
        {QStringLiteral("moon"), QStringLiteral("moon")},
        {QStringLiteral("device-desktop"), QStringLiteral("desktopcomputer")},
    };
    return symbols.value(icon, QStringLiteral("circle"));
}

FileKindMark fileKindMark(const QString& kind)
{
    const QColor blue = FileKindPalette::document();
    const QColor green = FileKindPalette::data();
    const QColor orange = FileKindPalette::media();
    if (kind == u"document" || kind == u"text" || kind == u"markdown")
        return {QStringLiteral("doc.text"), blue};
    if (kind == u"pdf")
        return {QStringLiteral("doc.richtext"), FileKindPalette::pdf()};
    if (kind == u"table")
        return {QStringLiteral("tablecells"), green};
    if (kind == u"shell")
        return {QStringLiteral("terminal"), green};
    if (kind == u"json")
        return {QStringLiteral("curlybraces"), FileKindPalette::json()};
    if (kind == u"audio")
        return {QStringLiteral("music.note"), FileKindPalette::audio()}
;
    if (kind == u"image")
        return {QStringLiteral("photo"), orange};
    if (kind == u"video")
        return {QStringLiteral("video"), orange};
    if (kind == u"archive")
        return {QStringLiteral("archivebox"), std::nullopt};
    return {QStringLiteral("doc"), std::nullopt};
}

} // namespace pelmar::SearchMarks
