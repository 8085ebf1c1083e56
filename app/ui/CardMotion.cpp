#include "app/ui/CardMotion.h"

#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelmar {

namespace {

// Three passes of a box blur of radius `r`, along rows and then columns.
void cardMotionBlur(QImage& alpha, int r)
{
    if (r <= 0)
        return;
    const int w = alpha.width();
    const int h = alpha.height();
    QList<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int vertical = 0; vertical < 2; ++vertical) {
            const int lines = vertical ? w : h;
            const int length = vertical ? h : w;
            line.resize(length);
            for (int l = 0; l < lines; ++l) {
                auto at = [&](int i) -> uchar& {
                    return vertical ? alpha.scanLine(i)[l] : alpha.scanLine(l)[i];
                };
                for (int i = 0; i < length; ++i)
                    line[i] = at(i);
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += line[std::clamp(i, 0, length - 1)];
                for (int i = 0; i < length; ++i) {
                    at(i) = uchar(sum / (2 * r + 1));
                    sum += line[std::min(i + r + 1, length - 1)] - line[std::max(i - r, 0)];
                }
            }
        }
    }
}

// The shadow of a rounded card: its shape blurred, in the shadow's colour,
// `blur` wider than the card on every side. Worked out at a quarter of the
// size and drawn stretched, which the blur hides; the last one is kept.
QImage cardMotionShadow(QSize card, const CardMotion::Shadow& shadow)
{
    static QSize keptSize;
    static CardMotion::Shadow keptShadow;
    static QImage kept;
    if (keptSize == card && keptShadow == shadow && !kept.isNull())
        return kept;
    constexpr qreal quarter = 4;
    const int pad = int(std::ceil(shadow.blur / quarter));
    const QSize small(int(std::ceil(card.width() / quarter)) + 2 * pad, int(std::ceil(card.height() / quarter)) + 2 * pad);
    QImage alpha(small, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const qreal radius = shadow.radius / quarter;
        painter.drawRoundedRect(QRectF(pad, pad, card.width() / quarter, card.height() / quarter), radius, radius);
    }
    cardMotionBlur(alpha, std::max(1, int(shadow.blur / quarter / 3)));
    QImage coloured(small, QImage::Format_ARGB32_Premultiplied);
    QColor solid = shadow.colour;
    solid.setAlphaF(1);
    coloured.fill(solid);
    {
        QPainter painter(&coloured);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    keptSize = card;
    keptShadow = shadow;
    kept = coloured;
    return kept;
}

} // namespace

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
    const qreal b = m_shadow->blur;
    return rect.united(rect.translated(m_shadow->offset).adjusted(-b, -b, b, b));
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
    if (m_shadow) {
        const QImage shadow = cardMotionShadow(card.size().toSize(), *m_shadow);
        const qreal b = m_shadow->blur;
        painter->save();
        painter->setOpacity(painter->opacity() * m_shadow->colour.alphaF());
        painter->drawImage(card.translated(m_shadow->offset).adjusted(-b, -b, b, b), shadow);
        painter->restore();
    }
    painter->drawPixmap(offset, picture);
    painter->restore();
}

} // namespace pelmar
