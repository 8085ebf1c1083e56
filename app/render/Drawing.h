#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QRectF>
#include <QString>

#include <optional>

namespace pelmar {

// A picture drawn by a web page inside a message: a Mermaid diagram,
// display maths, or a paragraph with maths in line.
struct Drawing {
    enum class Kind : quint8 { diagram, maths, mathsInLine };
    Kind kind = Kind::diagram;
    QString text;

    bool operator==(const Drawing&) const = default;

    // The page's text colour: "#fcfcfc" dark, "#1d1d1f" light.
    static QString textColour(bool dark);
    // Mermaid's theme: "dark" or "default".
    static QString mermaidTheme(bool dark);

    // A string as a script literal that is safe inside an inline script:
    // JSON with "<", ">", "&", U+2028 and U+2029 escaped.
    static QString scriptString(const QString& text);
    // The body of a paragraph with maths in line: its plain runs escaped
    // for HTML (line feeds as "<br>"), each maths run an empty
    // `<span class="m" data-tex="…">` for KaTeX to fill.
    static QString inlineMathsHtml(const QString& text);
    // The whole page for this drawing; its scripts and style sheets come
    // from the application's own scheme.
    QString page(bool dark) const;

    // A "size" report: the new height, or none when it is to be ignored
    // (not a number, not above 0, or within 0.5 of the current height).
    static std::optional<qreal> acceptSize(const QJsonValue& body, qreal current);
};

inline size_t qHash(const Drawing& drawing, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(drawing.kind), drawing.text);
}

// Where a painted message leaves room for a drawing: its number in the
// message (reading order), the drawing, its place (pixels, in the
// message's or row's own coordinates) and the height laid out (points).
struct DrawingHole {
    int index = 0;
    Drawing drawing;
    QRectF rect;
    qreal height = 20;
};

} // namespace pelmar
