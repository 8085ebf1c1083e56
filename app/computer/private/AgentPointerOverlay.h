#pragma once

#include "core/computer/AgentPointer.h"

#include <qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace pelmar {

class Sleeper;
class Theme;

// The agent's pointer over its live screen: a small arrow that glides to
// each new place and shrinks briefly on a click. It takes no clicks (they
// reach the screen below) and repaints only the arrow's old and new places.
class AgentPointerOverlay final : public QWidget {
    Q_OBJECT

public:
    AgentPointerOverlay(Theme& theme, Sleeper& sleeper, QWidget* parent = nullptr);

    // The latest pointer the store holds for the chosen id; the first value
    // is taken as both the old and the new one.
    void setPointer(const std::optional<AgentPointer>& pointer);
    // Takes a new value (the old one decides whether the pointer moved).
    void receive(const std::optional<AgentPointer>& old, const std::optional<AgentPointer>& next);

    const std::optional<AgentPointer>& shown() const { return m_shown; }
    qint64 moves() const { return m_moves; }
    const std::optional<QDateTime>& lastMove() const { return m_lastMove; }
    bool pressed() const { return m_pressed; }
    // The arrow's drawing scale now (the size factor × 0.85, × 0.75 pressed).
    double scale() const;
    // Where the pointer's place maps in this overlay, before the offset.
    QPointF target() const;
    // Where the arrow stands now (it may still be gliding).
    QPointF drawnPoint() const;
    bool gliding() const;
    // The rectangle the arrow covers at its drawn place and scale.
    QRectF arrowRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> press(QPointer<AgentPointerOverlay> self, Sleeper& sleeper, double delay);
    // Sets where the arrow goes: in place for the first value, else gliding.
    void moveTo(QPointF place, bool appearing);
    void setPressed(bool pressed);
    void repaintArrow();
    QPointF mapped(double x, double y) const;

    Theme& m_theme;
    Sleeper& m_sleeper;
    bool m_taken = false;
    std::optional<AgentPointer> m_pointer;
    std::optional<AgentPointer> m_shown;
    qint64 m_moves = 0;
    std::optional<QDateTime> m_lastMove;
    bool m_pressed = false;
    // The glide, in this overlay's coordinates.
    QPointF m_from;
    QPointF m_to;
    double m_glide = 1;
    double m_press = 0;
    double m_opacity = 0;
    QVariantAnimation* m_glideAnimation;
    QVariantAnimation* m_pressAnimation;
    QVariantAnimation* m_fade;
    QRect m_painted;
};

} // namespace pelmar
