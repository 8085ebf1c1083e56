/*
 * Turns a styled text into lines inside one QTextLayout and answers painting, hit testing and
 * selection from the geometry recorded there. `build` fills the layout with text and formats,
 * `layLines` breaks it into lines and notes baselines, edges and pill rectangles, and `layout`
 * decides how much text the two are given. `choose`, `linkAt`, `paint` and `unchangedAbove` read
 * those lists by line index, so `layout` has to run before them, and they see just the lines laid
 * out so far. Spans are expected in ascending order of start, since several loops stop or skip
 * ahead on that order.
 */
#include "app/render/MessageTextView.h"

#include "app/render/private/LinkIcons.h"
#include "app/ui/Shadows.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>
#include <unordered_map>

namespace pelmar {

namespace {

// Both ranges are half open, so neighbours that merely meet do not touch: a span over [0, 5) stays
// out of a line that begins at 5.
bool textViewTouches(const TextSpan& span, qsizetype from, qsizetype to)
{
    return span.start < to && span.start + span.length > from;
}

} // namespace

// Spots are stored line by line, so where two grown rectangles overlap, the one on the upper line,
// or the earlier one on a line, wins.
std::optional<QString> MentionSpots::agent(QPointF point, qreal grow) const
{
    for (const Spot& spot : spots)
        if (spot.rect.adjusted(-grow, -grow, grow, grow).contains(point))
            return spot.agentId;
    return std::nullopt;
}

// With a line height of 20, a font 17 high gets 3 pixels more; one 24 high gets 0 and keeps its
// natural height.
qreal lineSpacingFor(const QFont& font, qreal lineHeight)
{
    const QFontMetricsF metrics(font);
    return std::max<qreal>(0, lineHeight - (metrics.ascent() + metrics.descent() + metrics.leading()));
}

// Creates the layout without any lines. `m_width` starts at -1, so the first `layout` at a real
// width cannot mistake this state for finished work.
MessageTextView::MessageTextView(StyledText text, Style style, const Look& look, Picture picture)
    : m_text(std::move(text)), m_style(std::move(style)), m_look(look), m_picture(std::move(picture))
{
    // A long text is laid out whole only when asked to be.
    build(std::min(m_text.text.size(), headSize()));
}

MessageTextView::~MessageTextView() = default;

// Merges a span's wishes with the style. A size of zero or less and the weight Normal both mean
// "take the style's", so a span cannot ask for Normal inside a bold style. Monospace applies when
// either side asks for it.
QFont MessageTextView::fontOf(const TextSpan& span) const
{
    const qreal size = span.size > 0 ? span.size : m_style.size;
    const QFont::Weight weight = span.weight != QFont::Normal ? span.weight : m_style.weight;
    QFont font = (span.mono || m_style.mono) ? m_look.monoFont(size, weight) : m_look.font(size, weight);
    font.setItalic(span.italic);
    font.setStrikeOut(span.struck);
    // Tracking is kept in points like the sizes, hence the conversion before it becomes absolute
    // spacing.
    if (m_style.tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_look.pt(m_style.tracking));
    return font;
}

// Replaces the layout, and the lines of the old one go with it. The line lists still describe the
// old lines until `layLines` runs, so a call after construction must be followed by that.
void MessageTextView::build(qsizetype length)
{
    TextSpan plain;
    const QFont base = fontOf(plain);
    const QFontMetricsF metrics(base);
    // The base font's ascent and descent serve later as the least room of a line and as the height
    // of a pill.
    m_ascent = metrics.ascent();
    m_descent = metrics.descent();
    m_built = length;
    m_layout = std::make_unique<QTextLayout>(length < m_text.text.size() ? m_text.text.left(length) : m_text.text,
                                             base);
    // Keeps the shaped glyphs after the layout ends, so repeated paints and cursor queries need
    // not shape the text again.
    m_layout->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(m_text.spans.size());
    const QColor linkColour = m_look.info();
    QHash<quint64, QFont> fonts;
    for (const TextSpan& span : m_text.spans) {
        // Spans are sorted by start, so the first one past the built part ends the work.
        if (span.start >= length)
            break;
        QTextCharFormat format;
        // A picture's place is held by an invisible character stretched to the picture's width;
        // `paintObjects` draws over it later. The advance is measured with zero spacing because
        // the base font may carry tracking. If the character is 4 pixels wide and the picture 18,
        // the spacing becomes 14. Spacing is added per character, so the sum holds for a span of
        // one character.
        if (span.object.kind != TextObject::Kind::none) {
            QFont font = base;
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
            const qreal advance = QFontMetricsF(font).horizontalAdvance(QChar(0x00A0));
            font.setLetterSpacing(QFont::AbsoluteSpacing, m_look.pt(span.object.width) - advance);
            format.setFont(font);
            format.setForeground(Qt::transparent);
        } else {
            // Most spans share a handful of fonts: make each once.
            const quint64 key = (quint64(qRound(span.size * 100)) << 16) | (quint64(span.weight) << 4)
                | (span.italic ? 1 : 0) | (span.struck ? 2 : 0) | (span.mono ? 4 : 0);
            // The key keeps the size in hundredths from bit 16 up, the weight from bit 4 and three
            // flags below. Weight 700 gives 11200, under the 65536 where the size begins, so the
            // parts do not overlap. Any further span member that `fontOf` reads must join the key,
            // or spans would share the wrong font.
            auto font = fonts.constFind(key);
            if (font == fonts.cend())
                font = fonts.insert(key, fontOf(span));
            format.setFont(*font);
            // An invalid colour means the span has no colour of its own: link runs then take the
            // look's link colour, others the style's.
            QColor colour = span.colour;
            if (!colour.isValid())
                colour = span.linkRun ? linkColour : m_style.colour;
            format.setForeground(colour);
        }
        if (span.background)
            format.setBackground(*span.background);
        // A span that crosses the end of the head is cut there: start 8000 and length 400 in a
        // head of 8192 units leave 192.
        formats.append({int(span.start), int(std::min(span.length, length - span.start)), format});
    }
    m_layout->setFormats(formats);
}

// An infinite limit fails the finiteness test in the other overload, so the head is skipped and
// the whole text is laid out.
qreal MessageTextView::layout(qreal width)
{
    return layout(width, std::numeric_limits<qreal>::infinity());
}

// Tries the cheapest source first: the lines already there, then the head, then the whole text. A
// repeated call with a smaller `enough` answers the height from the earlier call, which can be
// larger than needed.
qreal MessageTextView::layout(qreal width, qreal enough)
{
    // What is laid out already serves when it reaches as far.
    if (width == m_width && (m_complete || enough <= m_enough))
        return m_height;
    m_width = width;
    m_enough = enough;
    // A long text asked for its first lines gives the layout only its head,
    // which those lines cannot run past: the rest is neither read for its
    // breaks nor styled. Should the lines reach the head's end, the whole
    // text is laid out after all.
    const qsizetype whole = m_text.text.size();
    if (std::isfinite(enough) && whole > headLength) {
        const qsizetype head = headSize();
        // A text built whole by an earlier call goes back to its head here.
        if (m_built != head)
            build(head);
        // On false the lines from the head are discarded: the second `layLines` below clears and
        // refills the same lists.
        if (layLines(width, enough))
            return m_height;
    }
    if (m_built != whole)
        build(whole);
    // The answer can be ignored, because with the whole text built `layLines` has no head to run
    // out of and returns true.
    layLines(width, enough);
    return m_height;
}

// Decides where a long text is cut. If unit 8192 is the second half of a pair, the head ends at
// 8191 and the pair falls wholly outside it.
qsizetype MessageTextView::headSize() const
{
    if (m_text.text.size() <= headLength)
        return m_text.text.size();
    // Not between the halves of a surrogate pair.
    return m_text.text.at(headLength).isLowSurrogate() ? headLength - 1 : headLength;
}

bool MessageTextView::layLines(qreal width, qreal enough)
{
    const qsizetype whole = m_text.text.size();
    // Starts as true and is cleared by an early stop alone. A head that runs out therefore leaves
    // it true, which the test after the loop relies on.
    m_complete = true;
    bool reached = true;
    QTextOption option;
    option.setWrapMode(m_style.wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout->setTextOption(option);
    TextSpan plain;
    const QFont base = fontOf(plain);
    const qreal leading = QFontMetricsF(base).leading();
    const qreal pitchWanted = m_look.pt(m_style.lineHeight);
    m_baselines.clear();
    m_lineTops.clear();
    m_lineBottoms.clear();
    m_naturalWidth = 0;
    qreal y = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        // A wrapped line gets at least one pixel even for a zero or negative width. An unwrapped
        // one gets room far beyond usual text, and its alignment is worked out by hand below.
        line.setLineWidth(m_style.wraps ? std::max<qreal>(1, width) : 1e6);
        // Taking the larger of the line's and the base font's metrics keeps a line set wholly in a
        // smaller font from becoming lower than its neighbours.
        const qreal ascent = std::max(line.ascent(), m_ascent);
        const qreal descent = std::max(line.descent(), m_descent);
        const qreal natural = ascent + descent + leading;
        const qreal pitch = std::max(pitchWanted, natural);
        // The spare room is split evenly above and below. With ascent 13, descent 4, no leading
        // and a wanted pitch of 20, natural is 17 and the baseline falls at y + 1.5 + 13. Should a
        // tall run make natural 24, the pitch grows to 24 and nothing is cut off.
        const qreal baseline = y + (pitch - natural) / 2 + ascent;
        const qreal used = line.naturalTextWidth();
        qreal x = 0;
        if (!m_style.wraps || m_style.alignment != Qt::AlignLeft) {
            if (m_style.alignment & Qt::AlignRight)
                x = std::max<qreal>(0, width - used);
            else if (m_style.alignment & Qt::AlignHCenter)
                x = std::max<qreal>(0, (width - used) / 2);
        }
        // Qt positions a line by its top edge, so the line's own ascent is taken off to put its
        // baseline on the computed one, even where the base font's ascent was the larger.
        line.setPosition(QPointF(x, baseline - line.ascent()));
        m_naturalWidth = std::max(m_naturalWidth, used);
        m_baselines.append(baseline);
        m_lineTops.append(y);
        m_lineBottoms.append(y + pitch);
        y += pitch;
        // Enough shows: the lines after this one wait until they are asked
        // for. Lines that ended near the head's end might have broken
        // otherwise in the whole text.
        const qsizetype end = line.textStart() + line.textLength();
        // With a pitch of 20 and `enough` at 50, the loop stops after the third line, at 60. The
        // last line of the text does not stop it, so a text that just fits still counts as
        // complete.
        if (y > enough && end < whole) {
            m_complete = false;
            // In a head of 8192 units a last line ending at 7168 is accepted, one ending at 7169
            // is not.
            reached = m_built == whole || end + headMargin <= m_built;
            break;
        }
    }
    m_layout->endLayout();
    // The loop used up the head before passing `enough`: more text follows, so these lines cannot
    // stand for the whole.
    if (m_built < whole && m_complete)
        reached = false;
    m_height = y;
    m_firstBaseline = m_baselines.isEmpty() ? 0 : m_baselines.first();

    // Where the pills and links are: one spot per agent per line. The spans
    // cover the text in order and so do the lines: each line looks only at
    // the spans from the first that reaches into it.
    m_spots = {};
    qsizetype firstSpan = 0;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const qsizetype from = line.textStart(), to = line.textStart() + line.textLength();
        const qreal top = m_baselines[i] - m_ascent, h = m_ascent + m_descent;
        std::optional<MentionSpots::Spot> open;
        // Ends the pill being gathered. Plain text, a link without an agent, another agent or the
        // end of the line all lead here, so an agent named twice with plain words between gets two
        // spots.
        auto close = [&] {
            if (open)
                m_spots.spots.append(*open);
            open.reset();
        };
        while (firstSpan < m_text.spans.size()
               && m_text.spans[firstSpan].start + m_text.spans[firstSpan].length <= from)
            ++firstSpan;
        for (qsizetype s = firstSpan; s < m_text.spans.size() && m_text.spans[s].start < to; ++s) {
            const TextSpan& span = m_text.spans[s];
            if (!textViewTouches(span, from, to))
                continue;
            if (!span.linkRun && span.mentionAgent.isEmpty()) {
                close();
                continue;
            }
            // cursorToX counts the line's own x (a centred line's offset).
            const qreal x1 = line.cursorToX(int(std::max(span.start, from)));
            const qreal x2 = line.cursorToX(int(std::min(span.start + span.length, to)));
            // In right-to-left text the span's end lies left of its start, hence the minimum and
            // the absolute width. The height comes from the base font, so pills are equally high
            // whatever font their runs use.
            const QRectF rect(std::min(x1, x2), top, std::abs(x2 - x1), h);
            // A link broken over two lines adds a rectangle on each.
            if (span.linkRun)
                m_spots.links.append(rect);
            if (span.mentionAgent.isEmpty()) {
                close();
                continue;
            }
            // A mention made of several spans in a row grows into a single pill.
            if (open && open->agentId == span.mentionAgent) {
                open->rect = open->rect.united(rect);
            } else {
                close();
                open = MentionSpots::Spot{rect, span.mentionAgent};
            }
        }
        close();
    }
    return reached;
}

