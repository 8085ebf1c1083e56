#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;

namespace pelmar {

class AppStore;
class SidebarState;
class WindowState;
struct OverlayFlags;

// The search and command palette's state. Its open flag is mirrored into
// the window's overlay flags on every write.
class SearchState final : public QObject {
    Q_OBJECT

public:
    explicit SearchState(OverlayFlags& flags, QObject* parent = nullptr) : QObject(parent), m_flags(flags) {}

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // Ctrl is held while the palette is open (the key caps show).
    bool modifierHeld() const { return m_modifierHeld; }
    void setModifierHeld(bool held);

    void open(AppStore& store, WindowState& window);
    void close();
    void toggle(AppStore& store, WindowState& window);
    // The palette's own keys while it is open; whether the key was taken.
    bool handleKey(const QKeyEvent& event, AppStore& store, WindowState& window, SidebarState& sidebar);

    // Performs a palette command by its id, as picking it does.
    // "org-chart" and "computer-update" are other names of "view:org-chart"
    // and "update:computer". Until the palette stands, the window's models
    // act through the runner the shell sets here.
    void runCommand(const QString& id, SidebarState& sidebar);
    void setCommandRunner(std::function<void(const QString& id)> runner) { m_runner = std::move(runner); }

Q_SIGNALS:
    void isOpenChanged();
    void modifierHeldChanged();

private:
    OverlayFlags& m_flags;
    bool m_open = false;
    bool m_modifierHeld = false;
    std::function<void(const QString&)> m_runner;
};

} // namespace pelmar
