#pragma once

#include "core/routines/RoutineEditing.h"

#include <QPointer>

#include <optional>

namespace pelmar {

class RoutineStore;

// Ties one trigger field view to one row of a routine editor: typing
// stages the row (nothing is saved), a pick sets it (saved when the rows
// form a trigger), a committed field saves the rows as they stand. An
// index the rows no longer reach reads nothing and changes nothing.
struct RowEdit {
    QPointer<RoutineEditing> model;
    qsizetype index = 0;
    RoutineStore* store = nullptr;

    std::optional<TriggerRow> row() const;
    void stage(const TriggerRow& row) const;
    void set(const TriggerRow& row) const;
    void commit() const;
};

} // namespace pelmar
