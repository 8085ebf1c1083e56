#pragma once

#include "app/chat/TranscriptParts.h"

#include <QObject>
#include <QPointer>

class QFont;
class QPainter;
class QRectF;
class QString;
class QWheelEvent;
class QWidget;

namespace pelmar {

class ChatControl;
class Clock;
class Sleeper;
class Theme;
class Viewers;
struct OverlayFlags;

// The spring-back of a released peek: 0.435 s through keyframes that
// overshoot by 3.6 % and settle.
namespace PeekRelease {
constexpr double seconds = 0.435;
// 0 at or before 0, exactly 1 from 1 on, linear between the keyframes.
double progress(double x);
} // namespace PeekRelease

// How a newly arrived row comes in: it fades in over 0.132 s and rises
// 12 pt from 0.94 of its size over 0.24 s; under Reduce Motion it only
// fades, over 0.12 s.
struct RowEntrance {
    double opacity = 1;
    double scale = 1;
    // Points down from its place.
    double offset = 0;

    static RowEntrance at(double elapsedSeconds, bool reduceMotion);
    // The entrance is over.
    static bool done(double elapsedSeconds, bool reduceMotion);
};

// The time a peek slides in beside a row, in monospaced digits: each digit
// takes the cell of the font's widest digit, so the times of stacked rows
// line up column by column whatever the font's own figures are.
namespace PeekTime {
qreal width(const QString& text, const QFont& font);
// Draws on one line, from the box's left edge, centred on its height.
void draw(QPainter& painter, const QRectF& box, const QString& text, const QFont& font);
} // namespace PeekTime

// Watches the window's wheel events over the transcript and turns sideways
// swipes (or horizontal wheel turns) into the peek distance, 0 to 82 pt, in
// `ChatControl.peek`; lets it spring back 0.09 s after the last one. Stays
// out of the way of every overlay and of other windows.
class PeekCatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr double maxPeek = 82;
    static constexpr int endMs = 90;

    // `area` is the transcript: the peek starts only over it.
    PeekCatcher(PeekParts parts, ChatControl& control, QWidget* area);
    ~PeekCatcher() override;

    // Whether the event was taken as part of a peek.
    bool handle(QWheelEvent& event, QWidget* receiver);
    bool tracking() const { return m_tracking; }
    // The distance on screen now: the swipe's, or the spring's on its way
    // back.
    double shown() const;
    bool releasing() const { return m_releasing; }

Q_SIGNALS:
    // The distance on screen moves (every frame of the spring-back too).
    void moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool overlaysUp() const;
    bool innerScrollerCanScroll(QWidget* under, double x) const;
    void release();
    double secondsNow() const;

    PeekParts m_parts;
    QPointer<ChatControl> m_control;
    QPointer<QWidget> m_area;
    bool m_tracking = false;
    double m_value = 0;
    bool m_releasing = false;
    double m_releaseFrom = 0;
    double m_releaseAt = 0;
    quint64 m_timer = 0;
    const QEvent* m_lastEvent = nullptr;
    quint64 m_lastStamp = 0;
};

} // namespace pelmar
