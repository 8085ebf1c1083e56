#include "app/routines/private/RowEdit.h"

#include "core/routines/RoutineStore.h"

namespace pelmar {

std::optional<TriggerRow> RowEdit::row() const
{
    if (!model)
        return std::nullopt;
    const QList<TriggerRow> rows = model->rows();
    if (index < 0 || index >= rows.size())
        return std::nullopt;
    return rows[index];
}

void RowEdit::stage(const TriggerRow& row) const
{
    if (model && store)
        model->replaceRow(index, row, false, *store);
}

void RowEdit::set(const TriggerRow& row) const
{
    if (model && store)
        model->replaceRow(index, row, true, *store);
}

void RowEdit::commit() const
{
    if (model && store)
        model->setRows(model->rows(), *store);
}

} // namespace pelmar
