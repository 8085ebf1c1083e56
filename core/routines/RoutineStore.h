#pragma once

#include "core/routines/Routine.h"

#include <QObject>

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace pelmar {

// What the routine editor and the test runs need of the app state store:
// each agent's routines as the service last reported them, and the routine
// calls. A call that succeeds refreshes the agent's list itself (and says
// so through `onRoutinesChanged`) before it answers. Main thread only.
class RoutineStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~RoutineStore() override;

    // The agent's routines; none when the store holds no list for it.
    virtual std::optional<QList<Routine>> routines(const QString& agentId) const = 0;
    // The routine with that id in the agent's list.
    std::optional<Routine> routine(const QString& agentId, const QString& routineId) const;

    // "createAgentAutomation": the routine the call made as the store now
    // holds it, or none when the call failed or there is no backend.
    virtual QCoro::Task<std::optional<Routine>> createAgentAutomation(QString agentId, JSON spec) = 0;
    // "updateAgentAutomation": whether it succeeded.
    virtual QCoro::Task<bool> updateAgentAutomation(QString agentId, QString routineId, JSON spec) = 0;
    // "setAgentAutomationEnabled": shows the new flag at once and puts the
    // old list back when the call fails.
    virtual QCoro::Task<bool> setAgentAutomationEnabled(QString agentId, QString routineId, bool isEnabled) = 0;
    // "deleteAgentAutomation": a failure changes nothing and shows nothing.
    virtual QCoro::Task<> deleteAgentAutomation(QString agentId, QString routineId) = 0;
    // "runAgentAutomationNow", then the agent's routines read again.
    virtual QCoro::Task<bool> runAgentAutomationNow(QString agentId, QString routineId) = 0;

    // Calls `slot` with the agent whose list changed, for as long as
    // `context` lives; an empty id when any agent's list may have (a
    // sign-out, a reload of everything).
    QMetaObject::Connection onRoutinesChanged(QObject* context, std::function<void(const QString&)> slot) const;

protected:
    // The news itself is the store's to give: a view follows it through
    // `onRoutinesChanged`, as it follows the rest of the store.
    Q_SIGNAL void routinesChanged(const QString& agentId);
};

} // namespace pelmar