// Walks the glyphs line by line, decides for each whether the drag covers it, and gathers one
// highlight per line plus a chosen range per word. The ranges are cut from the words' own texts at
// the end and joined in order of first appearance, with nothing put between them.
MessageTextView::Choice MessageTextView::choose(const WordSpan& span) const
{
    Choice out;
    const qreal minX = std::min(span.start.x(), span.end.x());
    const qreal maxX = std::max(span.start.x(), span.end.x());
    struct Word {
        QString text;
        // Units of this word passed so far, chosen or not. A word can be spread over several spans
        // or lines, and this count places each piece within it.
        qsizetype seen = 0;
        // The chosen range as offsets into the word; -1 while nothing of it is chosen.
        qsizetype first = -1;
        qsizetype lastEnd = -1;
    };
    QList<qsizetype> order;
    // Node-based: references stay valid while words are added.
    std::unordered_map<qsizetype, Word> words;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, m_text.text);
    const int lines = m_layout->lineCount();
    qsizetype firstSpan = 0;
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const qreal top = m_lineTops[i];
        // Reaching at least to the next line's top leaves no gap between the highlights of
        // neighbouring lines.
        const qreal bottom = i + 1 < lines ? std::max(m_lineBottoms[i], m_lineTops[i + 1]) : m_lineBottoms[i];
        const bool startIn = span.start.y() >= top && span.start.y() <= bottom;
        const bool endIn = span.end.y() >= top && span.end.y() <= bottom;
        const bool startAbove = span.start.y() < top;
        const bool endBelow = span.end.y() > bottom;
        enum class Rule { never, between, fromStart, toEnd, always } rule = Rule::never;
        if (startIn && endIn)
            rule = Rule::between;
        else if (startIn && endBelow)
            rule = Rule::fromStart;
        else if (startAbove && endIn)
            rule = Rule::toEnd;
        else if (startAbove && endBelow)
            rule = Rule::always;
        const qsizetype from = line.textStart(), to = line.textStart() + line.textLength();
        // Inverted bounds that the first chosen glyph replaces.
        qreal left = 1e12, right = -1e12;
        bool any = false;
        while (firstSpan < m_text.spans.size()
               && m_text.spans[firstSpan].start + m_text.spans[firstSpan].length <= from)
            ++firstSpan;
        for (qsizetype at = firstSpan; at < m_text.spans.size() && m_text.spans[at].start < to; ++at) {
            const TextSpan& s = m_text.spans[at];
            if (!textViewTouches(s, from, to))
                continue;
            Word* word = nullptr;
            // Spans without a word can be highlighted but add nothing to the chosen text.
            if (s.word) {
                auto it = words.find(s.word->id);
                if (it == words.end()) {
                    it = words.emplace(s.word->id, Word{s.word->text}).first;
                    order.append(s.word->id);
                }
                word = &it->second;
            }
            qsizetype p = std::max(s.start, from);
            const qsizetype end = std::min(s.start + s.length, to);
            while (p < end) {
                // Steps by grapheme, so a letter with its accents or an emoji of several units is
                // chosen whole. The step is cut at the span's end on this line.
                graphemes.setPosition(int(p));
                qsizetype next = graphemes.toNextBoundary();
                if (next < 0 || next > end)
                    next = end;
                const qreal x0 = line.cursorToX(int(p));
                const qreal x1 = line.cursorToX(int(next));
                // A glyph counts by its middle: one from x = 10 to 18 is taken once the selection
                // reaches 14.
                const qreal mx = (x0 + x1) / 2;
                bool chosen = false;
                switch (rule) {
                case Rule::never: break;
                case Rule::between: chosen = mx >= minX && mx <= maxX; break;
                case Rule::fromStart: chosen = mx >= span.start.x(); break;
                case Rule::toEnd: chosen = mx <= span.end.x(); break;
                case Rule::always: chosen = true; break;
                }
                // The count advances for unchosen glyphs too, and on lines outside the drag.
                // Skipping those would shift the offsets of a word that continues on the next
                // line.
                const qsizetype index = word ? word->seen : 0;
                if (word)
                    word->seen += next - p;
                if (chosen) {
                    any = true;
                    left = std::min(left, std::min(x0, x1));
                    right = std::max(right, std::max(x0, x1));
                    // The first offset is set once and the end moves on, so the range runs from
                    // the first to the last chosen glyph, including any unchosen ones between
                    // them.
                    if (word) {
                        if (word->first < 0)
                            word->first = index;
                        word->lastEnd = index + (next - p);
                    }
                }
                p = next;
            }
        }
        // One rectangle spans from the leftmost to the rightmost chosen glyph; a selection without
        // width leaves none.
        if (any && left < right)
            out.highlights.append(QRectF(left, top, right - left, bottom - top));
    }
    for (qsizetype id : order) {
        const Word& word = words[id];
        if (word.first < 0)
            continue;
        const qsizetype n = word.text.size();
        if (word.first >= n)
            continue;
        // The drawn units and the word's text can differ in length. When the last drawn unit is
        // chosen, the rest of the text comes along: with 5 units drawn of a 6-unit text, choosing
        // through the fifth takes all 6. Otherwise the range is held within the text.
        const qsizetype last = word.lastEnd >= word.seen ? n : std::min(word.lastEnd, n);
        if (last > word.first)
            out.text += word.text.mid(word.first, last - word.first);
    }
    return out;
}

