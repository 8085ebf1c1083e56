/*
 * Shows a small floating capsule of emoji buttons over a message and sends the one picked as a
 * reaction. show() and close() work on state shared by the whole process, which holds the open bar
 * and the last press that dismissed one, so at most one bar is up at a time. While a bar is open
 * it filters the application's events, so that presses, keys, wheel turns and loss of focus
 * anywhere can close it. Each button leads to pick(), which closes the bar first and then either
 * sends the reaction or hands over to the hook for more emoji. Closing hides the bar at once but
 * deletes it later, since the call often comes from the bar's own handlers.
 */
#include "app/chat/private/Tapback.h"

#include "app/chat/private/ReactionWords.h"

#include "app/render/MessageActions.h"
#include "app/state/ChatControl.h"
#include "app/state/ViewHooks.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/EmojiImages.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Icons.h"
#include "app/ui/Shadows.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/ChatBook.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QWindow>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace pelmar {

namespace {

constexpr double tapbackCellSide = 36;
constexpr double tapbackEmojiSize = 22;
constexpr double tapbackMoreSymbol = 17;
// Must equal what the layout adds up to: six quick emoji and the More button are 7 × 36 = 252, six
// gaps of 2 make 12, and padding of 5 at both ends makes 10, in all 274. Adding an emoji to
// quickEmoji() means changing this too, or place() will align the wrong edge.
constexpr double tapbackCapsuleWidth = 274;
// One cell of 36 with 5 of padding above and below.
constexpr double tapbackCapsuleHeight = 46;
constexpr double tapbackPadding = 5;
constexpr double tapbackSpacing = 2;

// The QPointer turns null by itself if the bar is destroyed. lastClosed is filled in only by a
// press outside the bar, not by Escape, a wheel turn or a pick.
struct TapbackProcess {
    QPointer<TapbackBar> open;
    std::optional<TapbackBar::Closed> lastClosed;
};

TapbackProcess& tapbackProcess()
{
    static TapbackProcess state;
    return state;
}

// A damped spring's step response at `t` seconds (1 is at rest).
qreal tapbackSpring(qreal t, qreal response, qreal damping)
{
    // The damping has to stay below 1, as the square root below is also a divisor. At t = 0 the
    // decay and cosine are 1 and the sine is 0, so the result starts at exactly 0.
    const qreal omega = 2 * M_PI / response;
    const qreal decay = std::exp(-damping * omega * t);
    const qreal damped = omega * std::sqrt(1 - damping * damping);
    return 1 - decay * (std::cos(damped * t) + damping / std::sqrt(1 - damping * damping) * std::sin(damped * t));
}

bool tapbackInCircle(const QWidget* widget, const QPoint& pos)
{
    // Half a pixel is added to test the pixel's centre instead of its corner. In a 36 × 36 widget
    // the pixel (0, 0) lies 17.5 from the middle both ways, and 612.5 is more than 18² = 324, so
    // the corner takes no click.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(widget->rect()).center();
    const qreal radius = std::min(widget->width(), widget->height()) / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

} // namespace

// --- Cells ------------------------------------------------------------------

TapbackCell::TapbackCell(Theme& theme, QString emoji, bool chosen, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_emoji(std::move(emoji)), m_chosen(chosen)
{
    setToolTip(m_emoji);
    // A chosen cell is announced as removing the reaction, because that is what a second pick of
    // the same emoji stands for.
    setAccessibleName(chosen ? tr("Remove your %1 reaction").arg(m_emoji) : tr("React with %1").arg(m_emoji));
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    m_grow = new QVariantAnimation(this);
    m_grow->setDuration(200);
    m_grow->setStartValue(0.0);
    m_grow->setEndValue(1.0);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The 200 ms run plays half a second of spring time. By its end the decay is about e^-9.4,
        // under 0.0001, so the scale stops without a visible jump.
        const qreal spring = tapbackSpring(value.toReal() * 0.5, 0.2, 0.6);
        // The direction is read on every tick, so m_hovered must already hold the new state when
        // the animation starts.
        const qreal target = m_hovered ? 1.15 : 1.0;
        const qreal from = m_hovered ? 1.0 : 1.15;
        m_scale = from + (target - from) * spring;
        update();
    });
}

