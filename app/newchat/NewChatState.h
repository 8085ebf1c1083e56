#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace pelmar {

class AppStore;
class SidebarState;
class WindowState;

// The new-chat pane and the new-agent sheet of the window.
class NewChatState final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // A chat being created (the progress view shows).
    const std::optional<QString>& creating() const { return m_creating; }
    void setCreating(const std::optional<QString>& creating);
    // The new-agent sheet is shown.
    bool newAgent() const { return m_newAgent; }
    void setNewAgent(bool shown);
    // The recipient menu's number shortcuts are shown (Ctrl held).
    bool shortcutsShown() const { return m_shortcutsShown; }
    void setShortcutsShown(bool shown);
    bool menuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open);

    // Closes the pane, then shows the new-agent sheet.
    void openNewAgent();
    void close();
    // The draft's only recipient when it is an existing agent and the
    // window's selected one.
    std::optional<QString> draftAgentId(const WindowState& window) const;
    // Takes the n-th offered recipient while the menu is open; whether it did.
    bool pickShortcut(int n, AppStore& store, WindowState& window, SidebarState& sidebar);

Q_SIGNALS:
    void isOpenChanged();
    void creatingChanged();
    void newAgentChanged();
    void shortcutsShownChanged();
    void menuOpenChanged();

private:
    bool m_open = false;
    std::optional<QString> m_creating;
    bool m_newAgent = false;
    bool m_shortcutsShown = false;
    bool m_menuOpen = false;
};

} // namespace pelmar
