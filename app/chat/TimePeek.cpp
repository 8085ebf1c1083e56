/*
 * Turns sideways wheel motion over an area into a peek distance between 0 and a maximum, and lets
 * it spring back once the motion stops. The catcher filters the application's wheel events,
 * follows a swipe through handle(), and calls release() when no further event comes in time. A
 * counter raised with each new timer makes older timers do nothing when they fire. Listeners are
 * told through moved() and read the current distance from shown(), which works it out from the
 * clock during the release. The same code also holds the entrance motion of a row and the drawing
 * of times with digits of equal width.
 */
#include "app/chat/private/TimePeek.h"

#include "app/state/ChatControl.h"
#include "app/state/OverlayFlags.h"
#include "app/state/Viewers.h"
#include "app/ui/FrameTicks.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace pelmar {

namespace {

// The x values must rise from key to key, because progress() divides by the distance between
// neighbours.
struct PeekKey {
    double x;
    double value;
};

// The values pass 1 and come back, which makes the release overshoot: at 1.036 a peek let go at 50
// is shown as 50 × (1 - 1.036) = -1.8.
constexpr std::array<PeekKey, 27> peekKeys{{
    {0, 0},          {0.04, 0.03866}, {0.08, 0.133},  {0.12, 0.2566}, {0.15, 0.3901}, {0.19, 0.5206},
    {0.23, 0.6396},  {0.27, 0.7426},  {0.31, 0.8278}, {0.35, 0.8954}, {0.38, 0.9467}, {0.42, 0.9837},
    {0.46, 1.009},   {0.5, 1.024},    {0.54, 1.033},  {0.58, 1.036},  {0.62, 1.035},  {0.65, 1.032},
    {0.69, 1.028},   {0.73, 1.023},   {0.77, 1.019},  {0.81, 1.014},  {0.85, 1.01},   {0.88, 1.007},
    {0.92, 1.004},   {0.96, 1.002},   {1, 1.001},
}};

const QEasingCurve& entranceCurve()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

double entranceAlong(double elapsed, double duration)
{
    // Values outside the run are pinned to the ends, so the curve is only asked for a share
    // between 0 and 1.
    if (elapsed >= duration)
        return 1;
    if (elapsed <= 0)
        return 0;
    return entranceCurve().valueForProgress(elapsed / duration);
}

// The catcher and the callback are taken by value so that they live on while the coroutine waits.
// The sleeper is only a reference and has to outlast the wait.
QCoro::Task<> peekAfter(QPointer<PeekCatcher> catcher, Sleeper& sleeper, int ms, std::function<void()> then)
{
    auto pause = sleeper.sleep(std::chrono::milliseconds(ms));
    // A sleep that ends by throwing counts as finished, so the callback still runs; otherwise a
    // peek could stay open.
    try {
        co_await std::move(pause);
    } catch (...) {
    }
    if (catcher)
        then();
}

} // namespace

double PeekRelease::progress(double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // Finds the first key at or beyond x and interpolates from the one before. For x = 0.02 that
    // is halfway between 0 and 0.03866, so 0.01933.
    for (size_t i = 1; i < peekKeys.size(); ++i) {
        if (x <= peekKeys[i].x) {
            const PeekKey& a = peekKeys[i - 1];
            const PeekKey& b = peekKeys[i];
            return a.value + (b.value - a.value) * (x - a.x) / (b.x - a.x);
        }
    }
    return 1;
}

RowEntrance RowEntrance::at(double elapsed, bool reduceMotion)
{
    RowEntrance frame;
    // With reduced motion only the opacity changes; scale and offset keep their defaults.
    if (reduceMotion) {
        frame.opacity = entranceAlong(elapsed, 0.12);
        return frame;
    }
    // The fade is over after 0.132 s, while the growth from 0.94 and the slide over 12 go on until
    // 0.24 s.
    frame.opacity = entranceAlong(elapsed, 0.132);
    const double settled = entranceAlong(elapsed, 0.24);
    frame.scale = 0.94 + 0.06 * settled;
    frame.offset = 12 * (1 - settled);
    return frame;
}

bool RowEntrance::done(double elapsed, bool reduceMotion)
{
    // These have to match the longest durations in at(), or the row would stop short of its final
    // place.
    return elapsed >= (reduceMotion ? 0.12 : 0.24);
}

