#include "app/routines/PaneRoutineEditor.h"

#include "core/store/AppStore.h"

namespace pelmar {

PaneRoutineEditor::PaneRoutineEditor(PaneState& pane, const QString& agentId, const std::optional<Routine>& routine)
    : RoutineEditorHandle(&pane), m_model(new RoutineEditing(agentId, routine, this))
{
    static quint64 made = 0;
    m_serial = ++made;
    setAgentId(agentId);
    connect(&pane, &PaneState::editorsChanged, this, [this, &pane] {
        if (pane.routineEditor() != this)
            deleteLater();
    });
}

PaneRoutineEditor* PaneRoutineEditor::open(PaneState& pane, const QString& agentId,
                                           const std::optional<Routine>& routine)
{
    auto* editor = new PaneRoutineEditor(pane, agentId, routine);
    pane.setRoutineEditor(editor);
    return editor;
}

PaneRoutineEditor* PaneRoutineEditor::of(const PaneState& pane, const QString& agentId)
{
    auto* editor = qobject_cast<PaneRoutineEditor*>(pane.routineEditor());
    return editor && editor->agentId() == agentId ? editor : nullptr;
}

bool PaneRoutineEditor::popoverOpen() const
{
    return m_model->openRow().has_value();
}

void PaneRoutineEditor::closePopover(AppStore& store)
{
    m_model->closeRow(store);
}

} // namespace pelmar

#include "moc_PaneRoutineEditor.cpp"
