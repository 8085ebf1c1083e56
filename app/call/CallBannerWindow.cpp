/*
 * Keeps a floating panel on screen for as long as the followed store has a call. Each call change
 * passes through observeCall, which makes or removes the panel, and then followPhase, which
 * announces the change and hands the keyboard back when needed. Closing the panel only asks the
 * store to hang up or dismiss; the panel goes when the store's call does. The card reports its
 * height through a callback, and the panel is resized to match. The panel and card pointers are
 * set and cleared together.
 */
#include "app/call/CallBannerWindow.h"

#include "app/ui/BannerLook.h"
#include "app/call/private/BannerPointer.h"
#include "app/call/private/CallBannerCard.h"
#include "app/ui/Announcer.h"
#include "app/ui/Shadows.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/store/AppStore.h"
#include "core/base/Clock.h"
#include "core/voice/CallBanner.h"
#include "desktop/AllWorkspaces.h"
#include "desktop/Compositing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// A soft shadow of the card, about a Gaussian of `radius` (three box
// passes of a third of its reach each), moved down by `drop`.
void callBannerPaintShadow(QPainter& painter, const QRectF& card, double radius, double drop, const QColor& colour)
{
    // The reach is three boxes: a radius of 13 gives 13 / 1.7 = 7.6, so a box of 8 and a reach of
    // 24, and a radius of 3 gives a box of 2 and a reach of 6.
    const int box = std::max(1, int(std::round(radius / 1.7)));
    Shadows::paintSoft(painter, card, SoftShadow{CallBannerCard::radius, 3.0 * box, QPointF(0, drop), colour, 1});
}

} // namespace

// With a shadow the panel is see-through around the card. Without one it fills itself and
// resizeEvent cuts its corners.
CallBannerPanel::CallBannerPanel(std::function<void()> closing, bool shadowed, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_closing(std::move(closing)),
      m_shadowed(shadowed)
{
    setObjectName(QStringLiteral("callBannerPanel"));
    setWindowTitle(tr("Pelmar call"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (shadowed)
        setAttribute(Qt::WA_TranslucentBackground);
    else
        setAutoFillBackground(true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &CallBannerPanel::closeByCommand);
}

void CallBannerPanel::closeByCommand()
{
    if (m_closing)
        m_closing();
}

void CallBannerPanel::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is dropped before comparing, so it does not stop F6 or Shift+F6 from leaving
    // the panel. Other modifiers pass the key on.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F6 && (held == Qt::NoModifier || held == Qt::ShiftModifier) && m_leaving) {
        m_leaving();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CallBannerPanel::closeEvent(QCloseEvent* event)
{
    // The panel goes when the store's call goes, never by itself.
    event->ignore();
    closeByCommand();
}

void CallBannerPanel::resizeEvent(QResizeEvent*)
{
    // Without a margin the panel is the card: its rounded shape, cut out of
    // the window itself since nothing would show through its corners.
    if (m_shadowed)
        return;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), CallBannerCard::radius, CallBannerCard::radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void CallBannerPanel::paintEvent(QPaintEvent*)
{
    if (!m_shadowed)
        return;
    // A height of 1 is how the card shows that it has no call, so there is nothing to put a shadow
    // around.
    auto* card = findChild<CallBannerCard*>();
    if (!card || card->height() <= 1)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The panel has no theme of its own. Dark or light is read from the Window colour, which
    // showPanel sets to the card's fill.
    const BannerLook look{palette().color(QPalette::Window).lightnessF() < 0.5};
    const QRectF box(card->geometry());
    // Only around the card: what lies under it is covered anyway.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath cardShape;
    cardShape.addRoundedRect(box, CallBannerCard::radius, CallBannerCard::radius);
    painter.setClipPath(outside.subtracted(cardShape));
    callBannerPaintShadow(painter, box, 13, 18, look.largeShadow());
    callBannerPaintShadow(painter, box, 3, 4, look.smallShadow());
    painter.setClipping(false);
    QPainterPath outer;
    outer.addRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), CallBannerCard::radius + 0.5,
                         CallBannerCard::radius + 0.5);
    painter.setPen(QPen(look.outerRim(), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outer);
}

CallBannerWindow::CallBannerWindow(Theme& theme, const Clock& clock, Sleeper& sleeper, QObject* parent)
    : QObject(parent), m_theme(theme), m_clock(clock), m_sleeper(sleeper), m_pointer(new BannerPointer(this))
{
    // The window the keyboard goes back to is the last of the application's
    // to have it other than the panel: the panel may have taken it by a
    // click, or as it showed, before F6 or the call command came.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        QWidget* active = QApplication::activeWindow();
        if (active && active != m_panel.data())
            m_returnTo = active;
    });
}

