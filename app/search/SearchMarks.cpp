#include "app/search/SearchMarks.h"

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
    const QColor blue(16, 132, 254);
    const QColor green(0, 201, 114);
    const QColor orange(255, 103, 0);
    if (kind == u"document" || kind == u"text" || kind == u"markdown")
        return {QStringLiteral("doc.text"), blue};
    if (kind == u"pdf")
        return {QStringLiteral("doc.richtext"), QColor(255, 38, 60)};
    if (kind == u"table")
        return {QStringLiteral("tablecells"), green};
    if (kind == u"shell")
        return {QStringLiteral("terminal"), green};
    if (kind == u"json")
        return {QStringLiteral("curlybraces"), QColor(255, 152, 0)};
    if (kind == u"audio")
        return {QStringLiteral("music.note"), QColor(255, 48, 155)};
    if (kind == u"image")
        return {QStringLiteral("photo"), orange};
    if (kind == u"video")
        return {QStringLiteral("video"), orange};
    if (kind == u"archive")
        return {QStringLiteral("archivebox"), std::nullopt};
    return {QStringLiteral("doc"), std::nullopt};
}

} // namespace pelmar::SearchMarks
