#include "app/connectors/private/PluginMarks.h"

#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/connectors/Connecting.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace pelmar {

namespace {

bool pluginMarksHoverEvent(QWidget* widget, QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        widget->update();
        return true;
    }
    return false;
}

void pluginMarksFollow(Theme& theme, QWidget* widget)
{
    widget->setAttribute(Qt::WA_Hover);
    followLook(theme, widget, [widget](const Look&) {
        widget->updateGeometry();
        widget->update();
    });
}

} // namespace

// --- PluginPill ----------------------------------------------------------------------------------

PluginPill::PluginPill(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setHandCursor(this);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pluginMarksFollow(theme, this);
}

PluginPill::PluginPill(Theme& theme, const QString& title, Kind kind, bool disabled, QWidget* parent)
    : PluginPill(theme, parent)
{
    set(title, kind, disabled);
}

void PluginPill::set(const QString& title, Kind kind, bool disabled)
{
    const bool resized = title != text();
    setText(title);
    m_kind = kind;
    m_disabled = disabled;
    setEnabled(takesClicks(kind, disabled));
    if (resized)
        updateGeometry();
    update();
}

QColor PluginPill::textColour(Kind kind, const Look& look)
{
    switch (kind) {
    case Kind::primary:
        return look.onAccent;
    case Kind::label:
        return look.ink(0.6);
    case Kind::soon:
        return look.ink(0.4);
    case Kind::secondary:
        break;
    }
    return look.ink();
}

QColor PluginPill::fill(Kind kind, bool lit, const Look& look)
{
    if (kind == Kind::primary)
        return look.primaryPill(lit ? 0.88 : 1.0);
    if (kind == Kind::secondary && lit)
        return look.washHover();
    return look.pillFill();
}

QSize PluginPill::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(12, QFont::Medium));
    return {int(std::ceil(metrics.horizontalAdvance(text()) + look.pt(20))), look.px(24)};
}

bool PluginPill::event(QEvent* event)
{
    pluginMarksHoverEvent(this, event);
    return QAbstractButton::event(event);
}

void PluginPill::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity(m_disabled));
    const bool lit = underMouse() && !m_disabled;
    QPainterPath capsule;
    const QRectF box = QRectF(rect());
    Capsule::add(capsule, box);
    painter.fillPath(capsule, fill(m_kind, lit, look));
    painter.setPen(textColour(m_kind, look));
    painter.setFont(look.font(12, QFont::Medium));
    painter.drawText(box, Qt::AlignCenter, text());
}

// --- ConnectPill ---------------------------------------------------------------------------------

ConnectPill::ConnectPill(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setText(Plugins::connectWord());
    setHandCursor(this);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pluginMarksFollow(theme, this);
}

void ConnectPill::setDisabled(bool disabled)
{
    setEnabled(!disabled);
    update();
}

QSize ConnectPill::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(13, QFont::Medium));
    return {int(std::ceil(look.pt(28) + look.pt(12) + look.pt(5) + metrics.horizontalAdvance(text()))), look.px(30)};
}

bool ConnectPill::event(QEvent* event)
{
    pluginMarksHoverEvent(this, event);
    return QAbstractButton::event(event);
}

void ConnectPill::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.56);
    QPainterPath capsule;
    const QRectF box = QRectF(rect());
    Capsule::add(capsule, box);
    painter.fillPath(capsule, look.ink(underMouse() && isEnabled() ? 0.85 : 1.0));
    const QColor label = look.ground();
    const qreal symbol = look.pt(12);
    const QFont font = look.font(13, QFont::Medium);
    const qreal words = QFontMetricsF(font).horizontalAdvance(text());
    const qreal x = (box.width() - symbol - look.pt(5) - words) / 2;
    Icons::paint(painter, QRectF(x, (box.height() - symbol) / 2, symbol, symbol), u"plus", label);
    painter.setPen(label);
    painter.setFont(font);
    painter.drawText(QRectF(x + symbol + look.pt(5), 0, words + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

// --- PlusMark ------------------------------------------------------------------------------------

PlusMark::PlusMark(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setToolTip(Plugins::connectWord());
    setHandCursor(this);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pluginMarksFollow(theme, this);
}

QSize PlusMark::sizeHint() const
{
    const int side = m_theme.look().px(28);
    return {side, side};
}

bool PlusMark::event(QEvent* event)
{
    pluginMarksHoverEvent(this, event);
    return QAbstractButton::event(event);
}

void PlusMark::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const qreal side = look.pt(28);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    if (underMouse() && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.hoverFill());
        painter.drawEllipse(box);
    }
    const qreal symbol = look.pt(16);
    Icons::paint(painter, QRectF(box.center().x() - symbol / 2, box.center().y() - symbol / 2, symbol, symbol),
                 u"plus", look.ink());
}

// --- AddingSpinner -------------------------------------------------------------------------------