namespace {

// The width of the widest digit. Giving it to every digit keeps a time from shifting when its
// numbers change.
qreal peekDigitCell(const QFontMetricsF& metrics)
{
    qreal cell = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        cell = std::max(cell, metrics.horizontalAdvance(QChar(digit)));
    return cell;
}

// Runs of ASCII digits, and runs of everything else (shaped whole).
template <typename Run>
void peekRuns(const QString& text, Run&& run)
{
    qsizetype start = 0;
    while (start < text.size()) {
        // Only 0 to 9 count as digits. "10:42 PM" is split into "10", ":", "42" and " PM"; digits
        // of other scripts stay with the text around them.
        const bool digits = text[start].isDigit() && text[start].unicode() < 128;
        qsizetype end = start + 1;
        while (end < text.size() && (text[end].isDigit() && text[end].unicode() < 128) == digits)
            ++end;
        run(QStringView(text).mid(start, end - start), digits);
        start = end;
    }
}

} // namespace

qreal PeekTime::width(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal cell = peekDigitCell(metrics);
    qreal total = 0;
    peekRuns(text, [&](QStringView run, bool digits) {
        total += digits ? cell * run.size() : metrics.horizontalAdvance(run.toString());
    });
    return total;
}

void PeekTime::draw(QPainter& painter, const QRectF& box, const QString& text, const QFont& font)
{
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const qreal cell = peekDigitCell(metrics);
    // Centres the line by its metrics: with an ascent of 12 and a descent of 4 the baseline lies 4
    // below the middle, and the text reaches 8 either way.
    const qreal baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    qreal x = box.left();
    peekRuns(text, [&](QStringView run, bool digits) {
        if (!digits) {
            const QString part = run.toString();
            painter.drawText(QPointF(x, baseline), part);
            x += metrics.horizontalAdvance(part);
            return;
        }
        for (const QChar digit : run) {
            // Each digit is centred in its cell, and x moves on by the full cell, as width()
            // counts it.
            painter.drawText(QPointF(x + (cell - metrics.horizontalAdvance(digit)) / 2, baseline), QString(digit));
            x += cell;
        }
    });
}

PeekCatcher::PeekCatcher(PeekParts parts, ChatControl& control, QWidget* area)
    : QObject(area), m_parts(parts), m_control(&control), m_area(area)
{
    qApp->installEventFilter(this);
    auto* frames = new FrameTicks(this);
    connect(frames, &FrameTicks::frame, this, [this, frames] {
        // The first frame after a release has ended stops the ticking.
        if (!m_releasing) {
            frames->stop();
            return;
        }
        Q_EMIT moved();
    });
    connect(this, &PeekCatcher::moved, this, [this, frames] {
        // The moved() sent by release() starts the frames, and each frame sends the next moved()
        // until the release is over.
        if (m_releasing && !frames->isActive())
            frames->start();
    });
}

PeekCatcher::~PeekCatcher()
{
    qApp->removeEventFilter(this);
}

double PeekCatcher::secondsNow() const
{
    return double(m_parts.clock.uptimeNs()) / 1e9;
}

double PeekCatcher::shown() const
{
    // During the release m_value is already 0, so the distance comes from the starting value and
    // the time passed.
    if (m_releasing) {
        const double t = (secondsNow() - m_releaseAt) / PeekRelease::seconds;
        return m_releaseFrom * (1 - PeekRelease::progress(t));
    }
    return m_value;
}

bool PeekCatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    // A wheel event goes through here once per widget it is offered to on
    // its way up; answer it once.
    const quint64 stamp = wheel->timestamp();
    // The address alone is not enough, since a later event can be given the same one; the
    // timestamp tells them apart.
    if (event == m_lastEvent && stamp == m_lastStamp)
        return false;
    m_lastEvent = event;
    m_lastStamp = stamp;
    return handle(*wheel, static_cast<QWidget*>(watched));
}

bool PeekCatcher::overlaysUp() const
{
    const OverlayFlags& flags = m_parts.flags;
    return m_parts.viewers.shown().has_value() || (m_control && m_control->overlayOpen()) || flags.paletteShown
        || flags.settingsOverlayIsOpen || flags.pluginsWindowIsOpen || flags.aboutIsOpen || flags.computerIsOpen
        || flags.computerDialogShown;
}

