#pragma once

#include "app/shell/KeyRules.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace pelmar {

class AppContext;

// The main window's keyboard: one application event filter that sees each
// key press of the window before the focused widget and the menus, asks the
// rules whether the window takes it, and does what they say; it follows Ctrl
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
    KeyRules::Snapshot snapshot(QWidget* focus) const;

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

    AppContext& m_context;
    QPointer<QWidget> m_scope;
    QWidget* window() const;
    // The widget whose input method is composing (it has marked text).
    QPointer<QObject> m_composing;
    // The last shortcut-override decision, for its key press to follow.
    struct Override {
        ulong timestamp = 0;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool taken = false;
        bool pending = false;
    } m_override;
};

} // namespace pelmar
