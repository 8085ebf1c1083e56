#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace pelmar {

class FrameTicks;
class Theme;

// The progress bar under a computer's placeholder: 237 pt wide, a 6 pt
// capsule track with a known percent's fill and its "43%" text, or a
// segment sweeping across every 1.4 s when the extent is unknown (resting
// at the leading end under Reduce Motion).
class ComputerBar final : public QWidget {
    Q_OBJECT

public:
    ComputerBar(Theme& theme, QWidget* parent = nullptr);

    void setPercent(std::optional<double> percent);
    void setColour(const QColor& colour);
    const std::optional<double>& percent() const { return m_percent; }
    // "43%" for a percent (halves away from zero), "" without one.
    QString percentText() const;
    // Where the sweeping segment starts, as a fraction of the bar's width
    // (−0.3 … 1.0), at `seconds`; 0 under Reduce Motion.
    double segmentOffset(double seconds) const;
    bool animating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    Theme& m_theme;
    std::optional<double> m_percent;
    QColor m_colour;
    FrameTicks* m_frames;
};

// The small ring spinner of a connecting screen: a faint ring and a brighter
// quarter turning once per `period` (still at −135° under Reduce Motion).
class ScreenSpinner final : public QWidget {
    Q_OBJECT

public:
    ScreenSpinner(Theme& theme, QColor colour, qreal size, qreal period = 1.0, QWidget* parent = nullptr);

    void setColour(const QColor& colour)
    {
        m_colour = colour;
        update();
    }
    // The turn in degrees at `seconds`.
    double angle(double seconds) const;
    bool animating() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Theme& m_theme;
    QColor m_colour;
    qreal m_size;
    qreal m_period;
    FrameTicks* m_frames;
};

} // namespace pelmar
