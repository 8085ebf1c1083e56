#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace pelmar {

class DesktopConnector;
struct KeyHooks;
struct OverlayFlags;

// What holds a viewer's keys back: the window's overlay flags, the hooks
// that tell whether the deep-link help or the starter-team card is up, and
// the connector's pending consent.
struct ViewerLocks {
    const OverlayFlags& flags;
    const KeyHooks& hooks;
    const DesktopConnector& connector;

    // The window's own.
};

// Hands the key presses of one window to a viewer or dialog while it is on
// screen, before the window's own shortcuts. It takes no focus: it watches
// the keys of the window its host sits in (keys of other windows never
// reach it) and stays silent while a lock is up — the palette, settings,
// the connectors window, About, a computer view or dialog, a pending
// connector consent, the deep-link help or the starter-team card — unless
// it is `aboveLocks`. A key the handler used is
// consumed; any other goes on as if no viewer were there.
class ViewerKeys final : public QObject {
    Q_OBJECT

public:
    using Handle = std::function<bool(QKeyEvent&)>;

    ViewerKeys(ViewerLocks locks, QWidget* host, bool aboveLocks, Handle handle);
    ~ViewerKeys() override;

    void setHandle(Handle handle) { m_handle = std::move(handle); }
    void setAboveLocks(bool above) { m_aboveLocks = above; }
    bool aboveLocks() const { return m_aboveLocks; }

    // Whether one of the locks is up now.
    static bool locked(const ViewerLocks& locks);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool deliver(QObject* watched, QKeyEvent& key);

    ViewerLocks m_locks;
    QPointer<QWidget> m_host;
    bool m_aboveLocks;
    Handle m_handle;
    // The press last decided at its shortcut override, answered again when
    // the press itself (or its walk up the parents) comes by.
    struct Decided {
        const QEvent* event = nullptr;
        ulong timestamp = 0;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool used = false;
        // The override was decided and its press has not come yet.
        bool pending = false;
    } m_decided;
};

} // namespace pelmar