// Finds the line by height first, then the character, then the span holding it. On the edge shared
// by two lines the upper one is asked first.
std::optional<QUrl> MessageTextView::linkAt(QPointF point) const
{
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        if (point.y() < m_lineTops[i] || point.y() > m_lineBottoms[i])
            continue;
        const int cursor = line.xToCursor(point.x() - line.x(), QTextLine::CursorOnCharacter);
        const qreal leftEdge = line.x(), rightEdge = line.x() + line.naturalTextWidth();
        // `xToCursor` answers the nearest character even for a point beside the text, so without
        // this test the empty room after a link at a line's end would count as the link.
        if (point.x() < leftEdge || point.x() > rightEdge)
            return std::nullopt;
        for (const TextSpan& span : m_text.spans)
            if (span.link && cursor >= span.start && cursor < span.start + span.length)
                return span.link;
    }
    return std::nullopt;
}

// Works from the stored spots and expects a painter already moved to the text's origin. It has to
// run before the text is drawn, or the fill would cover the names.
void MessageTextView::paintPills(QPainter& painter) const
{
    const bool dark = m_look.dark;
    for (const MentionSpots::Spot& spot : m_spots.spots) {
        QRectF rect = spot.rect;
        // Grows a copy of the spot by 4% of its height at top and bottom: 20 becomes 21.6, which
        // gives a radius of 10.8 and fully round ends. The stored rectangle stays as it is for hit
        // testing.
        const qreal grow = rect.height() * 0.04;
        rect.adjust(0, -grow, 0, grow);
        const qreal radius = rect.height() / 2;
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        // A soft shadow one point down.
        const qreal shadowRadius = m_look.pt(dark ? 1.5 : 1.2);
        const QColor shadow = Look::shadow(qRound((dark ? 0.45 : 0.08) * 255));
        QColor layer = shadow;
        layer.setAlphaF(shadow.alphaF() / 3);
        Shadows::paintRings(painter, rect, radius, RingShadow{3, 2 * shadowRadius, QPointF(0, m_look.pt(1)), layer});
        QLinearGradient fill(rect.center().x(), rect.top(), rect.center().x(), rect.bottom());
        // Opacities are written as fractions and turned into steps of 255, so 0.85 becomes 217.
        // Fill and edge both fade from top to bottom.
        fill.setColorAt(0, Look::highlight(qRound((dark ? 0.14 : 0.85) * 255)));
        fill.setColorAt(1, Look::highlight(qRound((dark ? 0.05 : 0.5) * 255)));
        painter.fillPath(path, fill);
        QLinearGradient stroke(rect.center().x(), rect.top(), rect.center().x(), rect.bottom());
        stroke.setColorAt(0, Look::highlight(qRound((dark ? 0.24 : 1.0) * 255)));
        stroke.setColorAt(1, Look::highlight(qRound((dark ? 0.06 : 0.55) * 255)));
        painter.strokePath(path, QPen(QBrush(stroke), m_look.pt(0.75)));
        // The light scheme adds a thinner shadow-coloured line over the highlighted edge.
        if (!dark)
            painter.strokePath(path, QPen(Look::shadow(qRound(0.07 * 255)), m_look.pt(0.5)));
    }
}

