/*
 * Draws a row of bars that jump up with the call's levels and sink back over time. While the
 * widget is shown, a frame ticker asks for repaints, and each paint reads the levels, moves the
 * decay memory on and draws the result. The decay goes by elapsed clock time, so extra or missed
 * paints hardly change how fast the bars fall.
 */
#include "app/call/private/BannerWave.h"

#include "app/ui/FrameTicks.h"
#include "core/base/Clock.h"
#include "core/store/CallStore.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace pelmar {

std::array<double, BannerWave::barCount> BannerWave::Memory::step(const QList<double>& given, bool speaking,
                                                                  const QDateTime& now)
{
    // Elapsed time in sixtieths of a second: 50 ms gives 3 frames, so the level keeps
    // decayPerFrame cubed. The first step counts as one frame, and a clock set back counts as
    // none.
    const double frames = last ? std::max(0.0, double(last->msecsTo(now)) / 1000.0 * 60.0) : 1.0;
    last = now;
    const double k = std::pow(decayPerFrame, frames);
    const double gain = speaking ? 16 : 12;
    const qsizetype n = given.size();
    std::array<double, barCount> heights{};
    for (int i = 0; i < barCount; ++i) {
        double target = 0;
        if (n > 0) {
            // Distance from the middle picks the level, so the row is mirrored. With 10 levels,
            // bars 22 and 23 read index 0, and bars 0 and 45 read index 9 (9.57 cut down).
            const double f = std::abs(i - 22.5) / 23.5 * double(n);
            const qsizetype j = std::min<qsizetype>(n - 1, qsizetype(f));
            const double level = given.at(j);
            target = std::isnan(level) || level < 0 ? 0 : std::min(level, 1.0);
        }
        // A louder level shows at once; a quieter one waits until the decayed old value has fallen
        // to it.
        levels[i] = std::max(target, k * levels[i]);
        heights[i] = std::sin((i + 0.5) * std::numbers::pi / barCount) * gain * levels[i] + 2;
    }
    return heights;
}

BannerWave::BannerWave(const CallStore& calls, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_calls(calls), m_clock(clock)
{
    setObjectName(QStringLiteral("bannerWave"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames = new FrameTicks(this);
    connect(m_frames, &FrameTicks::frame, this, qOverload<>(&QWidget::update));
    m_heights.fill(2);
}

bool BannerWave::framesRunning() const
{
    return m_frames->isActive();
}

QSize BannerWave::sizeHint() const
{
    return {320, 24};
}

void BannerWave::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_frames->start();
}

void BannerWave::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames->stop();
}

void BannerWave::paintBars(QPainter& painter, const QSizeF& size, const std::array<double, barCount>& heights,
                           const QColor& ink)
{
    const double w = (size.width() - gap * (barCount - 1)) / barCount;
    if (w <= 0)
        return;
    QColor fill = ink;
    fill.setAlphaF(0.55f);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Bar by bar: one path of 46 rounded shapes costs ten times as much.
    for (int i = 0; i < barCount; ++i) {
        const double h = heights[i];
        painter.drawRoundedRect(QRectF((w + gap) * i, (size.height() - h) * 0.5, w, h), 1, 1);
    }
}

void BannerWave::paintEvent(QPaintEvent*)
{
    m_heights = m_memory.step(m_calls.callLevels(), m_speaking, m_clock.now());
    QPainter painter(this);
    paintBars(painter, size(), m_heights, m_ink);
}

} // namespace pelmar

#include "private/moc_BannerWave.cpp"
