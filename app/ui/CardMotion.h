#pragma once

#include "app/ui/Shadows.h"

#include <QColor>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPointF>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace pelmar {

class Theme;

// How a card comes and goes: it fades while growing from `from` of its
// size to its whole size, about its centre or its top centre, over
// `duration` ms along `curve`; it leaves the same way back.
struct CardMotionStyle {
    qreal from = 0.96;
    bool aboutTop = false;
    int duration = 180;
    QEasingCurve curve = QEasingCurve::Linear;

    // The window's dialogs: from 0.96 about the centre, eased out over
    // 0.18 s.
    static CardMotionStyle dialog();
    // A menu hanging under a field: from 0.98 about its top centre, over
    // 0.1 s on a quick curve.
    static CardMotionStyle menu();
};

// A card's entrance and exit. Drawn from the card's own offscreen picture,
// so the card keeps its layout throughout, with an optional soft shadow
// under it that comes and goes with it. Nothing moves under Reduce Motion
// or while the card is hidden: it is simply there, or gone.
class CardMotion final : public QGraphicsEffect {
    Q_OBJECT

public:
    // A soft shadow under the card (in pixels).
    using Shadow = SoftShadow;

    // Installs itself on `card` (replacing any other effect), which then
    // stands still and whole.
    CardMotion(Theme& theme, CardMotionStyle style, QWidget* card);
    ~CardMotion() override;

    // Motion from where the card stands now (from out, for a card just
    // made) to its whole self.
    void enter(bool fromOut = false);
    // Motion out; `gone` runs once it is out (at once when nothing moves).
    // The card takes no clicks from then on.
    void leave(std::function<void()> gone);
    // How far in the card is: 0 out, 1 whole.
    qreal shown() const { return m_shown; }
    // Stops the motion at `shown` (0 to 1): a still picture of the card on
    // its way.
    void hold(qreal shown);
    bool isMoving() const;
    bool isLeaving() const { return m_leaving; }

    void setShadow(std::optional<Shadow> shadow);

    // The motion of a card, if it has one.
    static CardMotion* of(const QWidget* card);

Q_SIGNALS:
    // Each step of the motion (the dim behind a card follows it).
    void stepped(qreal shown);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    void run(qreal to);
    void settle(qreal shown);

    Theme& m_theme;
    CardMotionStyle m_style;
    QVariantAnimation* m_animation;
    std::optional<Shadow> m_shadow;
    qreal m_shown = 1;
    bool m_leaving = false;
    std::function<void()> m_gone;
};

} // namespace pelmar