// The panel has no parent, so it has to be deleted here. It goes before this object's children, as
// its card holds a reference to m_pointer, which is one of them.
CallBannerWindow::~CallBannerWindow()
{
    delete m_panel.data();
}

// Puts the card, not the panel, 16 from the right edge and 12 from the top; the margins lie
// outside that. On a 1440 wide area at 0 the card's right edge is at 1424 whatever the margins
// are.
QRect CallBannerWindow::placement(const QRect& available, Margins margins)
{
    const int width = int(CallBannerCard::width) + 2 * margins.side;
    const int height = panelHeight(firstHeight, margins);
    const int right = available.x() + available.width();
    const int x = right - 16 - int(CallBannerCard::width) - margins.side;
    const int y = available.y() + 12 - margins.top;
    return QRect(x, y, width, height);
}

// Rounds up so that no part of a row is cut off, then keeps within limits: 100.2 gives 101, an
// empty card's 1 gives 40, and 600 gives 480.
double CallBannerWindow::clampedHeight(double measured)
{
    return std::clamp(std::ceil(measured), 40.0, 480.0);
}

// Following the same store again does nothing, and a new store first drops the link to the old
// one. The quit signal is connected uniquely, as this can run for several stores. The last call
// picks up one already under way.
void CallBannerWindow::follow(AppStore& store)
{
    if (m_store == &store)
        return;
    disconnect(m_followsCall);
    m_store = &store;
    m_followsCall = store.onCallChanged(this, [this] { observeCall(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CallBannerWindow::quitting, Qt::UniqueConnection);
    observeCall();
}

void CallBannerWindow::quitting()
{
    if (!m_store)
        return;
    const std::optional<CallState>& call = m_store->call();
    if (call && call->phase != CallState::Phase::ended)
        m_store->hangUp();
}

void CallBannerWindow::observeCall()
{
    if (!m_store)
        return;
    const bool hasCall = m_store->call().has_value();
    if (hasCall && !m_panel)
        showPanel();
    else if (!hasCall && m_panel)
        hidePanel();
    followPhase();
}

// Acts only when the phase or the failed flag has changed, so other call changes are not
// announced. The previous phase is kept in was, to tell a new call from one that has moved on.
void CallBannerWindow::followPhase()
{
    const std::optional<CallState>& call = m_store->call();
    const std::optional<CallState::Phase> phase = call ? std::optional(call->phase) : std::nullopt;
    const bool failed = call && call->failed;
    if (phase == m_phase && failed == m_failed)
        return;
    const std::optional<CallState::Phase> was = m_phase;
    m_phase = phase;
    m_failed = failed;
    // The panel has already been hidden by observeCall here, so the keyboard needs another window.
    if (!call) {
        giveKeyboardBack();
        return;
    }
    // Said in the window that has the keyboard: a reader speaks what shows
    // there.
    QWidget* window = QApplication::activeWindow();
    if (phase == CallState::Phase::ended && (was || failed)) {
        // The call's controls went with it (a failed call keeps Close).
        if (!failed && m_panel && window == m_panel.data()) {
            // The window is picked before the hand-over, as activation may take effect later, and
            // the message should be spoken where the keyboard is going.
            window = m_returnTo;
            giveKeyboardBack();
        }
        Announcer::say(window ? window : m_panel.data(), CallBanner::statusLine(*call, m_clock.now()));
    } else if (!was) {
        Announcer::say(window ? window : m_panel.data(),
                       tr("Call: %1, %2").arg(call->agentName, CallBanner::statusLine(*call, m_clock.now())));
    }
}

// Returns false when there is no panel to take the keyboard. If the card has no control to offer,
// the panel is still activated.
bool CallBannerWindow::takeKeyboard()
{
    if (!m_panel || !m_card)
        return false;
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    if (QWidget* control = m_card->firstControl())
        control->setFocus(Qt::TabFocusReason);
    return true;
}

void CallBannerWindow::giveKeyboardBack()
{
    QWidget* home = m_returnTo;
    if (!home || !home->isVisible())
        return;
    home->activateWindow();
    home->raise();
}

// A call that has not ended is hung up and an ended one is dismissed. If the call stays as failed
// after the first close, a second one removes it.
void CallBannerWindow::closing()
{
    if (!m_store)
        return;
    const std::optional<CallState>& call = m_store->call();
    if (!call)
        return;
    if (call->phase == CallState::Phase::ended)
        m_store->dismissCall();
    else
        m_store->hangUp();
}

void CallBannerWindow::showPanel()
{
    // The height left from an earlier panel would make resizeBanner take an equal height for no
    // change and leave this panel at its first size.
    m_height = firstHeight;
    // The panel opens on the screen with the pointer, else on the primary one; the fixed area
    // serves when there is no screen at all.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);

    const bool composited = m_composited ? m_composited() : Compositing::isRunning();
    m_margins = composited ? shadowMargins : Margins{};
    auto* panel = new CallBannerPanel([this] { closing(); }, composited);
    panel->setLeaving([this] { giveKeyboardBack(); });
    // The panel's shadow and rim follow the scheme through its palette.
    followLook(m_theme, panel, [panel](const Look& look) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, BannerLook{look.dark}.cardFill());
        panel->setPalette(palette);
        panel->update();
    });
    panel->setGeometry(placement(available, m_margins));
    m_pointer->setInside(false);
    auto* card = new CallBannerCard(*m_store, *m_store, m_theme, m_clock, m_sleeper, *m_pointer,
                                    [this](double h) { resizeBanner(h); }, panel);
    card->move(m_margins.side, m_margins.top);
    card->installEventFilter(this);
    // Set only after the card is built. Heights it reports from its constructor find no panel in
    // resizeBanner and are dropped, which is why its height is passed on once more below.
    m_panel = panel;
    m_card = card;
    // The card measured itself while the panel was being made.
    resizeBanner(card->height());
    // On every workspace, asked for before the panel maps.
    panel->winId();
    // The winId call above creates the native window; without it there might be no handle yet to
    // pin.
    if (QWindow* handle = panel->windowHandle())
        AllWorkspaces::pin(*handle);
    panel->show();
    panel->raise();
}

