#pragma once

#include "app/avatar/AvatarEditorModel.h"
#include "core/agents/Agent.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace pelmar {

class AppStore;
class EditorResetButton;
class EditorTabButton;
class FacesTab;
class GenerateTab;
class Theme;
class UploadTab;

// Ctrl+V alone pastes a picture into the editor while its window has the
// keyboard and no text field has the focus (a text field keeps its own
// paste). The main window is left alone: its own key handling pastes into
// the side pane's editor, so a picture is pasted once.
class EditorPasteKeys final : public QObject {
    Q_OBJECT

public:
    EditorPasteKeys(std::shared_ptr<AvatarEditorModel> model, QWidget* view, std::function<QWidget*()> mainWindow);
    ~EditorPasteKeys() override;

    // Whether a key press would paste (and be consumed).
    bool pastes(QObject* receiver, const QKeyEvent& key) const;
    static bool isTextField(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<AvatarEditorModel> m_model;
    QPointer<QWidget> m_view;
    std::function<QWidget*()> m_mainWindow;
};

// The avatar editor's card: tab buttons ("Faces" only for an agent) and
// "Reset" (when there is something to reset), a hairline, the tab, and the
// model's error under it. In the side pane it draws its own background,
// border and shadow (`chrome`); in the new-agent sheet the popup frames it.
class AvatarEditorPopover final : public QWidget {
    Q_OBJECT

public:
    static constexpr double cardWidth = 294;

    // `mainWindow` finds the main window, whose own keys paste for themselves.
    AvatarEditorPopover(AppStore& store, Theme& theme, std::function<QWidget*()> mainWindow, Agent agent,
                        std::shared_ptr<AvatarEditorModel> model, bool chrome, std::function<void()> close,
                        QWidget* parent = nullptr);
    ~AvatarEditorPopover() override;

    // The card's width in points.
    void setCardWidth(double points);
    const std::shared_ptr<AvatarEditorModel>& model() const { return m_model; }
    bool chrome() const { return m_chrome; }
    // The agent edited (for a draft, its preview agent).
    Agent shownAgent() const;
    // The reset button's title, or none when there is nothing to reset.
    std::optional<QString> resetTitle() const;

    QList<EditorTabButton*> tabButtons() const { return m_tabs; }
    EditorTabButton* tabButton(AvatarEditorModel::Tab tab) const;
    EditorResetButton* resetButton() const { return m_reset; }
    QLabel* errorLabel() const { return m_error; }
    FacesTab* facesTab() const;
    GenerateTab* generateTab() const;
    UploadTab* uploadTab() const;
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followAgent(const QString& id);
    void buildContent();
    void refreshHeader();
    void refreshError();
    void fitWindow();

    AppStore& m_store;
    Theme& m_theme;
    Agent m_agent;
    std::shared_ptr<AvatarEditorModel> m_model;
    bool m_chrome = false;
    std::function<void()> m_close;
    double m_cardWidth = cardWidth;
    QList<EditorTabButton*> m_tabs;
    QList<AvatarEditorModel::Tab> m_tabKinds;
    EditorResetButton* m_reset = nullptr;
    QWidget* m_hairline = nullptr;
    QWidget* m_bodyBox = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_error = nullptr;
    EditorPasteKeys* m_pasteKeys = nullptr;
};

} // namespace pelmar
