#pragma once

#include <QMainWindow>

class QAction;
class QMenu;

namespace pelmar {

class AppContext;
class AppRoot;

// The application's one window ("main"): the menu bar over the root
// content.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppContext& context, QWidget* parent = nullptr);

    static constexpr QSize defaultSize{1040, 760};

    AppRoot* root() const { return m_root; }
    // The "Agent" menu's one item, or none when voice calls are off.
    QAction* callAction() const { return m_call; }
    QMenu* agentMenu() const { return m_agentMenu; }

    // File > New Chat: the new-chat pane in the centre, its recipient
    // field focused; nothing while a sheet, a dialog, the About card or a
    // computer view holds the window.
    void openNewChat();
    bool canOpenNewChat() const;
    QAction* newChatAction() const { return m_newChat; }

    // Shows the About card over the window.
    void showAbout();
    // The call item's title and state for the current selection.
    void refreshCallItem();

private:
    void buildMenus();

    AppContext& m_context;
    AppRoot* m_root = nullptr;
    QMenu* m_agentMenu = nullptr;
    QAction* m_call = nullptr;
    QAction* m_newChat = nullptr;
};

} // namespace pelmar
