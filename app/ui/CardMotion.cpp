#include "app/ui/CardMotion.h"

#include "app/ui/Shadows.h"
#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelmar {

CardMotionStyle CardMotionStyle::dialog()
{
    CardMotionStyle style;
    style.from = 0.96;
    style.duration = 180;
    // The ease-out of the system's animations: a cubic Bézier (0, 0) (0.58, 1).
    style.curve = QEasingCurve(QEasingCurve::BezierSpline);
    style.curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return style;
}

CardMotionStyle CardMotionStyle::menu()
{
    CardMotionStyle style;
    style.from = 0.98;
    style.aboutTop = true;
    style.duration = 100;
    style.curve = QEasingCurve(QEasingCurve::BezierSpline);
    style.curve.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
    return style;
}

CardMotion::CardMotion(Theme& theme, CardMotionStyle style, QWidget* card)
    : QGraphicsEffect(card), m_theme(theme), m_style(std::move(style)), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(m_style.duration);
    m_animation->setEasingCurve(m_style.curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toReal();
        update();
        Q_EMIT stepped(m_shown);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { settle(m_leaving ? 0 : 1); });
    card->setGraphicsEffect(this);
}

CardMotion::~CardMotion() = default;

CardMotion* CardMotion::of(const QWidget* card)
{
    return card ? qobject_cast<CardMotion*>(card->graphicsEffect()) : nullptr;
}

bool CardMotion::isMoving() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void CardMotion::enter(bool fromOut)
{
    if (fromOut)
        m_shown = 0;
    m_leaving = false;
    m_gone = nullptr;
    if (auto* card = qobject_cast<QWidget*>(parent()))
        card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    run(1);
}

void CardMotion::leave(std::function<void()> gone)
{
    m_leaving = true;
    m_gone = std::move(gone);
    if (auto* card = qobject_cast<QWidget*>(parent())) {
        card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        card->clearFocus();
    }
    run(0);
}

void CardMotion::run(qreal to)
{
    m_animation->stop();
    auto* card = qobject_cast<QWidget*>(parent());
    // Still: no motion asked for, or nothing on screen to move.
    if (m_theme.reduceMotion() || !card || !card->isVisible() || m_shown == to) {
        settle(to);
        return;
    }
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(to);
    m_animation->start();
}

void CardMotion::settle(qreal shown)
{
    m_shown = shown;
    update();
    Q_EMIT stepped(m_shown);
    if (m_leaving && shown == 0) {
        // Once: the callback may delete the card and this with it.
        if (std::function<void()> gone = std::exchange(m_gone, nullptr))
            gone();
    }
}

void CardMotion::hold(qreal shown)
{
    m_animation->stop();
    m_shown = std::clamp<qreal>(shown, 0, 1);
    update();
    Q_EMIT stepped(m_shown);
}

void CardMotion::setShadow(std::optional<Shadow> shadow)
{
    if (shadow == m_shadow)
        return;
    m_shadow = std::move(shadow);
    updateBoundingRect();
    update();
}

QRectF CardMotion::boundingRectFor(const QRectF& rect) const
{
    if (!m_shadow)
        return rect;
    return rect.united(Shadows::softReach(rect, *m_shadow));
}

void CardMotion::draw(QPainter* painter)
{
    if (m_shown >= 1 && !m_shadow) {
        drawSource(painter);
        return;
    }
    if (m_shown <= 0)
        return;
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF card(offset, picture.deviceIndependentSize());
    const QPointF anchor = m_style.aboutTop ? QPointF(card.center().x(), card.top()) : card.center();
    const qreal scale = m_style.from + (1 - m_style.from) * m_shown;
    painter->save();
    painter->setOpacity(painter->opacity() * m_shown);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(anchor);
    painter->scale(scale, scale);
    painter->translate(-anchor);
    if (m_shadow)
        Shadows::paintSoft(*painter, card, *m_shadow);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

} // namespace pelmar

#include "moc_CardMotion.cpp"
