#pragma once

#include "app/state/ToFieldCommand.h"
#include "app/state/WindowState.h"
#include "core/search/NewChat.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QMessageBox;

namespace pelmar {

class AppStore;
class ChatControl;
class ChipDrafts;
class Sleeper;
class SidebarState;

// The window's new-chat pane and new-agent sheet: the one recipient chosen
// on the To line, the text typed there, the menu's highlight and
// visibility, the Ctrl-digit hints, the recipient field's focus requests,
// the agent being created and the sheet's flag. It builds the menu's rows,
// reads the field's key commands, and turns a choice into opening a chat,
// creating an agent (with its first message) or handing the unsent draft
// over. Setters notify only on a real change.
//
// The pane's draft, its text and chips, lives in the store's drafts under
// "__new-chat__", and its files in `draftControl`'s staged files.
class NewChatState final : public QObject {
    Q_OBJECT

public:
    using Command = ToFieldCommand;
    static inline const QString draftKey = QStringLiteral("__new-chat__");

    NewChatState(Sleeper& sleeper, ChipDrafts& chipDrafts, QObject* parent = nullptr);
    ~NewChatState() override;

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    const QList<NewChat::Recipient>& recipients() const { return m_recipients; }
    void setRecipients(const QList<NewChat::Recipient>& recipients);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    // The lit menu row; clamped to the rows wherever it is read.
    int highlight() const { return m_highlight; }
    void setHighlight(int highlight);
    bool menuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open);
    // The recipient menu's number shortcuts are shown (Ctrl held).
    bool shortcutsShown() const { return m_shortcutsShown; }
    void setShortcutsShown(bool shown);
    // Every change makes the recipient field take the keyboard.
    int focus() const { return m_focus; }
    void setFocus(int focus);
    void bumpFocus() { setFocus(m_focus + 1); }
    // The cleaned name of the agent being created (the progress view shows).
    const std::optional<QString>& creating() const { return m_creating; }
    void setCreating(const std::optional<QString>& creating);
    // The new-agent sheet is shown.
    bool newAgent() const { return m_newAgent; }
    void setNewAgent(bool shown);
    // The draft composer's per-chat controller; its staged files are the
    // draft's.
    ChatControl& draftControl() const { return *m_draftControl; }

    // Closes the pane; the chip, the menu's state and the draft stay.
    void close();
    // Closes the pane, then shows the new-agent sheet.
    void openNewAgent();
    // The sole recipient's id when it is an existing agent and the window's
    // selected one.
    std::optional<QString> draftAgentId(const WindowState& window) const;
    QList<NewChat::Row> rows(const AppStore& store) const;
    // The lit row's index, or -1 without rows.
    int litRow(const QList<NewChat::Row>& rows) const;
    void updateQuery(const QString& text, AppStore& store);
    // One key of the recipient field; whether it was used.
    bool handleCommand(const Command& command, AppStore& store, WindowState& window, SidebarState& sidebar);
    // Ctrl and a digit while the recipient field is being edited.
    bool pickShortcut(int n, AppStore& store, WindowState& window, SidebarState& sidebar);
    // A click on the menu's row `index`: committed at once or made a chip.
    void clickRow(int index, AppStore& store, WindowState& window, SidebarState& sidebar);
    void pick(const NewChat::Row& row, AppStore& store, WindowState& window);
    void removeRecipient(int index, AppStore& store, WindowState& window);
    void previewSoleRecipient(AppStore& store, WindowState& window);
    void commit(const NewChat::Commit& commit, AppStore& store, WindowState& window, SidebarState& sidebar);
    // The draft composer holds text (not only white space) or files.
    bool hasDraft(const AppStore& store) const;
    void handDraftOver(const QString& agentId, AppStore& store, WindowState& window);
    // The draft composer's send: whether the message was taken.
    bool send(const QString& text, const QList<StagedFile>& files, AppStore& store, WindowState& window);
    // The warning for the account's agent limit, window-modal on the active
    // window; none for any other failure.
    static QMessageBox* showLimitAlert(const std::exception_ptr& error);

Q_SIGNALS:
    void isOpenChanged();
    void recipientsChanged();
    void queryChanged();
    void highlightChanged();
    void menuOpenChanged();
    void shortcutsShownChanged();
    void focusChanged();
    void creatingChanged();
    void newAgentChanged();

private:
    void createAndSend(AppStore& store, const QString& name, const QString& message, WindowState& window);
    void createForDraft(AppStore& store, const QString& name, WindowState& window);
    friend struct NewChatTasks;

    bool m_open = false;
    QList<NewChat::Recipient> m_recipients;
    QString m_query;
    int m_highlight = 0;
    bool m_menuOpen = true;
    bool m_shortcutsShown = false;
    int m_focus = 0;
    std::optional<QString> m_creating;
    bool m_newAgent = false;
    ChatControl* m_draftControl = nullptr;
    ChipDrafts& m_chipDrafts;
    // The rows of the text being applied by `updateQuery`, while it runs.
    const QList<NewChat::Row>* m_typedRows = nullptr;
};

} // namespace pelmar