// The card's coroutines are stopped and both pointers cleared before the delayed delete, so
// whatever runs in between finds no panel and a new call can make its own.
void CallBannerWindow::hidePanel()
{
    if (m_animation)
        m_animation->stop();
    m_pointer->setInside(false);
    CallBannerPanel* panel = m_panel;
    if (m_card)
        m_card->retire();
    m_panel = nullptr;
    m_card = nullptr;
    panel->hide();
    // Not at once: this may run inside one of the card's own handlers.
    QTimer::singleShot(0, panel, [panel] { delete panel; });
}

void CallBannerWindow::resizeBanner(double measured)
{
    if (!m_panel)
        return;
    const double h = clampedHeight(measured);
    // Compares clamped heights, so a transcript growing from 500 to 600 stays at 480 and starts no
    // animation.
    if (h == m_height)
        return;
    m_height = h;
    const QRect current = m_panel->geometry();
    // The position is kept, so the panel grows and shrinks at its bottom edge. A running animation
    // is stopped and the new one starts from the size reached so far, without a jump.
    const QRect target(current.x(), current.y(), current.width(), panelHeight(h, m_margins));
    ++m_animations;
    if (m_animation)
        m_animation->stop();
    if (m_theme.reduceMotion()) {
        m_panel->setGeometry(target);
        return;
    }
    auto* animation = new QPropertyAnimation(m_panel, "geometry", m_panel);
    animation->setDuration(animationMs);
    animation->setStartValue(current);
    animation->setEndValue(target);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool CallBannerWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The pointer is on the card's rectangle, not merely on the panel.
    if (watched == m_card) {
        if (event->type() == QEvent::Enter)
            m_pointer->setInside(true);
        else if (event->type() == QEvent::Leave)
            m_pointer->setInside(false);
    }
    return QObject::eventFilter(watched, event);
}

// Only one call runs at a time: when there is one already, the given agent is not called and the
// keyboard goes to the panel instead.
void CallBannerWindow::callAgent(const Agent& agent)
{
    if (!m_store)
        return;
    if (!m_store->call()) {
        m_store->startCall(agent);
        return;
    }
    takeKeyboard();
}

} // namespace pelmar

#include "moc_CallBannerWindow.cpp"
