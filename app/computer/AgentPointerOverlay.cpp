#include "app/computer/private/AgentPointerOverlay.h"

#include "app/ui/Look.h"
#include "app/ui/Palettes.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/computer/ComputerScreen.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace pelmar {

namespace {

// The arrow on a 20-point box, pointing up and to the left.
const QPainterPath& agentPointerArrow()
{
    static const QPainterPath path = [] {
        QPainterPath p;
        const double k = 20.0 / 24.0;
        p.moveTo(2 * k, 2 * k);
        p.lineTo(21 * k, 11 * k);
        p.lineTo(13 * k, 13 * k);
        p.lineTo(11 * k, 21 * k);
        p.closeSubpath();
        return p;
    }();
    return path;
}

constexpr double agentPointerBox = 20;

} // namespace

AgentPointerOverlay::AgentPointerOverlay(Theme& theme, Sleeper& sleeper, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_sleeper(sleeper), m_glideAnimation(new QVariantAnimation(this)),
      m_pressAnimation(new QVariantAnimation(this)), m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("agentPointerOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_glideAnimation->setDuration(500);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.19, 1), QPointF(0.22, 1), QPointF(1, 1));
    m_glideAnimation->setEasingCurve(curve);
    m_glideAnimation->setStartValue(0.0);
    m_glideAnimation->setEndValue(1.0);
    connect(m_glideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_glide = value.toDouble();
        repaintArrow();
    });
    m_pressAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_press = value.toDouble();
        repaintArrow();
    });
    m_fade->setDuration(90);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        repaintArrow();
    });
}

void AgentPointerOverlay::setPointer(const std::optional<AgentPointer>& pointer)
{
    if (!m_taken) {
        m_taken = true;
        m_pointer = pointer;
        receive(pointer, pointer);
        return;
    }
    if (pointer == m_pointer)
        return;
    const std::optional<AgentPointer> old = m_pointer;
    m_pointer = pointer;
    receive(old, pointer);
}

void AgentPointerOverlay::receive(const std::optional<AgentPointer>& old, const std::optional<AgentPointer>& next)
{
    // An absent pointer leaves the last arrow where it is.
    if (!next)
        return;
    const bool moved = old && (old->x != next->x || old->y != next->y);
    const bool hadMove = m_lastMove.has_value();
    const double since = hadMove ? m_lastMove->msecsTo(next->at) / 1000.0 : 0.0;
    if (moved)
        m_lastMove = next->at;
    m_moves += 1;
    const bool appearing = !m_shown;
    m_shown = next;

    moveTo(mapped(next->x, next->y), appearing);
    if (appearing) {
        if (m_theme.reduceMotion()) {
            m_opacity = 1;
        } else {
            m_fade->stop();
            m_fade->start();
        }
    }
    repaintArrow();

    if (next->type == u"click") {
        const double delay = hadMove ? AgentPointer::clickDelay(since) : ComputerScreen::pointerMoveSeconds;
        runDetached(press(this, m_sleeper, delay));
    }
}

QCoro::Task<> AgentPointerOverlay::press(QPointer<AgentPointerOverlay> self, Sleeper& sleeper, double delay)
{
    auto wait = sleeper.sleep(std::chrono::milliseconds(qRound64(delay * 1000)));
    co_await std::move(wait);
    if (!self)
        co_return;
    self->setPressed(true);
    auto hold = sleeper.sleep(std::chrono::milliseconds(150));
    co_await std::move(hold);
    if (self)
        self->setPressed(false);
}

void AgentPointerOverlay::moveTo(QPointF place, bool appearing)
{
    if (m_moves >= 2 && !m_theme.reduceMotion() && place != m_to && !appearing) {
        // From wherever the arrow stands now.
        m_from = drawnPoint();
        m_to = place;
        m_glide = 0;
        m_glideAnimation->stop();
        m_glideAnimation->start();
    } else if (place != m_to || appearing) {
        m_glideAnimation->stop();
        m_from = m_to = place;
        m_glide = 1;
    }
}

void AgentPointerOverlay::setPressed(bool pressed)
{
    m_pressed = pressed;
    m_pressAnimation->stop();
    if (m_theme.reduceMotion()) {
        m_press = pressed ? 1 : 0;
        repaintArrow();
        return;
    }
    m_pressAnimation->setDuration(pressed ? 130 : 150);
    m_pressAnimation->setStartValue(m_press);
    m_pressAnimation->setEndValue(pressed ? 1.0 : 0.0);
    m_pressAnimation->start();
}

double AgentPointerOverlay::scale() const
{
    return AgentPointer::scale(width() / m_theme.look().scale) * 0.85 * (m_pressed ? 0.75 : 1.0);
}

QPointF AgentPointerOverlay::mapped(double x, double y) const
{
    return {width() * (x / ComputerScreen::width), height() * (y / ComputerScreen::height)};
}

QPointF AgentPointerOverlay::target() const
{
    if (!m_shown)
        return {};
    return mapped(m_shown->x, m_shown->y);
}

QPointF AgentPointerOverlay::drawnPoint() const
{
    return m_from + (m_to - m_from) * m_glide;
}

bool AgentPointerOverlay::gliding() const
{
    return m_glideAnimation->state() == QAbstractAnimation::Running;
}

QRectF AgentPointerOverlay::arrowRect() const
{
    if (!m_shown)
        return {};
    const Look& look = m_theme.look();
    const double size = AgentPointer::scale(width() / look.scale);
    const double drawn = size * 0.85 * (1 - 0.25 * m_press);
    const QPointF point = drawnPoint();
    // The unscaled box is centred 10 × size past the point; the scale keeps
    // its top-leading corner.
    const QPointF corner(point.x() + look.pt(10 * size) - look.pt(agentPointerBox / 2),
                         point.y() + look.pt(10 * size) - look.pt(agentPointerBox / 2));
    return {corner, QSizeF(look.pt(agentPointerBox * drawn), look.pt(agentPointerBox * drawn))};
}

void AgentPointerOverlay::repaintArrow()
{
    const Look& look = m_theme.look();
    const int margin = look.px(3);
    const QRect now = arrowRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
    if (now == m_painted && !m_painted.isEmpty()) {
        update(now);
        return;
    }
    if (!m_painted.isEmpty())
        update(m_painted);
    if (!now.isEmpty())
        update(now);
    m_painted = now;
}

void AgentPointerOverlay::resizeEvent(QResizeEvent*)
{
    // The place follows the new size, gliding there as a move would.
    if (m_shown)
        moveTo(mapped(m_shown->x, m_shown->y), false);
    m_painted = QRect();
    update();
}

void AgentPointerOverlay::paintEvent(QPaintEvent*)
{
    if (!m_shown || m_opacity <= 0)
        return;
    const Look& look = m_theme.look();
    const QRectF box = arrowRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.translate(box.topLeft());
    const double k = box.width() / agentPointerBox;
    painter.scale(k, k);
    const QPainterPath& arrow = agentPointerArrow();
    // A soft shadow below, a thin white rim, a black arrow.
    painter.save();
    painter.translate(0, look.pt(1) / k);
    painter.setPen(Qt::NoPen);
    painter.fillPath(arrow, ComputerPalette::pointerShadow());
    painter.restore();
    painter.setPen(QPen(ComputerPalette::pointerRim(), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(ComputerPalette::pointerArrow());
    painter.drawPath(arrow);
}

} // namespace pelmar

#include "private/moc_AgentPointerOverlay.cpp"
