#include "XInput.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <vector>

#include <gtest/gtest.h>

namespace pelmar::journey {

XInput::XInput()
{
    m_display = XOpenDisplay(nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
    if (m_display) {
        m_markAtom = XInternAtom(m_display, "_PELMAR_JOURNEY_MARK", False);
        // A key's release can reach the server late on a loaded machine;
        // with the server's auto-repeat on, a letter held that long would
        // type itself again ("hhhhome").
        XAutoRepeatOff(m_display);
        XFlush(m_display);
    }
    // No application when the X session failed to start: the journey then
    // fails saying why, and this listens to nothing.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

XInput::~XInput()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    if (m_display)
        XCloseDisplay(m_display);
}

void XInput::moveTo(const QWidget& widget)
{
    moveTo(widget, widget.rect().center());
}

void XInput::moveTo(const QWidget& widget, QPoint local)
{
    if (!m_display)
        return;
    EXPECT_TRUE(widget.isVisible()) << "moving to a hidden " << widget.metaObject()->className();
    // The window's pixels are the screen's: the X server scales nothing.
    const QPoint at = widget.mapToGlobal(local);
    XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
    settle();
}

void XInput::click(int number)
{
    if (!m_display)
        return;
    // A press near the last one, soon after it, would make a double click.
    const QPoint at = QCursor::pos();
    const qint64 since = QDateTime::currentMSecsSinceEpoch() - m_pressedMs;
    const qint64 interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
    if (number == m_pressedButton && number <= 3 && since < interval && (at - m_pressedAt).manhattanLength() < 20)
        QThread::msleep(unsigned(interval - since));
    button(number, true);
    button(number, false);
    m_pressedAt = at;
    m_pressedButton = number;
    m_pressedMs = QDateTime::currentMSecsSinceEpoch();
}

void XInput::doubleClick(int number)
{
    button(number, true);
    button(number, false);
    button(number, true);
    button(number, false);
    m_pressedButton = 0;
}

void XInput::click(const QWidget& widget, int number)
{
    click(widget, widget.rect().center(), number);
}

void XInput::click(const QWidget& widget, QPoint local, int number)
{
    moveTo(widget, local);
    click(number);
}

void XInput::clickHolding(const char* modifier, const QWidget& widget, QPoint local)
{
    if (!m_display)
        return;
    const KeySym sym = XStringToKeysym(modifier);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
    if (!code || !IsModifierKey(sym)) {
        ADD_FAILURE() << modifier << " is no modifier key on this keyboard";
        return;
    }
    moveTo(widget, local);
    key(code, true);
    click(1);
    key(code, false);
}

void XInput::tap(const QWidget& widget, QPoint local)
{
    if (!m_display)
        return;
    moveTo(widget, local);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, 3);
    settle();
    m_pressedAt = QCursor::pos();
    m_pressedButton = 1;
    m_pressedMs = QDateTime::currentMSecsSinceEpoch();
}

void XInput::wheel(int notches)
{
    const int number = notches > 0 ? 5 : 4;
    for (int i = 0; i < std::abs(notches); ++i)
        click(number);
}

void XInput::drag(QPoint from, QPoint to)
{
    if (!m_display)
        return;
    XTestFakeMotionEvent(m_display, -1, from.x(), from.y(), CurrentTime);
    settle();
    const bool toApplication = QApplication::widgetAt(from) != nullptr;
    button(1, true, toApplication);
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        settle();
    }
    button(1, false, toApplication);
    m_pressedButton = 0;
}

void XInput::chord(std::initializer_list<const char*> keys)
{
    if (!m_display)
        return;
    std::vector<unsigned> held;
    bool shifted = false;
    for (const char* name : keys) {
        const KeySym sym = XStringToKeysym(name);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
        if (!code) {
            ADD_FAILURE() << "no key makes " << name << " on this keyboard";
            break;
        }
        shifted = shifted || sym == XK_Shift_L || sym == XK_Shift_R;
        // A symbol on a key's upper level (plus, question) needs Shift.
        if (!IsModifierKey(sym) && !shifted && XkbKeycodeToKeysym(m_display, code, 0, 0) != sym) {
            const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
            key(shift, true);
            held.push_back(shift);
            shifted = true;
        }
        key(code, true);
        held.push_back(code);
    }
    for (auto code = held.rbegin(); code != held.rend(); ++code)
        key(*code, false);
}

void XInput::type(const QString& text)
{
    if (!m_display)
        return;
    const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
    for (const QChar c : text) {
        KeySym sym = NoSymbol;
        if (c == u'\n')
            sym = XK_Return;
        else if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            sym = KeySym(c.unicode());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
        if (!code) {
            ADD_FAILURE() << "no key types U+" << std::hex << unsigned(c.unicode()) << " on this keyboard";
            return;
        }
        const bool upper = XkbKeycodeToKeysym(m_display, code, 0, 0) != sym;
        if (upper)
            key(shift, true);
        key(code, true);
        key(code, false);
        if (upper)
            key(shift, false);
    }
}

