#include "app/avatar/private/EditorButtons.h"

#include "app/ui/AccessibleRoles.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace pelmar {

QColor EditorColours::ink(const Look& look, double opacity)
{
    return look.ink(opacity);
}

QColor EditorColours::shade(const Look& look, double opacity)
{
    return look.rowHighlight(opacity);
}

namespace {

void editorButtonPill(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill)
{
    if (fill.alpha() == 0)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
}

QSize editorButtonText(const Look& look, const QString& text, qreal padding, qreal height)
{
    const QFontMetricsF metrics(look.font(13));
    return QSize(int(std::ceil(metrics.horizontalAdvance(text) + 2 * look.pt(padding))), look.px(height));
}

} // namespace

// --- EditorTabButton -------------------------------------------------------------------

EditorTabButton::EditorTabButton(Theme& theme, const QString& title, QWidget* parent)
    : HandButton(parent), m_theme(theme)
{
    setText(title);
    setAccessibleName(title);
    AccessibleRoles::markChosen(this, false);
    setFocusPolicy(Qt::NoFocus);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void EditorTabButton::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    AccessibleRoles::markChosen(this, chosen);
    update();
}

QSize EditorTabButton::sizeHint() const
{
    return editorButtonText(m_theme.look(), text(), 8, 26);
}

void EditorTabButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_chosen || m_hovering)
        editorButtonPill(painter, QRectF(rect()), look.pt(8), EditorColours::shade(look));
    painter.setFont(look.font(13));
    painter.setPen(EditorColours::ink(look, m_chosen ? 1.0 : 0.6));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void EditorTabButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void EditorTabButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

// --- EditorResetButton -----------------------------------------------------------------

EditorResetButton::EditorResetButton(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
{
    setText(tr("Reset"));
    setFocusPolicy(Qt::NoFocus);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(140);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.16, 1), QPointF(0.3, 1), QPointF(1, 1));
    m_fade->setEasingCurve(curve);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fill = value.toDouble();
        update();
    });
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

QSize EditorResetButton::sizeHint() const
{
    return editorButtonText(m_theme.look(), text(), 8, 22);
}

void EditorResetButton::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    const double target = hovering ? 1.0 : 0.0;
    m_fade->stop();
    if (m_theme.reduceMotion() || !isVisible()) {
        m_fill = target;
        update();
        return;
    }
    m_fade->setStartValue(m_fill);
    m_fade->setEndValue(target);
    m_fade->start();
}

void EditorResetButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.56);
    if (m_fill > 0)
        editorButtonPill(painter, QRectF(rect()), look.pt(8), EditorColours::shade(look, 0.86 * m_fill));
    painter.setFont(look.font(13));
    painter.setPen(EditorColours::ink(look, m_hovering ? 1.0 : 0.6));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void EditorResetButton::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    HandButton::enterEvent(event);
}

void EditorResetButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    HandButton::leaveEvent(event);
}

void EditorResetButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    HandButton::changeEvent(event);
}

// --- EditorButton ----------------------------------------------------------------------

EditorButton::EditorButton(Theme& theme, const QString& title, bool primary, bool fullWidth, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_primary(primary), m_fullWidth(fullWidth)
{
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

QSize EditorButton::sizeHint() const
{
    return editorButtonText(m_theme.look(), text(), 13, 30);
}

QColor EditorButton::fill() const
{
    const Look& look = m_theme.look();
    const bool hot = m_hovering && isEnabled();
    if (m_primary)
        return EditorColours::ink(look, hot ? 0.6 : 1.0);
    if (hot)
        return look.washHover();
    return EditorColours::shade(look, 0.82);
}

void EditorButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.56);
    editorButtonPill(painter, QRectF(rect()), look.pt(10), fill());
    painter.setFont(look.font(13));
    painter.setPen(m_primary ? look.ground() : EditorColours::ink(look));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void EditorButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void EditorButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

// --- ZoomStepButton --------------------------------------------------------------------

ZoomStepButton::ZoomStepButton(Theme& theme, const QString& symbol, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_symbol(symbol)
{
    setFocusPolicy(Qt::NoFocus);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

QSize ZoomStepButton::sizeHint() const
{
    const int side = m_theme.look().px(20);
    return QSize(side, side);
}

void ZoomStepButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering)
        editorButtonPill(painter, QRectF(rect()), look.pt(8), EditorColours::shade(look));
    const qreal glyph = look.pt(12);
    const QRectF box(QPointF(width() / 2.0 - glyph / 2, height() / 2.0 - glyph / 2), QSizeF(glyph, glyph));
    Icons::paint(painter, box, m_symbol, EditorColours::ink(look, 0.6));
}

void ZoomStepButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void ZoomStepButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

} // namespace pelmar

#include "private/moc_EditorButtons.cpp"
