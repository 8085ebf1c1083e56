#pragma once

#include <QFont>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QTextLayout;

namespace pelmar {

// One line of plain text laid out once and drawn again as
// QPainter::drawText(rect, flags, text) draws it, to the pixel. drawText
// lays its text out anew on every call, and a transcript row's labels are
// drawn again on every frame of a glide that repaints under the glass.
//
// It keeps the last text, font and device it laid out; flags other than
// one horizontal (left or centre) and one vertical alignment and
// Qt::TextDontClip, and text of more than one line, are drawn by drawText.
class PlainLine {
public:
    PlainLine();
    PlainLine(const PlainLine&) = delete;
    PlainLine& operator=(const PlainLine&) = delete;
    PlainLine(PlainLine&&) noexcept;
    PlainLine& operator=(PlainLine&&) noexcept;
    ~PlainLine();

    // Draws `text` in the painter's font and pen; with `elide`, cut with
    // "…" to the rectangle's width as QFontMetricsF(font).elidedText does.
    void draw(QPainter& painter, const QRectF& rect, int flags, const QString& text,
              Qt::TextElideMode elide = Qt::ElideNone);

private:
    const QString& shown(const QFont& font, qreal width, const QString& text, Qt::TextElideMode elide);

    std::unique_ptr<QTextLayout> m_layout;
    QString m_text;
    QFont m_font;
    int m_dpiX = 0;
    int m_dpiY = 0;
    // The elided text and what it was cut from.
    QString m_elidedFrom;
    QString m_elided;
    QFont m_elidedFont;
    qreal m_elidedWidth = -1;
};

} // namespace pelmar
