/*
 * Draws the small marks and controls of the routine views: a clock glyph, a turning spinner,
 * status icons, a one-line text and a button. The widgets take colours and scaled sizes from the
 * theme's look and, when it changes, resize or repaint themselves. The two icon widgets share one
 * scheme: a running state is left to a child spinner, while the other states are painted by the
 * icon itself. The spinner gets its angle from the system clock, so its frame timer just asks for
 * repaints and holds no position.
 */
#include "app/routines/private/RoutineMarks.h"

#include "app/ui/FrameTicks.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/routines/RoutineWords.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pelmar {

// --- ClockGlyph --------------------------------------------------------------

QPainterPath ClockGlyph::path(const QRectF& rect)
{
    // The glyph is laid out on a 24-unit grid scaled by the shorter side. In a 24 by 24 rect u is
    // 1, so the circle runs from 3.8 to 20.2 and the hands meet at its centre, 12. A rect that
    // isn't square keeps the glyph at its top left, so callers wanting it centred pass a centred
    // square.
    const qreal u = std::min(rect.width(), rect.height()) / 24;
    const auto at = [&](qreal x, qreal y) { return QPointF(rect.left() + x * u, rect.top() + y * u); };
    QPainterPath path;
    path.addEllipse(QRectF(at(3.8, 3.8), QSizeF(16.4 * u, 16.4 * u)));
    path.moveTo(at(12, 7.4));
    path.lineTo(at(12, 12));
    path.lineTo(at(15.1, 14));
    return path;
}

void ClockGlyph::stroke(QPainter& painter, const QRectF& rect, const QColor& colour, qreal lineWidth)
{
    // The caller's pen, brush and render hints come back after the stroke.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path(rect));
    painter.restore();
}

// --- RoutineSpinner ------------------------------------------------------------

RoutineSpinner::RoutineSpinner(Theme& theme, QColor colour, qreal size, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_colour(std::move(colour)), m_size(size), m_timer(new FrameTicks(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(tr("Running"));
    // Each tick merely schedules a repaint; paintEvent works out the new angle. The timer isn't
    // started here but in follow(), once the spinner is visible.
    connect(m_timer, &FrameTicks::frame, this, qOverload<>(&QWidget::update));
    connect(&theme, &Theme::lookChanged, this, &RoutineSpinner::follow);
    setFixedSize(sizeHint());
}

qreal RoutineSpinner::angleAt(qint64 ms)
{
    const qint64 period = 1200;
    // One turn takes 1200 ms: 1500 ms leaves 300, which is 90 degrees. The second modulo keeps
    // times before the epoch in range, as % keeps the sign in C++: -300 becomes 900, or 270
    // degrees.
    return qreal(((ms % period) + period) % period) / qreal(period) * 360.0;
}

bool RoutineSpinner::isTurning() const
{
    return !m_theme.reduceMotion();
}

qreal RoutineSpinner::angle() const
{
    // Spinners painted at the same moment stand at the same angle, since they read the same clock.
    // With reduced motion the mark rests at 0.
    return isTurning() ? angleAt(QDateTime::currentMSecsSinceEpoch()) : 0.0;
}

QSize RoutineSpinner::sizeHint() const
{
    const int side = m_theme.look().px(m_size);
    return {side, side};
}

void RoutineSpinner::follow()
{
    setFixedSize(sizeHint());
    // Ticks run just while the spinner can be seen and may turn, so a hidden or resting one causes
    // no repaints.
    if (isVisible() && isTurning())
        m_timer->start();
    else
        m_timer->stop();
    update();
}

void RoutineSpinner::showEvent(QShowEvent*)
{
    follow();
}

void RoutineSpinner::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void RoutineSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal size = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle());
    p.setPen(Qt::NoPen);
    const qreal w = 0.12 * size;
    const qreal h = 0.28 * size;
    // Eight capsules stand 45 degrees apart, fading up clockwise from 0.25 opacity at i = 0 to 1.0
    // at i = 7. As the turn is clockwise too, the brightest leads and the paler ones trail.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.rotate(i * 45.0);
        p.setBrush(Look::withAlpha(m_colour, 0.25 + 0.75 * i / 7.0));
        // The capsule is centred 0.33 of the size above the middle and reaches out to 0.47, so it
        // stays inside the widget at any angle.
        const QRectF capsule(-w / 2, -0.33 * size - h / 2, w, h);
        p.drawRoundedRect(capsule, w / 2, w / 2);
        p.restore();
    }
}

// --- RoutineIcon ---------------------------------------------------------------

RoutineIcon::RoutineIcon(Theme& theme, const Routine& routine, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_spinner(new RoutineSpinner(theme, theme.look().info(), 14, this))
{
    // Clicks and hovering pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followLook(theme, this, [this](const Look& look) {
        setFixedSize(look.px(18), look.px(18));
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
        update();
    });
    setRoutine(routine);
}

RoutineIcon::Kind RoutineIcon::kindOf(const Routine& routine)
{
    // Being disabled comes first: a routine switched off during a run shows as paused, not
    // running.
    if (!routine.isEnabled)
        return Kind::paused;
    return routine.isRunning() ? Kind::running : Kind::scheduled;
}

