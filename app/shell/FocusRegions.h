#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class QWidget;

namespace pelmar {

class MainScreen;
struct OverlayFlags;
class WindowState;

// The main screen's keyboard order, as GTK and KDE applications keep it:
// Tab and Shift+Tab go through the controls in reading order (the sidebar,
// the chat's header, its transcript and its cards' controls row by row,
// the composer, the side pane), whenever each was made; F6 and Shift+F6 go
// from region to region: the sidebar and the side pane taking the keyboard
// back to where it last was, the transcript and the composer in between. A
// full-window layer that opens takes the keyboard when it has none, and
// gives it back to where it was when it closes; a keyboard taken away
// (its control deleted) comes back to the composer, or taken from a
// card's control, to that card's row. A floating window of
// the application's (the call banner) is one more stop of F6, after the
// side pane.
//
// And one rule for every close, whatever closed (an overlay, a sheet, a
// dialog, a viewer, a menu, a file dialog, a bar of the chat): once it is
// gone and nothing else covers the window, the keyboard is where the
// closing thing gave it back on purpose (what opened it), or else the
// shown chat's composer takes it; never a control that ends or destroys
// something, and a transcript row only when the keys had taken the
// keyboard there (where the person reads on), not when a click left it
// there. While a layer still covers the window, the keyboard stays in it,
// off such controls. A window of the application's own that closes over
// the main window leaves the main window active again.
class FocusRegions final : public QObject {
    Q_OBJECT

public:
    FocusRegions(MainScreen& screen, WindowState& window, const OverlayFlags& flags);
    ~FocusRegions() override;

    // The controls Tab goes through now, in order (tests).
    QList<QWidget*> readingOrder() const;
    // Puts the window's focus chain in reading order.
    void arrange();
    // Moves to the next (or previous) region; false when there is none.
    bool cycle(bool forward);
    // The floating stop: whether it shows, and giving it the keyboard.
    struct Floating {
        std::function<bool()> shown;
        std::function<void()> take;
    };
    void setFloating(Floating floating) { m_floating = std::move(floating); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A stop of F6: the widgets it covers, where the keyboard lands, and
    // the column it lies in.
    struct Region {
        QWidget* area = nullptr;
        QWidget* entry = nullptr;
        int column = 0;
    };
    QList<Region> regions() const;
    // Where the keyboard lands in a region of `column` with no fixed entry:
    // where it last was there, else its first control.
    QWidget* entryOf(QWidget* region, int column) const;
    // Shift+Tab from `focus` about to go into the transcript's cards: the
    // transcript takes the keyboard instead; whether it did.
    bool backIntoTranscript(QWidget* focus);
    // Gives the keyboard a home when it went nowhere.
    void keepKeyboard();
    // Something closed: the keyboard is settled once it is gone.
    void closed(bool displaced);
    // Gives the keyboard back to the control the side pane took it from,
    // when that control may take it; whether it did.
    bool returnToPaneOpener();
    void settle();
    // A layer of the screen or a sheet that covers the window now.
    bool covered() const;

    MainScreen& m_screen;
    WindowState& m_window;
    const OverlayFlags& m_flags;
    // Qt moved the keyboard on because what had it hid.
    bool m_displaced = false;
    bool m_settling = false;
    // A window over the main one closed: settled again when the main one
    // is active.
    bool m_afterWindow = false;
    // What had the keyboard when a window of ours (not a menu) first stood
    // over this one, and whether the keys had taken it there: while that
    // window shows, Qt hands the keyboard behind it on when what had it
    // goes out of use (a card's button busy with the question asked).
    QPointer<QWidget> m_beforeWindow;
    bool m_beforeWindowByKeys = false;
    // What had opened the last window of ours that closed, once the
    // keyboard is back on it: a control that ends something ("Log out")
    // takes it back from its own question, cancelled, until a key or a
    // click moves on.
    QPointer<QWidget> m_openedWindow;
    // What had the keyboard when the side pane took it, and whether the
    // keys had taken it there, while the keyboard stays in the pane.
    QPointer<QWidget> m_beforePane;
    bool m_beforePaneByKeys = false;
    bool m_windowOver = false;
    // What had the keyboard when the first popup opened over this window,
    // and whether the keys had taken it there: keys used inside the popup
    // (arrows through a grid) say nothing of how it got there.
    QPointer<QWidget> m_beforePopup;
    bool m_beforePopupByKeys = false;
    // The control that went out of use with the keyboard on it, and where
    // Qt handed the keyboard on to.
    QPointer<QWidget> m_handedFrom;
    QPointer<QWidget> m_handedTo;
    bool m_handedByKeys = false;
    // What takes the keyboard back once it is in use again.
    QPointer<QWidget> m_pending;
    // What had the keyboard when it last went nowhere.
    QPointer<QWidget> m_lost;
    // The screen as an object, to see that it is still whole.
    QObject* m_object = nullptr;
    // Where the keyboard last was in each region, by region.
    std::array<QPointer<QWidget>, 3> m_last;
    // What had the keyboard when each layer opened.
    std::array<QPointer<QWidget>, 8> m_before;
    // Whether the keys had taken the keyboard there.
    std::array<bool, 8> m_beforeByKeys{};
    Floating m_floating;
};

} // namespace pelmar
