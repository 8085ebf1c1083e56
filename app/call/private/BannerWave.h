#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <array>
#include <optional>

namespace pelmar {

class CallStore;
class Clock;
class FrameTicks;

// The call's audio as a row of 46 rounded bars that rise at once with the
// sound and fall back smoothly. Each bar keeps its own height from frame to
// frame; bar i reads the level at |i − 22.5| / 23.5 of the level list (the
// middle bars its start, the outer bars near its end). A 16 ms frame timer
// runs only while the wave shows.
class BannerWave final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barCount = 46;
    static constexpr double gap = 2;
    static constexpr double decayPerFrame = 0.82;

    // The bars' memory: their levels and the time of the last frame.
    struct Memory {
        std::array<double, barCount> levels{};
        std::optional<QDateTime> last;

        // One frame at `now`: decays by 0.82 per sixtieth of a second since
        // the last frame (once for the first), takes any rise at once, and
        // answers the bars' heights in points (at least 2 each).
        std::array<double, barCount> step(const QList<double>& levels, bool speaking, const QDateTime& now);
    };

    BannerWave(const CallStore& calls, const Clock& clock, QWidget* parent = nullptr);

    void setSpeaking(bool speaking) { m_speaking = speaking; }
    void setInk(const QColor& ink) { m_ink = ink; }
    const Memory& memory() const { return m_memory; }
    // The heights the last frame drew.
    const std::array<double, barCount>& heights() const { return m_heights; }
    bool framesRunning() const;

    QSize sizeHint() const override;

    // Draws the bars of `heights` in `size`, `ink` at 0.55.
    static void paintBars(QPainter& painter, const QSizeF& size, const std::array<double, barCount>& heights,
                          const QColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const CallStore& m_calls;
    const Clock& m_clock;
    FrameTicks* m_frames = nullptr;
    Memory m_memory;
    std::array<double, barCount> m_heights{};
    bool m_speaking = false;
    QColor m_ink;
};

} // namespace pelmar