QSize TapbackCell::sizeHint() const
{
    const int side = m_theme.look().px(tapbackCellSide);
    return {side, side};
}

bool TapbackCell::hitButton(const QPoint& pos) const
{
    return tapbackInCircle(this, pos);
}

void TapbackCell::setHovered(bool hovered)
{
    // Without this a repeated enter or leave would replay the whole spring.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    // Starting an animation that is still running does nothing in Qt, so it is stopped first to
    // make it begin again from 0.
    m_grow->stop();
    // No animation tick will follow here, so the final scale and the repaint are both set by hand.
    if (m_theme.reduceMotion()) {
        m_scale = hovered ? 1.15 : 1.0;
        update();
        return;
    }
    m_grow->start();
}

void TapbackCell::enterEvent(QEnterEvent*)
{
    setHovered(true);
}

void TapbackCell::leaveEvent(QEvent*)
{
    setHovered(false);
}

void TapbackCell::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The tint of a chosen cell wins over the hover fill, so hovering over it shows only in the
    // growing emoji.
    if (m_chosen)
        painter.setBrush(look.toggleTint());
    else if (m_hovered)
        painter.setBrush(MessageActions::hoverFill(look));
    else
        painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(box);
    // Scales around the middle of the cell. The circle is already drawn, so only the emoji grows:
    // 22 pt becomes about 25 at 1.15, still well inside the 36 pt cell.
    painter.translate(box.center());
    painter.scale(m_scale, m_scale);
    painter.translate(-box.center());
    painter.setFont(EmojiImages::colourFace(look.font(tapbackEmojiSize)));
    painter.setPen(look.ink());
    painter.drawText(box, Qt::AlignCenter, EmojiImages::forColourFace(m_emoji));
}

TapbackMore::TapbackMore(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setToolTip(tr("More emoji"));
    setAccessibleName(tr("More emoji"));
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
}

QSize TapbackMore::sizeHint() const
{
    const int side = m_theme.look().px(tapbackCellSide);
    return {side, side};
}

bool TapbackMore::hitButton(const QPoint& pos) const
{
    return tapbackInCircle(this, pos);
}

void TapbackMore::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void TapbackMore::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void TapbackMore::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(MessageActions::hoverFill(look));
        painter.drawEllipse(QRectF(rect()));
    }
    const qreal side = look.pt(tapbackMoreSymbol);
    const QRectF glyph(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    Icons::paint(painter, glyph, u"face.smiling", look.ink(0.6));
}

// --- The bar ----------------------------------------------------------------

const QStringList& TapbackBar::quickEmoji()
{
    // The order here is the order of the cells. The constructor compares these strings exactly
    // with the person's own reactions, so the heart counts as chosen only if the stored one also
    // carries the U+FE0F selector.
    static const QStringList emoji{
        QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F44E"), QStringLiteral("\u2764\uFE0F"),
        QStringLiteral("\U0001F602"), QStringLiteral("\U0001F389"), QStringLiteral("\U0001F62E"),
    };
    return emoji;
}

// Returns the panel's top left corner, not the capsule's, which sits one inset further in. At
// scale 1 an agent's message with its left at 100 and top at 200 gets a capsule starting at 92 and
// spanning 152 to 198, 2 above the message. For a person's message the right edges are lined up
// instead, with the capsule reaching 8 past the anchor.
QPointF TapbackBar::place(const QRectF& anchor, const QRectF& content, bool fromPerson, qreal scale)
{
    const qreal panelW = panelWidth * scale;
    const qreal panelH = panelHeight * scale;
    const qreal in = inset * scale;
    const qreal capsuleW = tapbackCapsuleWidth * scale;
    const qreal capsuleH = tapbackCapsuleHeight * scale;
    const qreal edge = 8 * scale;
    const qreal gap = 2 * scale;
    qreal x = fromPerson ? anchor.right() + edge - capsuleW - in : anchor.left() - edge - in;
    // Above the anchor, unless that comes within 8 pt of the top.
    qreal y = anchor.top() - gap - capsuleH - in;
    if (y < content.top() + edge)
        y = anchor.bottom() + gap - in;
    // The right limit is applied last, so in a window narrower than the panel the right edge is
    // kept and the left one runs out. Vertically only the bottom is held.
    x = std::min(content.right() - panelW, std::max(content.left(), x));
    y = std::min(content.bottom() - panelH, y);
    return {x, y};
}

