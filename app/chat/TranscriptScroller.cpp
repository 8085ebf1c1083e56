/*
 * Works out which part of the chat is in view, as a top offset in pixels. A running animation
 * decides that offset first, then the pin to the end, then an anchor row with an offset into it;
 * place() turns whichever holds into m_top. Wheel moves, jumps and new rows mostly change that
 * state and ask for a relayout through m_asks. The relayout places the view, measures rows, places
 * it again and then runs applyPinRule(), which compares the bottom with the one kept from the last
 * pass to settle whether the view is pinned.
 */
#include "app/chat/private/TranscriptScroller.h"

#include "app/chat/private/TranscriptLayouts.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"

#include <QEasingCurve>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

constexpr double transcriptSpringResponse = 0.3;
// A critically damped spring is within a thousandth of its end by then.
constexpr double transcriptSpringSeconds = 0.45;
constexpr double transcriptJumpSeconds = 0.3;
constexpr double transcriptUserWindow = 0.2;
// Wheel notches move three lines of 20 pt.
constexpr double transcriptWheelNotch = 60;

// Fraction of the way travelled, from 0 at the start. After 0.1 s x is about 2.09 and the result
// about 0.62; after 0.45 s it is about 0.999, so the final snap to the target is too small to
// notice.
double transcriptSpring(double seconds)
{
    const double omega = 2 * M_PI / transcriptSpringResponse;
    const double x = omega * seconds;
    return 1 - (1 + x) * std::exp(-x);
}