// Draws the pictures into the gaps that `build` left in the text. A spacer needs its width alone,
// so it is passed over.
void MessageTextView::paintObjects(QPainter& painter) const
{
    for (const TextSpan& span : m_text.spans) {
        const TextObject& object = span.object;
        if (object.kind == TextObject::Kind::none || object.kind == TextObject::Kind::spacer)
            continue;
        // Invalid for a span on a line that has not been laid out yet.
        const QTextLine line = m_layout->lineForTextPosition(int(span.start));
        if (!line.isValid())
            continue;
        const qreal baseline = m_baselines.value(line.lineNumber());
        const qreal x = line.cursorToX(int(span.start));
        // A positive offset lifts the picture: at baseline 30, offset 2 and height 16 in pixels,
        // the box runs from 12 to 28.
        const qreal bottom = baseline - m_look.pt(object.baselineOffset);
        const QRectF box(x, bottom - m_look.pt(object.height), m_look.pt(object.width), m_look.pt(object.height));
        switch (object.kind) {
        case TextObject::Kind::avatar: {
            const qreal s = m_style.size;
            // At style size 14 the circle measures 15 points (15.4 rounded) and starts 3 points
            // into the box (3.08 rounded). The style's size counts here, not the span's.
            const qreal diameter = m_look.pt(std::round(s * 1.1));
            const QRectF circle(box.left() + m_look.pt(std::round(s * 0.22)), box.top(), diameter, diameter);
            std::optional<QImage> picture;
            // The picture is requested in device pixels: a circle of 15 on a screen with ratio 2
            // asks for 30.
            if (m_picture)
                picture = m_picture(object.key, qRound(diameter * painter.device()->devicePixelRatioF()));
            QPainterPath clip;
            clip.addEllipse(circle);
            if (picture && !picture->isNull()) {
                painter.save();
                painter.setClipPath(clip, Qt::IntersectClip);
                // The larger factor makes the picture cover the circle without distortion. A 60 by
                // 30 picture in a circle of 15 is drawn 30 by 15, centred, and the clip cuts its
                // sides.
                const qreal factor = std::max(diameter / picture->width(), diameter / picture->height());
                const QSizeF drawn(picture->width() * factor, picture->height() * factor);
                painter.drawImage(QRectF(circle.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                                  *picture);
                painter.restore();
            } else {
                painter.fillPath(clip, m_look.rowHighlight());
            }
            break;
        }
        case TextObject::Kind::brandMark: {
            std::optional<QImage> mark = brandImage(object.key, qRound(box.height()));
            if (!mark)
                break;
            QImage image = *mark;
            // SourceIn keeps the mark's transparency and replaces its colours with the tint.
            // Painting detaches this copy, so other holders of the same image keep their colours.
            if (object.tinted) {
                QPainter tint(&image);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(image.rect(), object.tint);
            }
            const QPointF at(box.left() + (box.width() - image.width()) / 2,
                             box.top() + (box.height() - image.height()) / 2);
            painter.drawImage(at, image);
            break;
        }
        case TextObject::Kind::siteIcon: {
            if (!span.link)
                break;
            // Without an icon the gap stays empty and the text does not move; the next paint asks
            // again.
            const std::optional<LinkIcons::Icon> icon = LinkIcons::shared().icon(*span.link);
            if (!icon)
                break;
            if (std::optional<QImage> image = siteIconImage(icon->key, icon->data, qRound(box.height())))
                painter.drawImage(box.topLeft(), *image);
            break;
        }
        default:
            break;
        }
    }
}

void MessageTextView::paint(QPainter& painter, QPointF origin, const QList<QRectF>& highlight,
                            const QColor& tint) const
{
    painter.save();
    // From here on everything is in the text's own pixels, the same ones the highlights and spots
    // use. The clip query below depends on this shift as well.
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QRectF& rect : highlight)
        painter.fillRect(rect, tint);
    if (!m_spots.spots.isEmpty())
        paintPills(painter);
    // Lines outside what the painter may still touch are passed over: a
    // long reply repainted from its last line draws that line alone.
    // A line's glyphs may reach into its neighbours' room (descenders,
    // accents): a line's height more on each side is drawn as well.
    QRectF area = paintableRect(painter);
    // A null area means no limit and is handed on unchanged. At a line height of 20 an area from
    // 100 to 120 becomes 80 to 140.
    if (!area.isNull()) {
        const qreal reach = m_look.pt(m_style.lineHeight);
        area.adjust(0, -reach, 0, reach);
    }
    m_layout->draw(&painter, QPointF(0, 0), {}, area);
    paintObjects(painter);
    painter.restore();
}

