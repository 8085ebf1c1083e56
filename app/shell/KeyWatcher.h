#pragma once

#include "app/shell/KeyRules.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QKeyEvent;
class QWidget;

namespace pelmar {

class AppContext;

// The main window's keyboard: one application event filter that sees each
// key press of the window before the focused widget, asks the rules whether
// the window takes it, and does what they say, once per press whether or
// not a screen reader holds the press first (keys it will take are claimed
// from the menus' shortcuts when Qt asks, and acted on at the press); it follows Ctrl
// (the palette's key caps, the recipient shortcuts, the end of a Ctrl+Tab
// cycle), input-method compositions and the window losing the keyboard.
// The zoom keys (Ctrl with "+", "=", "-", "0") pass to the window's zoom.
class KeyWatcher final : public QObject {
    Q_OBJECT

public:
    // Takes the keys of `scope`'s window while `scope` lives.
    KeyWatcher(AppContext& context, QWidget* scope, QObject* parent = nullptr);
    ~KeyWatcher() override;

    static KeyRules::KeyInput input(const QKeyEvent& event);
    // The window's state as the rules read it for the key `in`.
    KeyRules::Snapshot snapshot(QWidget* focus, const KeyRules::KeyInput& in) const;

    // Whether the window took the key.
    bool handleKeyDown(QKeyEvent& event);
    // The modifiers held after a change.
    void handleModifiers(Qt::KeyboardModifiers modifiers);
    // The window stopped being the active one.
    void handleFocusLoss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToWindow(QObject* object) const;
    // Runs one decision; false when an asking rule's part declined.
    bool perform(const KeyRules::Decision& decision, QKeyEvent& event, QWidget* focus, bool& taken);
    void endEditing(QWidget* focus);
    // Whether the window will take the key of a shortcut override: only
    // keys whose rule needs nobody else's answer are claimed.
    bool claims(const QKeyEvent& event) const;
    // Whether `event` at `watched` is a press already seen by a widget
    // inside it; notes it as seen otherwise.
    bool propagated(const QKeyEvent& event, QObject* watched);
    // Whether `event` is the screen reader's copy of a press a viewer
    // answered (see KeyHooks::pressAnswered).
    bool answeredCopy(const QKeyEvent& event) const;

    AppContext& m_context;
    QPointer<QWidget> m_scope;
    QWidget* window() const;
    // The widget whose input method is composing (it has marked text).
    QPointer<QObject> m_composing;
    // The press a viewer answered last, until the window system's next.
    struct Answered {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
    };
    std::optional<Answered> m_answered;
    // The press seen last and the widget it came to first: Qt hands a
    // press its focused widget leaves to each parent in turn.
    struct Delivered {
        const QKeyEvent* event = nullptr;
        QPointer<QWidget> widget;
    } m_delivered;
};

} // namespace pelmar
