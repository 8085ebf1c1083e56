#pragma once

#include "app/render/StyledText.h"
#include "app/ui/Look.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace pelmar {


// The two ends of a selection drag in reading order: `start` is the upper
// point (within one line it may lie right of `end`).
struct WordSpan {
    QPointF start;
    QPointF end;
    bool operator==(const WordSpan&) const = default;
};

// Where a text's mention pills and links were laid out, in the text's own
// pixels; the click and hover handlers read it.
struct MentionSpots {
    struct Spot {
        QRectF rect;
        QString agentId;
    };
    QList<Spot> spots;
    QList<QRectF> links;

    // The agent of the first pill whose rectangle grown by `grow` pixels on
    // every side holds the point.
    std::optional<QString> agent(QPointF point, qreal grow) const;
};

// One painted message text (a paragraph, a heading, a table cell, a code
// line): one QTextLayout, laid out at a width and kept until the width
// changes. It paints, in order, the selection highlight, the mention pills,
// then the text with its find marks and pictures. No widget: the owner
// hands it a painter and an origin.
class MessageTextView {
public:
    struct Style {
        // Points.
        qreal size = 14;
        qreal lineHeight = 20;
        QColor colour;
        QFont::Weight weight = QFont::Normal;
        qreal tracking = 0;
        bool mono = false;
        Qt::Alignment alignment = Qt::AlignLeft;
        // Off: one line per paragraph of text, as wide as it needs.
        bool wraps = true;
        // Words of this text count for the selection even without
        // `ChosenWord` (none is needed then).
    };

    // The picture of a mentioned agent cut to a circle of the given pixel
    // diameter; none leaves the grey circle.
    using Picture = std::function<std::optional<QImage>(const QString& agentId, int diameter)>;

    MessageTextView(StyledText text, Style style, const Look& look, Picture picture = {});
    ~MessageTextView();
    MessageTextView(const MessageTextView&) = delete;
    MessageTextView& operator=(const MessageTextView&) = delete;

    const StyledText& text() const { return m_text; }
    const Style& style() const { return m_style; }

    // Lays the text out at `width` pixels (again only when it changed) and
    // answers its height. Without wrapping the width only aligns it.
    qreal layout(qreal width);
    // The same, but only as far as a line ending below `enough` pixels
    // from the top: a long text of which that much shows is laid out no
    // further (the rest when asked for it). Answers the height laid out.
    qreal layout(qreal width, qreal enough);
    // Whether every line is laid out.
    bool complete() const { return m_complete; }
    qreal height() const { return m_height; }
    // The widest line as laid out.
    qreal naturalWidth() const { return m_naturalWidth; }
    // The baseline of the first line, from the top.
    qreal firstBaseline() const { return m_firstBaseline; }
    // Mention pills and links, laid out.
    const MentionSpots& spots() const { return m_spots; }

    struct Choice {
        QList<QRectF> highlights;
        QString text;
    };
    // The glyphs a selection span covers (span in this text's pixels): the
    // rectangles to highlight and the chosen text of its words.
    Choice choose(const WordSpan& span) const;

    // Paints at `origin`; `highlight` (in this text's pixels) under
    // everything in `tint`.
    void paint(QPainter& painter, QPointF origin, const QList<QRectF>& highlight = {},
               const QColor& tint = QColor()) const;

    // The link at a point, if any.
    std::optional<QUrl> linkAt(QPointF point) const;

    // How far down from its top (pixels) this text paints exactly as
    // `before` did: the top of the first line whose text, styles or place
    // differ, or the height when every line matches. Both laid out.
    qreal unchangedAbove(const MessageTextView& before) const;

private:
    // How much of a long text the layout is given when only its first
    // lines are asked for, and how far from that head's end their last line
    // must end (UTF-16 units).
    static constexpr qsizetype headLength = 8192;
    static constexpr qsizetype headMargin = 1024;

    // The head's length for this text (all of a short one).
    qsizetype headSize() const;
    // A layout of the text's first `length` units.
    void build(qsizetype length);
    // Lays out lines until one ends below `enough`; false when they came
    // too near the end of a head, so the whole text must be laid out.
    bool layLines(qreal width, qreal enough);
    void paintPills(QPainter& painter) const;
    void paintObjects(QPainter& painter) const;
    QFont fontOf(const TextSpan& span) const;

    StyledText m_text;
    Style m_style;
    Look m_look;
    Picture m_picture;
    std::unique_ptr<QTextLayout> m_layout;
    QList<qreal> m_baselines;
    QList<qreal> m_lineTops;
    QList<qreal> m_lineBottoms;
    // How much of the text the layout holds.
    qsizetype m_built = 0;
    qreal m_width = -1;
    // How far down the last layout went (infinite: all of it).
    qreal m_enough = 0;
    bool m_complete = false;
    qreal m_height = 0;
    qreal m_naturalWidth = 0;
    qreal m_firstBaseline = 0;
    qreal m_ascent = 0;
    qreal m_descent = 0;
    MentionSpots m_spots;
};

// What a painter may still touch, in its own coordinates: its clip within
// the area the paint event asked for. A null rectangle when it may touch
// everything (or the area cannot be told).
QRectF paintableRect(const QPainter& painter);

// The fixed line height rule: the extra room a line of `lineHeight` pixels
// gets over the natural height of `font` (never negative).
qreal lineSpacingFor(const QFont& font, qreal lineHeight);

} // namespace pelmar