TapbackBar* TapbackBar::openBar()
{
    return tapbackProcess().open;
}

// Reading this does not use it up; show() clears it when it drops a reopening.
const std::optional<TapbackBar::Closed>& TapbackBar::lastClosed()
{
    return tapbackProcess().lastClosed;
}

void TapbackBar::show(const TapbackParts& parts, ChatControl& control, const Bubble& bubble, const QString& agentId,
                      QWidget* window, std::optional<QRect> anchor)
{
    TapbackProcess& process = tapbackProcess();
    const QDateTime now = parts.clock.now();
    // The press that closed this message's bar is followed by the click of
    // its "Add reaction" button: that reopening is dropped.
    if (process.lastClosed && process.lastClosed->id == bubble.id
        && process.lastClosed->at.msecsTo(now) < reopenGuardMs) {
        // Cleared so that one dismissal swallows one click; a second click opens the bar even
        // within the guard time.
        process.lastClosed.reset();
        return;
    }
    // Runs before the host is looked up, so a bar on another message goes away even when no new
    // one can be opened.
    close();
    QWidget* host = window ? window->window() : QApplication::activeWindow();
    if (!host)
        return;
    // The anchor is in the host window's coordinates. A missing or empty one becomes a single
    // pixel under the pointer.
    QRect at = anchor.value_or(QRect());
    if (at.isEmpty())
        at = QRect(host->mapFromGlobal(QCursor::pos()), QSize(1, 1));
    auto* bar = new TapbackBar(parts, control, bubble, agentId, at, host);
    const Look& look = parts.theme.look();
    const QPointF topLeft = place(QRectF(at), QRectF(host->rect()), bubble.fromPerson, look.scale);
    bar->setGeometry(QRect(topLeft.toPoint(), QSize(look.px(panelWidth), look.px(panelHeight))));
    process.open = bar;
    // close() takes this mark back, but only while it still names this message.
    control.setMenuFor(bubble.id);
    // The static show() of this class hides the one from QWidget, so the base has to be named.
    bar->QWidget::show();
    bar->raise();
    bar->startEntrance();
    // Installed on the application because the presses that dismiss the bar land on other widgets.
    // close() has to remove it again.
    qApp->installEventFilter(bar);
    // Opened from the keyboard (the message's menu), the bar takes it.
    if (FocusRing::instance() && FocusRing::instance()->keyboardMode() && !bar->m_cells.isEmpty()) {
        // Has to be read before the next line moves the focus, or close() would have nothing to
        // give it back to.
        bar->m_before = QApplication::focusWidget();
        bar->m_cells.first()->setFocus(Qt::OtherFocusReason);
    }
}

QList<QAbstractButton*> TapbackBar::buttons() const
{
    // This is the order in which the arrow and Tab keys move: the emoji from first to last, then
    // More.
    QList<QAbstractButton*> all(m_cells.cbegin(), m_cells.cend());
    if (m_more)
        all.append(m_more);
    return all;
}

