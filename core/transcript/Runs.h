#pragma once

#include "core/agents/Entry.h"
#include "core/transcript/RoutineRef.h"

#include <QList>
#include <QString>

#include <utility>

namespace pelmar {

namespace Chat {

// Routines changed together, by the final action of each routine.
struct RoutineChange {
    QString action;
    QList<RoutineRef> routines;
    bool operator==(const RoutineChange&) const = default;
};

// The changes of a run of "automation-changed" events, grouped by final
// action in the order each action first occurs.
QList<RoutineChange> routineChanges(const QList<Entry>& entries);
// Whether a path or address ends in a picture or film extension.
bool isMediaPath(const QString& path);
// What keeps consecutive pictures in one bubble: the person's batch, or the
// agent who posted them.
QString batchKey(const Entry& entry);

} // namespace Chat

} // namespace pelmar
