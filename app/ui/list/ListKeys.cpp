#include "app/ui/list/ListKeys.h"

#include <QKeyEvent>

namespace pelmar {

ListKeys::Move ListKeys::of(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier)
        return Move::none;
    switch (event.key()) {
    case Qt::Key_Up:
        return Move::previous;
    case Qt::Key_Down:
        return Move::next;
    case Qt::Key_Home:
        return Move::first;
    case Qt::Key_End:
        return Move::last;
    default:
        return Move::none;
    }
}

qsizetype ListKeys::target(Move move, qsizetype current, qsizetype count, const std::function<bool(qsizetype)>& stops)
{
    auto stop = [&](qsizetype row) { return !stops || stops(row); };
    // The first stop from `from` on, by `step`; -1 when none.
    auto seek = [&](qsizetype from, qsizetype step) -> qsizetype {
        for (qsizetype row = from; row >= 0 && row < count; row += step) {
            if (stop(row))
                return row;
        }
        return -1;
    };
    if (count <= 0)
        return -1;
    const bool on = current >= 0 && current < count;
    qsizetype found = -1;
    switch (move) {
    case Move::none:
        return on ? current : -1;
    case Move::previous:
        found = on ? seek(current - 1, -1) : seek(0, 1);
        break;
    case Move::next:
        found = on ? seek(current + 1, 1) : seek(0, 1);
        break;
    case Move::first:
        found = seek(0, 1);
        break;
    case Move::last:
        found = seek(count - 1, -1);
        break;
    }
    if (found >= 0)
        return found;
    return on ? current : -1;
}

} // namespace pelmar