// Returns true when the key was used, which makes the event filter swallow it.
bool TapbackBar::handleKey(QKeyEvent& event)
{
    const QList<QAbstractButton*> all = buttons();
    // If the focus is outside the bar the index is -1 and the key goes on to its usual target, so
    // typing elsewhere still works while the bar is open.
    const qsizetype at = all.indexOf(qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
    if (at < 0)
        return false;
    // Shift is left out on purpose of the test, since Shift+Tab has to get through to move
    // backwards.
    const Qt::KeyboardModifiers held = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier)
        return false;
    auto moveBy = [&](qsizetype step) {
        // Adding the size keeps the index from going negative before the remainder. From the first
        // of 7 buttons, a step of -1 gives (0 - 1 + 7) % 7 = 6, the last one.
        all[(at + step + all.size()) % all.size()]->setFocus(Qt::TabFocusReason);
        return true;
    };
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Backtab:
        return moveBy(-1);
    case Qt::Key_Tab:
        return moveBy(event.modifiers() & Qt::ShiftModifier ? -1 : 1);
    case Qt::Key_Right:
        return moveBy(1);
    case Qt::Key_Home:
        return moveBy(-at);
    case Qt::Key_End:
        return moveBy(all.size() - 1 - at);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The click ends in pick(), which closes the bar. It is still alive on return because
        // close() only queues its deletion.
        all[at]->click();
        return true;
    default:
        return false;
    }
}

void TapbackBar::close()
{
    TapbackProcess& process = tapbackProcess();
    TapbackBar* bar = process.open;
    if (!bar)
        return;
    // Cleared before anything that can raise further events, so a nested close() finds no bar and
    // returns.
    process.open = nullptr;
    qApp->removeEventFilter(bar);
    // The keyboard goes back where it was when the bar took it.
    if (bar->m_before && bar->isAncestorOf(QApplication::focusWidget()))
        bar->m_before->setFocus(Qt::OtherFocusReason);
    // The control may by now show a menu for another message, which must not be cleared.
    if (bar->m_control && bar->m_control->menuFor() == bar->m_bubble.id)
        bar->m_control->setMenuFor(std::nullopt);
    bar->hide();
    // Deletion waits for the event loop, since close() is called from the bar's own event filter
    // and from its buttons' clicked signals.
    bar->deleteLater();
}

TapbackBar::TapbackBar(TapbackParts parts, ChatControl& control, Bubble bubble, QString agentId, QRect anchor,
                       QWidget* window)
    : QWidget(window), m_parts(parts), m_control(&control), m_bubble(std::move(bubble)),
      m_agentId(std::move(agentId)), m_anchor(anchor)
{
    setObjectName(QStringLiteral("tapbackBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Add reaction"));
    AccessibleRoles::markGroup(this);
    const Look& look = parts.theme.look();
    auto* row = new QHBoxLayout(this);
    row->setSpacing(look.px(tapbackSpacing));
    // The inset is the clear border around the capsule that its shadow is drawn into; the padding
    // lies inside the capsule.
    row->setContentsMargins(QMargins(1, 1, 1, 1) * look.px(inset + tapbackPadding));
    const QSet<QString> mine(m_bubble.myReactions.begin(), m_bubble.myReactions.end());
    for (const QString& emoji : quickEmoji()) {
        auto* cell = new TapbackCell(parts.theme, emoji, mine.contains(emoji), this);
        connect(cell, &QAbstractButton::clicked, this, [this, emoji] { pick(emoji); });
        row->addWidget(cell);
        m_cells.append(cell);
    }
    m_more = new TapbackMore(parts.theme, this);
    // An empty value is how pick() tells the More button from an emoji.
    connect(m_more, &QAbstractButton::clicked, this, [this] { pick(std::nullopt); });
    row->addWidget(m_more);
}

TapbackBar::~TapbackBar()
{
    // Covers a bar that its host window destroys without close(). The comparison leaves a newer
    // bar's entry alone.
    if (tapbackProcess().open == this)
        tapbackProcess().open = nullptr;
}

void TapbackBar::startEntrance()
{
    if (m_parts.theme.reduceMotion()) {
        m_entrance = 1.0;
        return;
    }
    m_entrance = 0.0;
    m_enter = new QVariantAnimation(this);
    m_enter->setDuration(600);
    // The animated value is the time in seconds, matching the 600 ms duration, so it goes into the
    // spring unchanged.
    m_enter->setStartValue(0.0);
    m_enter->setEndValue(0.6);
    // The cells fade in with the capsule.
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0);
    setGraphicsEffect(fade);
    connect(m_enter, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& value) {
        m_entrance = tapbackSpring(value.toReal(), 0.26, 0.72);
        // With this damping the spring peaks near 1.04. Opacity has to be clamped, while the
        // painted scale may overshoot to about 1.008.
        fade->setOpacity(std::clamp<qreal>(m_entrance, 0, 1));
        update();
    });
    connect(m_enter, &QVariantAnimation::finished, this, &TapbackBar::finishEntrance);
    m_enter->start();
}