void RoutineIcon::setRoutine(const Routine& routine)
{
    m_kind = kindOf(routine);
    // Showing or hiding the spinner also starts or stops its ticks, through its show and hide
    // events.
    m_spinner->setVisible(m_kind == Kind::running);
    update();
}

QSize RoutineIcon::sizeHint() const
{
    const int side = m_theme.look().px(18);
    return {side, side};
}

void RoutineIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    // Nothing is painted for the running kind, where the spinner child fills the place.
    if (m_kind == Kind::paused) {
        const qreal side = look.pt(13);
        Icons::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), u"pause.circle",
                     look.ink(0.6));
    } else if (m_kind == Kind::scheduled) {
        const qreal side = look.pt(14);
        ClockGlyph::stroke(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), look.success(),
                           side / 15);
    }
}

// --- RunStatusIcon ---------------------------------------------------------------

RunStatusIcon::RunStatusIcon(Theme& theme, QString status, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_status(std::move(status))
{
    setAccessibleName(RoutineWords::runStatus(m_status));
    // The status is set once, at construction, so the spinner is made here or not at all. It has
    // to exist before the look callback below, which centres it.
    if (m_status == u"running")
        m_spinner = new RoutineSpinner(theme, theme.look().info(), 14, this);
    followLook(theme, this, [this](const Look& look) {
        setFixedSize(look.px(18), look.px(18));
        if (m_spinner)
            m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
        update();
    });
}

QString RunStatusIcon::symbol() const
{
    if (m_status == u"running")
        return QString();
    // Any status other than "running" and "ok", an unknown or empty one included, gets the cross.
    return m_status == u"ok" ? QStringLiteral("checkmark") : QStringLiteral("xmark");
}

QSize RunStatusIcon::sizeHint() const
{
    const int side = m_theme.look().px(18);
    return {side, side};
}

void RunStatusIcon::paintEvent(QPaintEvent*)
{
    const QString mark = symbol();
    if (mark.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    const qreal side = look.pt(11);
    Icons::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), mark,
                 m_status == u"ok" ? look.success() : look.danger());
}

// --- RoutineLine -------------------------------------------------------------------

RoutineLine::RoutineLine(Theme& theme, QString text, QColor colour, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_text(std::move(text)), m_colour(std::move(colour))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The width hint is ignored so that a layout may squeeze the line below its text's width;
    // shownText() then shortens it with an ellipsis.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look& look) {
        setFixedHeight(look.px(18));
        update();
    });
}

void RoutineLine::setText(const QString& text, const QColor& colour)
{
    if (m_text == text && m_colour == colour)
        return;
    m_text = text;
    m_colour = colour;
    update();
}

// Measuring, eliding and painting share this font. If one of them left out the letter spacing, the
// cut would no longer match the drawn width.
static QFont routineLineFont(const Look& look)
{
    QFont font = look.font(13);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.08));
    return font;
}

QString RoutineLine::shownText() const
{
    return QFontMetricsF(routineLineFont(m_theme.look())).elidedText(m_text, Qt::ElideRight, width());
}

QSize RoutineLine::sizeHint() const
{
    const Look& look = m_theme.look();
    // Rounded up, so that a fractional text width doesn't cost the last letter.
    return QSize(int(std::ceil(QFontMetricsF(routineLineFont(look)).horizontalAdvance(m_text))), look.px(18));
}

void RoutineLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(routineLineFont(m_theme.look()));
    p.setPen(m_colour);
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

// --- RoutineButton -------------------------------------------------------------------

RoutineButton::RoutineButton(Theme& theme, QString title, bool primary, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_primary(primary)
{
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void RoutineButton::setTitle(const QString& title)
{
    if (text() == title)
        return;
    setText(title);
    setAccessibleName(title);
    // The size policy is fixed, so the layout has to ask for the new hint or the button would keep
    // the old title's width.
    updateGeometry();
    update();
}

QColor RoutineButton::fill() const
{
    const Look& look = m_theme.look();
    // A button that isn't primary looks the same enabled or disabled. For a primary one, being
    // disabled outweighs hovering.
    if (!m_primary)
        return m_hovering ? look.washHover() : look.rowHighlight();
    if (!isEnabled())
        return look.ink(0.15);
    return look.solidFill(m_hovering);
}

QSize RoutineButton::sizeHint() const
{
    const Look& look = m_theme.look();
    // The extra 20 points are shared by both sides, as the title is drawn centred.
    const qreal width = QFontMetricsF(look.font(14)).horizontalAdvance(text()) + look.pt(20);
    return QSize(int(std::ceil(width)), look.px(32));
}

void RoutineButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    p.setPen(Qt::NoPen);
    p.setBrush(fill());
    p.drawRoundedRect(QRectF(rect()), look.pt(8), look.pt(8));
    QColor ink = look.ink();
    if (m_primary)
        ink = isEnabled() ? look.onSolid() : look.ink(0.3);
    p.setPen(ink);
    p.setFont(look.font(14));
    p.drawText(rect(), Qt::AlignCenter, text());
}

void RoutineButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void RoutineButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

} // namespace pelmar

#include "private/moc_RoutineMarks.cpp"