namespace {

// A style's members, compared one by one (the struct has no comparison).
bool sameStyle(const MessageTextView::Style& a, const MessageTextView::Style& b)
{
    // A member added to `Style` has to be added here too, or texts that differ in it alone would
    // pass as unchanged.
    return a.size == b.size && a.lineHeight == b.lineHeight && a.colour == b.colour && a.weight == b.weight
           && a.tracking == b.tracking && a.mono == b.mono && a.alignment == b.alignment && a.wraps == b.wraps;
}

// The spans of two texts agree over [0, end): the same spans in the same
// order, each cut at `end`.
bool sameSpansBefore(const QList<TextSpan>& a, const QList<TextSpan>& b, qsizetype end)
{
    // Cutting both sides at `end` lets a span that has since grown still match: [10, 20) and [10,
    // 30) agree up to 20 but not up to 25.
    qsizetype i = 0;
    for (; i < a.size() && a[i].start < end; ++i) {
        if (i >= b.size() || b[i].start != a[i].start)
            return false;
        TextSpan left = a[i];
        TextSpan right = b[i];
        left.length = std::min(left.start + left.length, end) - left.start;
        right.length = std::min(right.start + right.length, end) - right.start;
        if (!(left == right))
            return false;
    }
    // The other text must not have a further span starting before `end`, which the loop over `a`
    // would not notice.
    return i >= b.size() || b[i].start >= end;
}

} // namespace