void TapbackBar::finishEntrance()
{
    // Must come before the effect is dropped: Qt deletes the effect there, and the animation's
    // handler still holds a plain pointer to it.
    if (m_enter)
        m_enter->stop();
    setGraphicsEffect(nullptr);
    m_entrance = 1.0;
    update();
}

void TapbackBar::pick(const std::optional<QString>& emoji)
{
    // All that is needed after close() is copied first, so that nothing below reads from a bar
    // queued for deletion.
    const TapbackParts parts = m_parts;
    QPointer<ChatControl> control = m_control;
    const Bubble bubble = m_bubble;
    const QString agentId = m_agentId;
    const QRect anchor = m_anchor;
    QPointer<QWidget> window = parentWidget();
    close();
    if (emoji) {
        runDetached(parts.chats.reactToMessage(agentId, bubble.id, *emoji));
        ReactionWords::announce(window, bubble, *emoji);
        return;
    }
    // The hook may be unset, and the control or window may have gone; the More button then just
    // closes the bar.
    const auto& more = parts.hooks.moreEmoji;
    if (more && control && window)
        more(parts.theme, parts.chats, *control, bubble, agentId, window, anchor);
}

bool TapbackBar::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The event may belong to any widget, so the global position is mapped into the bar. The
        // clear inset around the capsule counts as inside.
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        if (rect().contains(mapFromGlobal(global.toPoint())) && isVisible())
            return false;
        // Lets show() recognise the click that belongs to this press. The press itself is passed
        // on, so it still acts on what it hit.
        tapbackProcess().lastClosed = Closed{m_bubble.id, m_parts.clock.now()};
        close();
        return false;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return handleKey(*static_cast<QKeyEvent*>(event));
    case QEvent::Wheel: {
        // Scrolling outside closes the bar, since the message would move away from under it, and
        // the wheel event still goes through.
        const QPointF global = static_cast<QWheelEvent*>(event)->globalPosition();
        if (!rect().contains(mapFromGlobal(global.toPoint())))
            close();
        return false;
    }
    case QEvent::WindowDeactivate:
        // Other widgets and windows are deactivated too; only the bar's own window, seen as a
        // widget or as its QWindow, counts.
        if (watched == window() || watched == static_cast<QObject*>(window()->windowHandle()))
            close();
        return false;
    case QEvent::ApplicationDeactivate:
        close();
        return false;
    default:
        return false;
    }
}

void TapbackBar::paintEvent(QPaintEvent*)
{
    const Look& look = m_parts.theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(look.pt(inset), look.pt(inset), -look.pt(inset), -look.pt(inset));
    // The entrance grows from 0.8 and fades in.
    const qreal scale = 0.8 + 0.2 * m_entrance;
    // This transform reaches only the capsule. The buttons are child widgets, which keep their
    // size and just fade in with the opacity effect.
    painter.translate(capsule.center());
    painter.scale(scale, scale);
    painter.translate(-capsule.center());
    QPainterPath shape;
    Capsule::add(shape, capsule);
    // A soft shadow 4 pt down.
    const QColor shadow(0, 0, 0, qRound(255 * (look.dark ? 0.4 : 0.16)));
    // Each ring gets a tenth of the shadow's alpha: in the light look 0.16 is rounded to 41 of
    // 255, giving about 0.016.
    Shadows::paintRings(painter, capsule, capsule.height() / 2,
                        RingShadow{5, look.pt(20), QPointF(0, look.pt(4)), Look::withAlpha(shadow, shadow.alphaF() / 10)});
    painter.fillPath(shape, look.ground());
    painter.fillPath(shape, look.material());
    painter.setPen(QPen(look.ink(0.08), look.pt(0.5)));
    painter.drawPath(shape);
}

} // namespace pelmar

#include "private/moc_Tapback.cpp"
