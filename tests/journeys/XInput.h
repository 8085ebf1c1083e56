#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QPoint>
#include <Qt>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

typedef struct _XDisplay Display;

namespace pelmar::journey {

// A person's keyboard and mouse: events made by the X server's test
// extension, so they reach the application as a user's do, through the
// server, the window manager and Qt's xcb input, to the application's
// event filters. Each call returns once the application has handled what
// it sent.
class XInput final : private QAbstractNativeEventFilter {
public:
    XInput();
    ~XInput() override;
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // The application's window that hears when the input has arrived. Its
    // X window is looked up at each call: Qt makes it anew when the first
    // OpenGL child (a web view) comes into it.
    void setWindow(const QWidget* window) { m_window = window; }

    // Moves the pointer to a point of `widget` (its centre by default).
    void moveTo(const QWidget& widget);
    void moveTo(const QWidget& widget, QPoint local);
    // Presses and lets go of a mouse button (1 left, 3 right, 4 and 5 the
    // wheel's up and down) where the pointer is. Two clicks on one spot are
    // kept further apart than a double click.
    void click(int button = 1);
    void doubleClick(int button = 1);
    void click(const QWidget& widget, int button = 1);
    void click(const QWidget& widget, QPoint local, int button = 1);
    // A left click on `widget` with a modifier key held down through it
    // (by keysym name: "Control_L", "Shift_L").
    void clickHolding(const char* modifier, const QWidget& widget, QPoint local);
    // A touchpad's tap: the left button pressed and let go within a few
    // milliseconds, both sent before the application has seen the press.
    void tap(const QWidget& widget, QPoint local);
    // Turns the wheel by `notches` (down when positive) where the pointer is.
    void wheel(int notches);
    // Holds the left button at `from` and lets go at `to` (screen
    // coordinates), moving there in small steps as a hand does.
    void drag(QPoint from, QPoint to);

    // A key chord by keysym names, held in order and let go in reverse:
    // chord({"Control_L", "Tab"}), chord({"Escape"}).
    void chord(std::initializer_list<const char*> keys);
    // Types printable ASCII text as key presses (Shift where the layout
    // needs it); "\n" is Return.
    void type(const QString& text);

    // Switches the X server's keyboard layout (setxkbmap), as a person
    // choosing another layout does; the keys sent from then on are found in
    // the new layout. An empty answer when it switched, else why not.
    QString setLayout(const QString& layout, const QString& variant = {});
    // The key (X keycode) that types a keysym in the layout now; 0 for none.
    unsigned keycodeOf(const char* keysym) const;

private:
    void key(unsigned keycode, bool down);
    // `toApplication`: the button goes to the application's window (not
    // the window manager's frame), so the call waits until it got there:
    // the window manager may hold a press to look at it before it lets the
    // application have it, and the pointer's events with it.
    void button(int number, bool down, bool toApplication = true);
    // The button Qt holds for an X button number; none for the wheel's.
    static Qt::MouseButton heldButton(int number);
    // Waits until the application has handled the events sent so far: a
    // message sent to its window after them arrives after them, on the
    // same connection, so once Qt has read it, it has read them.
    void settle();
    // Handles events until `done` holds, failing with `failure` when it
    // never does; ends a loop the application got stuck in.
    bool pump(const std::function<bool()>& done, const char* failure);
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    Display* m_display = nullptr;
    QPointer<const QWidget> m_window;
    unsigned long m_markedWindow = 0;
    // The last press, to keep single clicks single.
    QPoint m_pressedAt{-1000, -1000};
    int m_pressedButton = 0;
    qint64 m_pressedMs = -1'000'000;
    unsigned long m_markAtom = 0;
    quint32 m_sent = 0;
    quint32 m_arrived = 0;
    // Button presses and releases the application has read.
    quint64 m_pressesArrived = 0;
    quint64 m_releasesArrived = 0;
};

} // namespace pelmar::journey