double transcriptEaseInOut(double t)
{
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace

TranscriptScroller::TranscriptScroller(Theme& theme, Clock& clock, TranscriptLayouts& rows, Room room, Asks asks)
    : m_theme(theme), m_clock(clock), m_rows(rows), m_room(std::move(room)), m_asks(std::move(asks))
{
}

// --- Geometry ---------------------------------------------------------------

double TranscriptScroller::secondsSince(qint64 ns) const
{
    return double(m_clock.uptimeNs() - ns) / 1e9;
}

double TranscriptScroller::gutter() const
{
    const Look& look = m_theme.look();
    return look.pt(Transcript::gutter(columnWidth() / look.scale));
}

double TranscriptScroller::contentWidth() const
{
    const Look& look = m_theme.look();
    return std::floor(look.pt(Transcript::contentWidth(columnWidth() / look.scale)));
}

double TranscriptScroller::contentWidthPt() const
{
    // Not floored, unlike contentWidth(), which gives whole pixels.
    return Transcript::contentWidth(columnWidth() / m_theme.look().scale);
}

double TranscriptScroller::contentHeight() const
{
    return topInset() + m_rows.heights().total() + slotHeight() + bottomInset();
}

double TranscriptScroller::maxTop() const
{
    // Zero when the content is shorter than the view, so the top has a single legal value.
    return std::max(0.0, contentHeight() - viewHeight());
}

double TranscriptScroller::rowTop(qsizetype index) const
{
    // Counted without the top inset, which has to be added before comparing with m_top.
    return m_rows.heights().top(index);
}

std::optional<QRectF> TranscriptScroller::rowRect(const QString& rowId) const
{
    const qsizetype index = m_rows.indexOf(rowId);
    if (index < 0)
        return std::nullopt;
    return QRectF(gutter(), topInset() + rowTop(index) - m_top, contentWidth(), m_rows.heights().height(index));
}

QPointF TranscriptScroller::columnPoint(QPointF viewportPoint) const
{
    // Undoes the scroll and the inset: with a top of 500 and an inset of 60, a point at y 100 lies
    // at 540 in the column of rows.
    return {viewportPoint.x(), viewportPoint.y() + m_top - topInset()};
}

// --- Position ---------------------------------------------------------------

void TranscriptScroller::setAnchorFromTop(double top)
{
    m_top = top;
    // With no rows there is nothing to hold on to; the empty anchor makes place() keep the top as
    // it is, apart from clamping.
    if (m_rows.size() == 0) {
        m_anchor.clear();
        m_anchorOffset = top;
        return;
    }
    const RowAnchor anchor = m_rows.heights().anchorAt(top - topInset());
    m_anchor = m_rows.at(anchor.row).id();
    m_anchorOffset = anchor.offset;
}

// Worked out anew on each placing, so the target follows rows that change height while the scroll
// runs.
double TranscriptScroller::animationTarget(const Animation& animation) const
{
    if (!animation.row)
        return maxTop();
    const qsizetype index = m_rows.indexOf(*animation.row);
    if (index < 0)
        return m_top;
    // A row 100 high whose top is at 1000 has its centre at 1050; in a view 600 high the top
    // becomes 750, less near either end of the chat.
    const double centre = topInset() + rowTop(index) + m_rows.heights().height(index) / 2;
    return std::clamp(centre - viewHeight() / 2.0, 0.0, maxTop());
}

void TranscriptScroller::place()
{
    if (m_animation) {
        const double elapsed = secondsSince(m_animation->startNs);
        const double target = animationTarget(*m_animation);
        if (elapsed >= m_animation->seconds) {
            m_top = target;
            // Copied out first, as the reset destroys the animation that holds it.
            const std::optional<QString> row = m_animation->row;
            m_animation.reset();
            // Held by the row it went to, so rows laid out around it later
            // leave it where it is.
            if (const qsizetype index = row ? m_rows.indexOf(*row) : -1; index >= 0 && !m_pinned) {
                m_anchor = *row;
                // Often negative, since a centred row starts below the top of the view: a row at
                // 1000 under a top of 750, with no inset, gives -250.
                m_anchorOffset = m_top - topInset() - rowTop(index);
            } else if (!m_pinned) {
                setAnchorFromTop(m_top);
            }
        } else {
            const double p = m_animation->curve == Curve::spring
                ? transcriptSpring(elapsed)
                : transcriptEaseInOut(elapsed / m_animation->seconds);
            // On whole pixels while it moves, so each step can move the
            // pixels already shown instead of painting them again.
            m_top = std::round(m_animation->from + (target - m_animation->from) * p);
        }
    } else if (m_pinned) {
        m_top = maxTop();
    } else if (!m_anchor.isEmpty()) {
        const qsizetype index = m_rows.indexOf(m_anchor);
        if (index >= 0)
            m_top = topInset() + m_rows.heights().offsetOf({index, m_anchorOffset});
    }
    // Heights may have shrunk since the top was set, so every branch ends within the range.
    m_top = std::clamp(m_top, 0.0, maxTop());
}

bool TranscriptScroller::userScrolling() const
{
    if (m_phase == Qt::ScrollBegin || m_phase == Qt::ScrollUpdate || m_phase == Qt::ScrollMomentum)
        return true;
    // Wheel events without a phase count as scrolling for 0.2 s after the last one; a negative
    // time means there has been none.
    return m_lastUserNs >= 0 && secondsSince(m_lastUserNs) < transcriptUserWindow;
}

void TranscriptScroller::applyPinRule(bool priorPinned)
{
    const Look& look = m_theme.look();
    const double s = look.scale;
    const double height = contentHeight();
    const double view = viewHeight();
    // All in points, so a change of scale alone doesn't read as movement. At scale 2, a height of
    // 2000, a top of 1300 and a view of 600 leave a gap of 50.
    const Transcript::Bottom now{(height - (m_top + view)) / s, height / s, view / s, columnWidth() / s};
    // The first pass has nothing to compare with and only records where the bottom stands.
    if (!m_hasBottom) {
        m_hasBottom = true;
        m_bottom = now;
        return;
    }
    // A scroll to a row that ends at the end (the row was in view there, or
    // the whole chat fits) moves nothing, yet the view is back at its end.
    const bool rowScroll = m_animation && m_animation->row;
    const bool backAtEnd = !m_pinned && !rowScroll && now.gap <= Transcript::pinReach;
    if (now == m_bottom && priorPinned == m_pinned && !backAtEnd)
        return;
    const double clock = secondsSince(0);
    Transcript::PinStep step =
        Transcript::pinStep(m_bottom, now, priorPinned, userScrolling(), clock < m_resizedUntil);
    // A scroll to a row (a jump, a find step, a thread's pending target)
    // starts where the view stands, often at the end: rows measured or
    // moved while it runs don't hand the view back to the end.
    if (rowScroll && !m_pinned)
        step.pinned = false;
    if (step.resized)
        m_resizedUntil = clock + Transcript::resizeQuietSeconds;
    const Transcript::Bottom old = m_bottom;
    m_bottom = now;
    // The anchor is taken before unpinning, or place() would go back to whichever row was anchored
    // earlier.
    if (step.pinned != m_pinned) {
        if (!step.pinned)
            setAnchorFromTop(m_top);
        setPinned(step.pinned);
        place();
    }
    if (step.pinned && step.follow == Transcript::PinStep::Follow::animated && !m_animation
        && !m_theme.reduceMotion()) {
        // The old top, rebuilt from the old bottom: 1000 high, less a view of 300 and a gap of 50,
        // is 650 pt. place() has already gone to the new end, so the slide must start from here.
        const double from = (old.height - old.container - old.gap) * s;
        m_animation = Animation{from, std::nullopt, m_clock.uptimeNs(), transcriptSpringSeconds, Curve::spring};
        place();
    }
    // place() may have moved the top since the gap was taken; a stale gap would look like a
    // movement on the next pass.
    m_bottom.gap = (contentHeight() - (m_top + view)) / s;
}

void TranscriptScroller::setUnseen(int unseen)
{
    m_unseen = unseen;
    m_asks.unseenChanged(unseen);
}

// Moves nothing by itself: the top follows at the next place().
void TranscriptScroller::setPinned(bool pinned)
{
    m_pinned = pinned;
    if (pinned && m_unseen != 0)
        setUnseen(0);
    m_asks.pinnedChanged();
}

void TranscriptScroller::startScroll(std::optional<QString> row, Curve curve)
{
    if (m_theme.reduceMotion()) {
        m_animation.reset();
        if (row) {
            // Zero seconds makes the next place() land at once, yet still anchor the row. A scroll
            // to the end needs no animation, as its callers have pinned the view already.
            m_animation = Animation{m_top, row, m_clock.uptimeNs(), 0, curve};
        }
        m_asks.relayout(std::nullopt);
        return;
    }
    const double seconds = curve == Curve::spring ? transcriptSpringSeconds : transcriptJumpSeconds;
    m_animation = Animation{m_top, std::move(row), m_clock.uptimeNs(), seconds, curve};
    m_asks.relayout(std::nullopt);
}

void TranscriptScroller::jumpTo(const std::optional<QString>& rowId)
{
    if (!rowId)
        return;
    const qsizetype index = m_rows.indexOf(*rowId);
    if (index >= 0) {
        // The target and its neighbours are laid out first, so it centres
        // truly and nothing above moves once the scroll has begun.
        const double reach = viewHeight();
        for (qsizetype i = index; i >= 0 && rowTop(index) - rowTop(i) < reach; --i)
            m_rows.layoutFor(i);
        for (qsizetype i = index + 1; i < m_rows.size() && rowTop(i) - rowTop(index) < reach; ++i)
            m_rows.layoutFor(i);
        m_asks.relayout(std::nullopt);
    }
    // Keeps the view where it stands once the pin is gone, which is also the outcome when the row
    // isn't found.
    setAnchorFromTop(m_top);
    setPinned(false);
    if (index < 0) {
        m_asks.relayout(std::nullopt);
        return;
    }
    startScroll(*rowId, Curve::easeInOut);
}

void TranscriptScroller::scrollToEnd()
{
    setUnseen(0);
    setPinned(true);
    startScroll(std::nullopt, Curve::spring);
}

void TranscriptScroller::scrollByUser(double dy)
{
    m_lastUserNs = m_clock.uptimeNs();
    m_animation.reset();
    // Handed on because m_pinned is already false when the relayout weighs the old state against
    // the new.
    const bool prior = m_pinned;
    setAnchorFromTop(std::clamp(m_top + dy, 0.0, maxTop()));
    m_pinned = false;
    m_asks.relayout(prior);
}

void TranscriptScroller::wheel(QWheelEvent& event)
{
    const Look& look = m_theme.look();
    // Stored before the check for an empty delta, so a closing event that carries no movement
    // still ends the scrolling phase.
    m_phase = event.phase();
    double dy = 0;
    if (!event.pixelDelta().isNull())
        dy = event.pixelDelta().y();
    else
        dy = event.angleDelta().y() / 120.0 * look.pt(transcriptWheelNotch);
    if (dy == 0) {
        event.ignore();
        return;
    }
    event.accept();
    // A positive delta moves the content down, which means a smaller top.
    scrollByUser(-dy);
}

void TranscriptScroller::rowsAdded(const QString& oldLastId)
{
    const QList<ChatRow>& rows = m_rows.rows();
    if (oldLastId.isEmpty() || rows.isEmpty() || rows.constLast().id() == oldLastId)
        return;
    const Transcript::NewRows news = Transcript::newRowsAfter(oldLastId, rows);
    if (!news.found)
        return;
    // The user's own new row brings the view to the end even from far up the chat.
    if (news.own) {
        setUnseen(0);
        setPinned(true);
        startScroll(std::nullopt, Curve::spring);
        return;
    }
    // Adds to what is already unseen: 2 waiting and 3 new make 5. A pinned view counts nothing.
    if (!m_pinned && news.agentMessages > 0)
        setUnseen(m_unseen + news.agentMessages);
}

} // namespace pelmar
