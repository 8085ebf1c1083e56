#pragma once

#include <QDateTime>
#include <QWidget>

#include <qcorotask.h>

namespace pelmar {

class Clock;
class FrameTicks;
class Sleeper;
class Theme;

// Draws the product mark (a template shape) in one colour at a size.
void paintMark(QPainter& painter, const QRectF& rect, const QColor& colour);

// The product mark of the sign-in landing. It lights up once when shown:
// invisible for a moment, a faint mark, two bright sweeps along its
// diagonal, then solid by 2.85 seconds; after 2.9 seconds it is a plain
// solid mark. Under Reduce Motion it is solid from the start.
class LogoShimmer : public QWidget {
    Q_OBJECT

public:
    LogoShimmer(Theme& theme, const Clock& clock, Sleeper& sleeper, QWidget* parent = nullptr);

    bool isDone() const { return m_done; }
    // Seconds since the light-up began.
    double elapsed() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> lightUp();

    Theme& m_theme;
    const Clock& m_clock;
    Sleeper& m_sleeper;
    QDateTime m_start;
    bool m_started = false;
    bool m_done = false;
    FrameTicks* m_frames = nullptr;
};

} // namespace pelmar