// Compares line by line from the top and stops at the first difference. Another width, style or
// look could change any line, and a negative width means no layout yet, so these answer 0.
qreal MessageTextView::unchangedAbove(const MessageTextView& before) const
{
    if (m_width != before.m_width || m_width < 0 || before.m_width < 0 || !sameStyle(m_style, before.m_style)
        || !(m_look == before.m_look))
        return 0;
    const int lines = std::min(m_layout->lineCount(), before.m_layout->lineCount());
    const QStringView text(m_text.text);
    const QStringView old(before.m_text.text);
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const QTextLine was = before.m_layout->lineAt(i);
        const qsizetype start = line.textStart();
        const qsizetype end = start + line.textLength();
        // The tests run in order: `end` is checked against the old text's size before that text is
        // sliced, which would otherwise reach past its end.
        const bool same = start == was.textStart() && line.textLength() == was.textLength() && end <= old.size()
                          && line.position() == was.position() && line.naturalTextWidth() == was.naturalTextWidth()
                          && m_baselines[i] == before.m_baselines[i] && m_lineTops[i] == before.m_lineTops[i]
                          && m_lineBottoms[i] == before.m_lineBottoms[i]
                          && text.sliced(start, end - start) == old.sliced(start, end - start)
                          && sameSpansBefore(m_text.spans, before.m_text.spans, end);
        if (!same)
            return m_lineTops[i];
    }
    // The shared lines all match but one text goes on. With 3 lines against 5 at a pitch of 20,
    // the answer is 60, the bottom of the third.
    if (m_layout->lineCount() != before.m_layout->lineCount())
        return lines > 0 ? m_lineBottoms[lines - 1] : 0;
    return m_height;
}

// Combines two limits: the paint engine's system clip, given in device pixels and mapped back
// through the inverse transform, and the painter's own clip, already in local coordinates.
// Bounding rectangles stand in for irregular regions, so the answer may be too large but leaves
// out nothing paintable.
QRectF paintableRect(const QPainter& painter)
{
    QRectF area;
    if (const QPaintEngine* engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty()) {
        bool invertible = false;
        const QTransform toLocal = painter.deviceTransform().inverted(&invertible);
        // A transform without an inverse, such as a scale of zero, gives no local area, so the
        // caller gets the null rectangle.
        if (!invertible)
            return {};
        area = toLocal.mapRect(QRectF(engine->systemClip().boundingRect()));
    }
    if (painter.hasClipping()) {
        const QRectF clip = painter.clipBoundingRect();
        area = area.isNull() ? clip : area.intersected(clip);
        // Nothing can be painted: an empty rectangle would mean "no clip".
        if (area.isEmpty())
            return QRectF(0, 0, 0.001, 0.001).translated(-1e9, -1e9);
    }
    return area;
}

} // namespace pelmar