AddingSpinner::AddingSpinner(Theme& theme, const QString& name, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_turn(new QVariantAnimation(this))
{
    setName(name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(700);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void AddingSpinner::setName(const QString& name)
{
    setAccessibleName(QStringLiteral("Connecting ") + name);
}

bool AddingSpinner::isTurning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

QSize AddingSpinner::sizeHint() const
{
    const int side = m_theme.look().px(28);
    return {side, side};
}

void AddingSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_theme.reduceMotion() && m_turn->state() != QAbstractAnimation::Running)
        m_turn->start();
}

void AddingSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

void AddingSpinner::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = look.pt(15);
    const qreal line = look.pt(2);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle);
    const QRectF ring(-side / 2 + line / 2, -side / 2 + line / 2, side - line, side - line);
    QPen pen(look.ink(0.4), line, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    pen.setColor(look.ink(0.6));
    painter.setPen(pen);
    // Three quarters of the ring, turned by 135°; Qt counts angles
    // anticlockwise from three o'clock in sixteenths of a degree.
    painter.drawArc(ring, int(-135 * 16), int(-270 * 16));
}

// --- AddedMark -----------------------------------------------------------------------------------

AddedMark::AddedMark(Theme& theme, const QString& title, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setTitle(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) { update(); });
}

void AddedMark::setTitle(const QString& title)
{
    setToolTip(title);
    setAccessibleName(title);
}

QSize AddedMark::sizeHint() const
{
    const int side = m_theme.look().px(28);
    return {side, side};
}

void AddedMark::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal symbol = look.pt(14);
    Icons::paint(painter, QRectF((width() - symbol) / 2, (height() - symbol) / 2, symbol, symbol), u"checkmark",
                 look.success());
}

// --- StatusWord ----------------------------------------------------------------------------------

QColor StatusWord::colour(Plugins::Tone tone, const Look& look)
{
    switch (tone) {
    case Plugins::Tone::success:
        return look.success();
    case Plugins::Tone::warning:
        return look.caution();
    case Plugins::Tone::danger:
        return look.danger();
    case Plugins::Tone::tertiary:
        break;
    }
    return look.ink(0.4);
}

QString StatusWord::tooltip(const QString& status, const std::optional<QString>& detail)
{
    return status == u"error" && detail ? *detail : QString();
}

// --- TeamBadge -----------------------------------------------------------------------------------

TeamBadge::TeamBadge(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

QSize TeamBadge::sizeHint() const
{
    const Look& look = m_theme.look();
    const qreal words = QFontMetricsF(look.font(11)).horizontalAdvance(QStringLiteral("Team"));
    return {int(std::ceil(look.pt(5) + look.pt(10) + look.pt(4) + words + look.pt(6))), look.px(18)};
}

void TeamBadge::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF box = QRectF(rect());
    Capsule::add(capsule, box);
    painter.fillPath(capsule, look.ink(0.07));
    const qreal symbol = look.pt(10);
    Icons::paint(painter, QRectF(look.pt(5), (box.height() - symbol) / 2, symbol, symbol), u"person.2", look.ink(0.4));
    painter.setPen(look.ink(0.4));
    painter.setFont(look.font(11));
    painter.drawText(box.adjusted(look.pt(5) + symbol + look.pt(4), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Team"));
}

// --- PluginSwitch --------------------------------------------------------------------------------

PluginSwitch::PluginSwitch(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setHandCursor(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &PluginSwitch::flipped);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void PluginSwitch::set(bool on, const QString& label, bool disabled)
{
    m_on = on;
    setAccessibleName(label);
    setEnabled(!disabled);
    update();
}

QSize PluginSwitch::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(32), look.px(18)};
}

void PluginSwitch::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF track(0, (height() - look.pt(18)) / 2, look.pt(32), look.pt(18));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? look.toggleTint() : look.ink(look.dark ? 0.18 : 0.12));
    Capsule::draw(painter, track);
    const qreal knob = track.height() - look.pt(4);
    const qreal x = m_on ? track.right() - look.pt(2) - knob : track.left() + look.pt(2);
    painter.setBrush(look.onAccent);
    painter.drawEllipse(QRectF(x, track.top() + look.pt(2), knob, knob));
}

// --- SkillTile -----------------------------------------------------------------------------------

SkillTile::SkillTile(Theme& theme, qreal side, QWidget* parent) : QWidget(parent), m_theme(theme), m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void SkillTile::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

QSize SkillTile::sizeHint() const
{
    const int side = m_theme.look().px(m_side);
    return {side, side};
}

void SkillTile::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    const bool compact = isCompact(m_side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const qreal side = look.pt(m_side);
    const QRectF box(0, 0, side, side);
    const qreal radius = side * 11 / 40;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, look.ink(compact ? 0.06 : 0.03));
    if (!compact) {
        const qreal line = look.pt(1);
        painter.setPen(QPen(look.ink(0.1), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
    }
    const qreal symbol = look.pt(compact ? 14 : 18);
    Icons::paint(painter, QRectF((side - symbol) / 2, (side - symbol) / 2, symbol, symbol), u"list.bullet.rectangle",
                 look.ink(compact ? 0.6 : 1.0));
}

} // namespace pelmar

#include "private/moc_PluginMarks.cpp"
