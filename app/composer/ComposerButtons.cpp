/*
 * Draws the composer's round buttons and the chip that stands for a running dictation, and handles
 * their mouse and keyboard input. The round buttons share one base that sizes, hit-tests and
 * paints them; a subclass supplies the symbol, dimensions and ground through the constructor and
 * the ink through symbolColour(), which is read on every paint. The chip holds no recording state
 * of its own: it reads time and levels from the Dictation it was given, whose signals only
 * schedule a repaint. In both, a new look has to be stored before the size is set again, because
 * sizeHint() measures with the stored look.
 */
#include "app/composer/private/ComposerButtons.h"

#include "app/composer/private/Dictation.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

// `side` is the widget's extent and `disc` the diameter painted inside it, so a button can react
// to clicks beyond what it draws.
ComposerRoundButton::ComposerRoundButton(QString symbol, qreal symbolPoints, qreal side, qreal disc, Ground ground,
                                         const QString& help, const Look& look, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_symbol(std::move(symbol)), m_symbolPoints(symbolPoints),
      m_side(side), m_disc(disc), m_ground(ground)
{
    setToolTip(help);
    setAccessibleName(help);
    // Tab reaches it; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    setFixedSize(sizeHint());
}

void ComposerRoundButton::setLook(const Look& look)
{
    m_look = look;
    setFixedSize(sizeHint());
    // Needed even when the size comes out the same, since a look can differ in colours alone.
    update();
}

QSize ComposerRoundButton::sizeHint() const
{
    return {m_look.px(m_side), m_look.px(m_side)};
}

bool ComposerRoundButton::hitButton(const QPoint& pos) const
{
    // The centre is taken in floating point: for a widget 36 pixels wide it is 18, where the
    // integer QRect::center() gives 17 and would shift the circle.
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = width() / 2.0;
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

// Lets someone who tabbed to a button simply go on typing: a printable character moves to the
// typing target along with the focus. Space is left out because it presses a focused button, and
// Ctrl, Alt and Meta combinations stay here too. Shift does not count, so a capital letter is
// passed on.
void ComposerRoundButton::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace()
                       && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed && m_typingTarget && m_typingTarget->isVisible() && m_typingTarget->isEnabled()) {
        m_typingTarget->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(m_typingTarget, event);
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QColor ComposerRoundButton::symbolColour() const
{
    return m_look.ink();
}

void ComposerRoundButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor ink = symbolColour();
    // The braces name the changeable things the drawing depends on: look, enabled state, symbol
    // and ink. Disc, ground and symbol size come from the constructor; if one becomes changeable
    // later, it belongs in this list as well.
    m_picture.draw(painter, size(), {LookKey(m_look), isEnabled(), m_symbol, ink.rgba()}, [&](QPainter& into) {
        into.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so ground and symbol fade together.
        if (!isEnabled())
            into.setOpacity(0.4);
        const QPointF centre = QRectF(rect()).center();
        const qreal disc = m_look.pt(m_disc);
        const QRectF circle(centre.x() - disc / 2, centre.y() - disc / 2, disc, disc);
        if (m_ground == Ground::Glass) {
            QPainterPath shape;
            shape.addEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
            paintGlassSurface(into, shape, m_look);
        } else if (m_ground == Ground::Accent) {
            into.setPen(Qt::NoPen);
            into.setBrush(m_look.accentFill());
            into.drawEllipse(circle);
        }
        Icons::paint(into, symbolRect(), m_symbol, ink);
    });
}

QRectF ComposerRoundButton::symbolRect() const
{
    const QPointF centre = QRectF(rect()).center();
    const qreal mark = m_look.pt(m_symbolPoints);
    return QRectF(centre.x() - mark / 2, centre.y() - mark / 2, mark, mark);
}

AttachButton::AttachButton(const Look& look, QWidget* parent)
    : ComposerRoundButton(QStringLiteral("plus"), 18, 40, 40, Ground::Glass, tr("Attach file"), look, parent)
{
    setObjectName(QStringLiteral("attachButton"));
}

void AttachButton::setFull(bool full)
{
    setEnabled(!full);
    update();
}

QColor AttachButton::symbolColour() const
{
    return m_look.symbolInk();
}

// The 30-point disc sits in a 36-point widget, which leaves a ring of 3 points around it that
// still takes clicks.
SendButton::SendButton(const Look& look, QWidget* parent)
    : ComposerRoundButton(QStringLiteral("arrow.up"), 14, 36, 30, Ground::Accent, tr("Send message"), look, parent)
{
    setObjectName(QStringLiteral("sendButton"));
}

QColor SendButton::symbolColour() const
{
    return m_look.onAccent;
}

MicButton::MicButton(const Look& look, QWidget* parent)
    : ComposerRoundButton(QStringLiteral("mic"), 16, 36, 36, Ground::None, tr("Start voice input"), look, parent)
{
    setObjectName(QStringLiteral("micButton"));
}

QColor MicButton::symbolColour() const
{
    return m_look.ink(0.6);
}

// --- RecordingChip -----------------------------------------------------------

RecordingChip::RecordingChip(Dictation& dictation, const Look& look, QWidget* parent)
    : QAbstractButton(parent), m_dictation(dictation), m_look(look)
{
    setObjectName(QStringLiteral("recordingChip"));
    // Tab reaches it; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(tr("Stop dictation"));
    setAccessibleName(tr("Stop dictation"));
    setHandCursor(this);
    // The chip keeps a reference to the dictation, which therefore has to outlive it. update() has
    // several overloads, and the empty qOverload picks the one without arguments.
    connect(&dictation, &Dictation::secondsChanged, this, qOverload<>(&QWidget::update));
    connect(&dictation, &Dictation::levelsChanged, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
}

void RecordingChip::setLook(const Look& look)
{
    m_look = look;
    setFixedSize(sizeHint());
    update();
}

QString RecordingChip::timeText() const
{
    return Dictation::timeText(m_dictation.seconds());
}

QList<double> RecordingChip::barHeights() const
{
    QList<double> out;
    for (const double level : m_dictation.levels())
        out.append(Dictation::barHeight(level));
    return out;
}

QSize RecordingChip::sizeHint() const
{
    // Room for "00:00" in monospaced digits, whatever the time shows.
    QFont font = m_look.font(14);
    const qreal time = QFontMetricsF(font).horizontalAdvance(QStringLiteral("00:00"));
    // In painting order: margin 10, stop mark 10, gap 6, time, gap 6, meter 18, margin 10. That is
    // 60 points plus the time, and paintEvent() has to advance by the same amounts.
    const qreal width = m_look.pt(10 + 10 + 6 + 18 + 10) + time + m_look.pt(6);
    return {int(std::ceil(width)), m_look.px(28)};
}

void RecordingChip::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void RecordingChip::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void RecordingChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_look;
    const QRectF box(rect());
    // Hovering strengthens the grey: from 0.173 to 0.32 in a dark look, from 0.09 to 0.17 in a
    // light one.
    const qreal fill = m_hovered ? (look.dark ? 0.32 : 0.17) : (look.dark ? 0.173 : 0.09);
    QPainterPath capsule;
    Capsule::add(capsule, box);
    painter.fillPath(capsule, Look::grey(119, fill));
    const QColor ink = look.ink();
    // The running left edge: each part is drawn at x and then moves it on by its own width and a
    // gap.
    qreal x = look.pt(10);
    const qreal mid = box.center().y();
    // The stop mark.
    const qreal mark = look.pt(10);
    QPainterPath stop;
    stop.addRoundedRect(QRectF(x, mid - mark / 2, mark, mark), look.pt(2), look.pt(2));
    painter.fillPath(stop, ink);
    x += mark + look.pt(6);
    // The time.
    QFont font = look.font(14);
    // sizeHint() measures without this tightening, so the reserved room is slightly larger than
    // what "00:00" takes here.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * look.scale);
    painter.setFont(font);
    painter.setPen(ink);
    const QString time = timeText();
    const qreal timeWidth = QFontMetricsF(font).horizontalAdvance(time);
    // The 2 extra units are slack for the text only; x advances by the measured width, so the
    // meter does not shift.
    painter.drawText(QRectF(x, 0, timeWidth + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter, time);
    x += timeWidth + look.pt(6);
    // The meter: five bars of 2 points, 2 apart, in an 18 by 13 frame.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Look::withAlpha(ink, 0.6));
    for (const double height : barHeights()) {
        // Bars are centred on the middle line and grow both ways: a height of 13 reaches 6.5
        // points above and below it.
        const qreal h = look.pt(height);
        painter.drawRoundedRect(QRectF(x, mid - h / 2, look.pt(2), h), look.pt(1), look.pt(1));
        x += look.pt(4);
    }
}

} // namespace pelmar

#include "private/moc_ComposerButtons.cpp"
