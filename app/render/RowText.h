#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

namespace pelmar {

struct WordSpan;

// Plain text laid out once for a width, as rows paint it: wrapped or on
// one line cut with "…", at the font's own line height or a fixed pitch
// (the pitch's extra space split above and below each line). The text is
// never read as markup.
class RowText {
public:
    struct Style {
        QFont font;
        // Pixels per line; 0 keeps the font's line height.
        qreal pitch = 0;
        Qt::Alignment align = Qt::AlignLeft;
        bool oneLine = false;
    };

    RowText() = default;
    RowText(const QString& text, const Style& style, qreal maxWidth);

    // The widest line, and all lines' height.
    qreal width() const { return m_width; }
    qreal height() const { return m_height; }
    int lineCount() const;
    QString text() const;

    // Draws with the top-left of the text's box at `at`, lines aligned
    // within `boxWidth` (the text's own width when 0).
    void draw(QPainter& painter, const QPointF& at, const QColor& colour, qreal boxWidth = 0) const;

    struct Choice {
        // Relative to `at` of `draw`.
        QList<QRectF> highlights;
        QString text;
    };
    // What a selection span (relative to `at` of `draw` with the same box
    // width) covers: a line the span starts in from its start point on, a
    // line it ends in up to its end point, the lines between whole.
    Choice choose(const WordSpan& span, qreal boxWidth = 0) const;

private:
    QPointF alignShift(qreal boxWidth) const;

    std::shared_ptr<QTextLayout> m_layout;
    Style m_style;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_lead = 0;
    qreal m_pitch = 0;
};

} // namespace pelmar
