#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace pelmar {

class Theme;

// The keyboard focus made visible: while the keyboard moved the focus last
// (Tab, Shift+Tab, F6, a shortcut, or a key that acted, such as Return in
// the palette or Escape closing a view, after which a view puts the focus
// where it belongs), the focused control wears the look's focus ring; a
// click puts it away until the keyboard moves the focus again. The ring is
// a widget of its own over the control, so no control draws anything for
// it and the style's own focus frame plays no part.
// Views that keep a focus inside themselves (a painted list's row) say so
// with `drawOwnRing` and paint the ring there when `showsFor` says.
class FocusRing final : public QObject {
    Q_OBJECT

public:
    // Follows the focus of every window of the application.
    explicit FocusRing(Theme& theme, QObject* parent = nullptr);
    ~FocusRing() override;

    // The one ring of the application, when made.
    static FocusRing* instance();
    // Marks a view that paints its own focused part.
    static void drawOwnRing(QWidget* view);
    // A field drawn inside a frame of its owner's (a capsule around a bare
    // text field) wears the ring around that frame, so the ring hugs
    // neither the text nor the frame's icons. `radius` is the frame's corner
    // radius in the look's points; below zero it is half the frame's height.
    static void ringAround(QWidget* control, QWidget* frame, qreal radius = -1);
    // Whether `view` has the focus and the keyboard put it there.
    static bool showsFor(const QWidget* view);
    // The keyboard moved the focus last.
    bool keyboardMode() const { return m_keyboard; }
    // The person's last press was a key's, not a mouse button's (a menu
    // opened by it is worked by keys).
    bool lastPressWasKey() const { return m_lastPressKey; }
    // The control the ring is around now, if it shows.
    QWidget* target() const;
    // The ring's own widget (for tests and pictures).
    QWidget* ring() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setKeyboardMode(bool on);
    void follow(QWidget* focus);
    void place();
    // What the ring goes around for the control: the control, or its frame.
    static QWidget* ringed(QWidget* control);

    Theme& m_theme;
    bool m_keyboard = false;
    QPointer<QWidget> m_target;
    // What went out of sight holding the focus, until the focus moves.
    QPointer<QWidget> m_focusHidden;
    // The person's last act was a key that acts (not a click): the focus a
    // view then sets on purpose is the keyboard's.
    bool m_keyActed = false;
    bool m_lastPressKey = false;
    QPointer<QWidget> m_ring;
};

} // namespace pelmar