bool PeekCatcher::handle(QWheelEvent& event, QWidget* receiver)
{
    if (!m_control || !m_area || !receiver || receiver->window() != m_area->window())
        return false;
    const QPoint inArea = m_area->mapFromGlobal(event.globalPosition().toPoint());
    if (!m_area->rect().contains(inArea))
        return false;
    if (overlaysUp())
        return false;
    const Look& look = m_parts.theme.look();
    // The height above the area's bottom edge, with the scale taken out. A new swipe over the
    // composer or up to 16 above it is ignored, but one already under way may pass over it.
    const double y = double(m_area->height() - inArea.y()) / look.scale;
    if (!m_tracking && y <= m_control->composerHeight() + 16)
        return false;
    double dx = 0;
    double dy = 0;
    if (!event.pixelDelta().isNull()) {
        dx = event.pixelDelta().x() / look.scale;
        dy = event.pixelDelta().y() / look.scale;
    } else {
        // One wheel notch of 120 counts as 40; this is used only when the device reports no pixel
        // distance.
        dx = event.angleDelta().x() / 120.0 * 40;
        dy = event.angleDelta().y() / 120.0 * 40;
    }
    const bool sideways = std::abs(dx) > std::abs(dy);
    if (m_tracking) {
        // A mostly vertical event in the middle of a peek is passed on for scrolling and does not
        // renew the end timer.
        if (!sideways)
            return false;
    } else {
        // A scroller under the pointer that can still move that way keeps the swipe, and so does
        // any motion under 1.5, so that a slight drift does not open the peek.
        QWidget* under = QApplication::widgetAt(event.globalPosition().toPoint());
        if (!sideways || std::abs(dx) < 1.5 || innerScrollerCanScroll(under ? under : receiver, -dx))
            return false;
        m_tracking = true;
        m_control->setPeeking(true);
    }
    if (m_releasing) {
        // A swipe that catches the release midway carries on from the distance on screen instead
        // of jumping to 0.
        m_value = shown();
        m_releasing = false;
    }
    m_value = std::clamp(m_value - dx, 0.0, maxPeek);
    m_control->setPeek(m_value);
    Q_EMIT moved();
    // Each event outdates the timers before it, including the one that ends a release, so only the
    // last event's timer can let go.
    const quint64 timer = ++m_timer;
    runDetached(peekAfter(QPointer<PeekCatcher>(this), m_parts.sleeper, endMs, [this, timer] {
        if (timer == m_timer)
            release();
    }));
    return true;
}

bool PeekCatcher::innerScrollerCanScroll(QWidget* under, double x) const
{
    for (QWidget* widget = under; widget && widget != m_area; widget = widget->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        if (!area)
            continue;
        const QScrollBar* bar = area->horizontalScrollBar();
        // Scrollers with practically no sideways range are passed over. The first one with a range
        // decides alone, even if one further out could still scroll.
        if (bar->maximum() <= 1)
            continue;
        return x < 0 ? bar->value() > 0 : bar->value() < bar->maximum() - 1;
    }
    return false;
}

void PeekCatcher::release()
{
    m_tracking = false;
    if (!m_control)
        return;
    // Nothing is on show, so peeking ends without an animation.
    if (m_value <= 0) {
        m_control->setPeeking(false);
        return;
    }
    if (m_parts.theme.reduceMotion()) {
        m_value = 0;
        m_control->setPeek(0);
        m_control->setPeeking(false);
        Q_EMIT moved();
        return;
    }
    // Set before moved() is sent, as the frames start only while a release is running; the
    // starting value must also be saved before m_value is cleared.
    m_releasing = true;
    m_releaseFrom = m_value;
    m_releaseAt = secondsNow();
    m_value = 0;
    m_control->setPeek(0);
    Q_EMIT moved();
    const quint64 timer = ++m_timer;
    runDetached(peekAfter(QPointer<PeekCatcher>(this), m_parts.sleeper, int(PeekRelease::seconds * 1000),
                          [this, timer] {
                              // A new swipe has raised the counter and taken over, so peeking must
                              // stay on.
                              if (timer != m_timer)
                                  return;
                              m_releasing = false;
                              if (m_control)
                                  m_control->setPeeking(false);
                              // One last notice, so that listeners draw the resting state with
                              // shown() back at 0.
                              Q_EMIT moved();
                          }));
}

} // namespace pelmar

#include "private/moc_TimePeek.cpp"
