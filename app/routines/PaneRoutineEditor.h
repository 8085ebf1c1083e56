#pragma once

#include "app/state/PaneState.h"
#include "core/routines/RoutineEditing.h"

namespace pelmar {

// The routine editor the side pane holds: it owns the editor model and
// goes away once the pane holds another editor or none. The model's work
// under way finishes without it.
class PaneRoutineEditor final : public RoutineEditorHandle {
    Q_OBJECT

public:
    PaneRoutineEditor(PaneState& pane, const QString& agentId, const std::optional<Routine>& routine);

    // Puts a new editor on the routine (none: a new routine) into the pane.
    static PaneRoutineEditor* open(PaneState& pane, const QString& agentId, const std::optional<Routine>& routine);
    // The pane's editor when it edits a routine of that agent.
    static PaneRoutineEditor* of(const PaneState& pane, const QString& agentId);

    RoutineEditing& model() const { return *m_model; }
    // Distinct for every editor made: a page made for one is never taken
    // for another's.
    quint64 serial() const { return m_serial; }
    bool popoverOpen() const override;
    void closePopover(AppStore& store) override;

private:
    RoutineEditing* m_model;
    quint64 m_serial;
};

} // namespace pelmar