QString XInput::setLayout(const QString& layout, const QString& variant)
{
    if (!m_display)
        return QStringLiteral("no X display");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
    if (program.isEmpty())
        return QStringLiteral("setxkbmap is not installed (x11-xkb-utils)");
    QStringList arguments{QStringLiteral("-layout"), layout};
    if (!variant.isEmpty())
        arguments << QStringLiteral("-variant") << variant;
    QProcess run;
    run.start(program, arguments);
    if (!run.waitForFinished(10000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return QStringLiteral("setxkbmap failed: ") + QString::fromLocal8Bit(run.readAllStandardError());
    // A connection of its own again: Xlib keeps the keymap it read first.
    XCloseDisplay(m_display);
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return QStringLiteral("the X display went away");
    // The application has read the new keymap once it read what follows.
    settle();
    return {};
}

unsigned XInput::keycodeOf(const char* keysym) const
{
    const KeySym sym = XStringToKeysym(keysym);
    return m_display && sym != NoSymbol ? XKeysymToKeycode(m_display, sym) : 0;
}

void XInput::key(unsigned keycode, bool down)
{
    XTestFakeKeyEvent(m_display, keycode, down ? True : False, CurrentTime);
    settle();
}

void XInput::button(int number, bool down, bool toApplication)
{
    if (!m_display)
        return;
    const quint64& arrived = down ? m_pressesArrived : m_releasesArrived;
    const quint64 before = arrived;
    XTestFakeButtonEvent(m_display, unsigned(number), down ? True : False, CurrentTime);
    XFlush(m_display);
    if (toApplication) {
        const char* failure =
            down ? "a button press never reached the application" : "a button release never reached the application";
        // The test device's own copy of the event comes at once, while the
        // window manager may still hold the pointer's (the one Qt reads):
        // a button waits until Qt holds it down or up, so the next motion
        // can't reach the pointer first and turn the click into a drag.
        // The wheel's buttons are never held; their copy has to do.
        if (const Qt::MouseButton held = heldButton(number); held != Qt::NoButton)
            pump([&] { return QGuiApplication::mouseButtons().testFlag(held) == down; }, failure);
        else
            pump([&] { return arrived > before; }, failure);
    }
    settle();
}

Qt::MouseButton XInput::heldButton(int number)
{
    switch (number) {
    case 1:
        return Qt::LeftButton;
    case 2:
        return Qt::MiddleButton;
    case 3:
        return Qt::RightButton;
    default:
        return Qt::NoButton;
    }
}

bool XInput::pump(const std::function<bool()>& done, const char* failure)
{
    // A drag the application starts runs a loop of its own until the
    // button goes up or Escape, which would wait for this journey forever:
    // after a while Escape ends it, and the journey fails.
    bool stuck = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this, &stuck] {
        const KeyCode escape = XKeysymToKeycode(m_display, XK_Escape);
        XTestFakeKeyEvent(m_display, escape, True, CurrentTime);
        XTestFakeKeyEvent(m_display, escape, False, CurrentTime);
        XFlush(m_display);
        stuck = true;
    });
    watchdog.start(10000);
    const bool held = test::waitUntil(done, 30000);
    EXPECT_TRUE(held) << failure;
    EXPECT_FALSE(stuck) << "the application was stuck in a loop of its own (a drag?) until Escape";
    return held && !stuck;
}

void XInput::settle()
{
    if (!m_window) {
        XSync(m_display, False);
        QGuiApplication::sync();
        test::drainEvents();
        return;
    }
    XClientMessageEvent mark{};
    mark.type = ClientMessage;
    m_markedWindow = m_window->effectiveWinId();
    mark.window = m_markedWindow;
    mark.message_type = m_markAtom;
    mark.format = 32;
    mark.data.l[0] = long(++m_sent);
    XSendEvent(m_display, m_markedWindow, False, NoEventMask, reinterpret_cast<XEvent*>(&mark));
    XFlush(m_display);
    pump([this] { return m_arrived == m_sent; }, "the application never read the input sent");
    // What Qt read is handed to the widgets on the next turns of the loop.
    test::drainEvents();
}

bool XInput::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int kind = event->response_type & 0x7f;
    // Buttons come as the input extension's press and release (Qt asks
    // for those), or as the core ones.
    constexpr uint16_t inputPress = 4;
    constexpr uint16_t inputRelease = 5;
    if (kind == XCB_GE_GENERIC) {
        const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
        if (generic->event_type == inputPress)
            ++m_pressesArrived;
        else if (generic->event_type == inputRelease)
            ++m_releasesArrived;
        return false;
    }
    if (kind == XCB_BUTTON_PRESS)
        ++m_pressesArrived;
    else if (kind == XCB_BUTTON_RELEASE)
        ++m_releasesArrived;
    if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE)
        return false;
    if (kind != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->type != m_markAtom || client->window != m_markedWindow)
        return false;
    m_arrived = client->data.data32[0];
    return true;
}

} // namespace pelmar::journey
