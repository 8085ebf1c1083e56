#pragma once

#include "app/ui/Controls.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentFace.h"

#include <QList>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QVBoxLayout;

namespace pelmar {

class AgentEditing;
class AgentRoster;
class AvatarEditorModel;
class EditorButton;
class EditorTabButton;
class Theme;
class VoicePicker;

// One stock face of the gallery: the face in a 36-point circle inside a
// 44-point ring (strong while chosen, faint while hovered); hit as a circle.
class FaceCell final : public HandButton {
    Q_OBJECT

public:
    FaceCell(Theme& theme, AgentFace face, bool chosen, QWidget* parent = nullptr);

    const AgentFace& face() const { return m_face; }
    bool chosen() const { return m_chosen; }
    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    AgentFace m_face;
    bool m_chosen = false;
    bool m_hovering = false;
};

// The editor's gallery of stock faces for one gender at a time, with
// "Woman", "Man" and "Shuffle" above it and the voice picker under it.
class FacesTab final : public QWidget {
    Q_OBJECT

public:
    static constexpr int perRow = 5;

    FacesTab(Theme& theme, AgentEditing& edits, const AgentRoster& roster, std::shared_ptr<AvatarEditorModel> model,
             Agent agent, QWidget* parent = nullptr);
    ~FacesTab() override;

    // The agent shown changed (a new face, or the draft's preview).
    void setAgent(const Agent& agent);

    // The gender listed: the model's filter, else the agent's own.
    static QString filterGender(const Agent& agent, const std::optional<QString>& chosen);
    // The faces offered: the built-in face first for the chief of staff
    // when its gender is the filter's, then the standing faces of that
    // gender in catalogue order.
    static QList<AgentFace> faces(const Agent& agent, const QString& gender, const QList<Agent>& roster);
    // Consecutive rows of five; the last holds the rest.
    static QList<QList<AgentFace>> rows(const QList<AgentFace>& faces);

    EditorTabButton* womanButton() const { return m_woman; }
    EditorTabButton* manButton() const { return m_man; }
    EditorButton* shuffleButton() const { return m_shuffle; }
    QList<FaceCell*> cells() const { return m_cells; }
    // Cells per grid row, in order.
    QList<int> rowCounts() const;
    VoicePicker* voicePicker() const { return m_voices; }

private:
    void rebuild();
    void refreshEnabled();

    Theme& m_theme;
    AgentEditing& m_edits;
    const AgentRoster& m_roster;
    std::shared_ptr<AvatarEditorModel> m_model;
    Agent m_agent;
    EditorTabButton* m_woman = nullptr;
    EditorTabButton* m_man = nullptr;
    EditorButton* m_shuffle = nullptr;
    QWidget* m_grid = nullptr;
    QVBoxLayout* m_gridLayout = nullptr;
    QList<FaceCell*> m_cells;
    QList<QHBoxLayout*> m_rows;
    VoicePicker* m_voices = nullptr;
};

} // namespace pelmar
