#pragma once

#include "core/agents/AgentDraft.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;

namespace pelmar {

class AppStore;
class GlassDiscButton;
class HandButton;
class NewChatState;
class PaneState;
class ProminentButton;
class SidebarLayout;
class Theme;
class WindowState;

// The sheet that creates one agent by hand: a picture (with the avatar
// editor in a popover), a name and a title, each cut to 60 characters, and
// Create. It keeps its parent window blocked while it shows; a click in
// that window closes it, as Escape and the close button do, except while a
// creation runs (and, for the click, while the popover is up). A creation
// that gives an id closes the sheet and then reports `created`; one that
// gives none beeps and shows the failure under the fields until the next
// Create.
class DesktopNewAgentSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr qreal sheetWidth = 440;
    static constexpr int maxCharacters = 60;
    // The avatar editor shown in the popover, writing into the draft.
    using EditorMaker = std::function<QWidget*(AgentDraft& draft, QWidget* parent, std::function<void()> close)>;

    DesktopNewAgentSheet(AppStore& store, Theme& theme, QWidget* parent);
    ~DesktopNewAgentSheet() override;

    // Without one, the picture shows the draft's face and opens nothing.
    void setEditorMaker(EditorMaker maker);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* titleField() const { return m_title; }
    ProminentButton* createButton() const { return m_create; }
    GlassDiscButton* closeButton() const { return m_close; }
    HandButton* pictureButton() const { return m_picture; }
    HandButton* editButton() const { return m_edit; }
    QLabel* footer() const { return m_footer; }
    QFrame* popover() const { return m_popover; }
    const AgentDraft& draft() const { return m_draft; }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }
    bool editingAvatar() const;

    void create();
    void openAvatarEditor();

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    // After the sheet has closed, with the new agent's id.
    void created(const QString& agentId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend struct NewAgentSheetTasks;
    void nameChanged(const QString& text);
    void titleChanged(const QString& text);
    void finishCreate(const std::optional<QString>& id);
    void refreshCreate();
    void applyLook();

    AppStore& m_store;
    Theme& m_theme;
    AgentDraft m_draft;
    EditorMaker m_editorMaker;
    bool m_busy = false;
    bool m_failed = false;
    GlassDiscButton* m_close = nullptr;
    QLabel* m_heading = nullptr;
    HandButton* m_picture = nullptr;
    HandButton* m_edit = nullptr;
    QWidget* m_card = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_footer = nullptr;
    ProminentButton* m_create = nullptr;
    QFrame* m_popover = nullptr;
    QPointer<QWidget> m_editor;
};

// What the window's new-agent sheets read: the new-chat state that asks
// for one, the store and theme the sheet is made with, and the side pane
// (with the layout it shares) and window a created agent opens in.
struct NewAgentSheetParts {
    NewChatState& newChat;
    AppStore& store;
    Theme& theme;
    PaneState& pane;
    SidebarLayout& layout;
    WindowState& window;
};

// Shows the sheet over `host`'s window while the window's new-chat state
// asks for it, with `editorMaker` for its picture's editor, and lowers the
// flag when it closes; a created agent closes the side pane and opens its
// chat.
void presentNewAgentSheets(NewAgentSheetParts parts, QWidget* host, DesktopNewAgentSheet::EditorMaker editorMaker);

} // namespace pelmar
