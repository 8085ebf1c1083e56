#pragma once

#include "core/base/Clock.h"
#include "core/routines/RoutineStore.h"
#include "core/wire/JSONRead.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <functional>

namespace pelmar::test {

// A routine store that answers its calls as a service would, after a
// delay on virtual time, and records every call. Successful calls refresh
// the agent's list before they answer, as the app state store does.
class ScriptedRoutineStore : public RoutineStore {
public:
    struct Call {
        QString method; // "create", "update", "enable", "delete", "run"
        QString agentId;
        QString routineId;
        JSON spec;
        bool flag = false;
    };

    explicit ScriptedRoutineStore(VirtualTime& time) : m_time(time) {}

    QList<Call> calls;
    // How long each method takes to answer (none: at once).
    QHash<QString, std::chrono::milliseconds> delays;
    // Methods that fail.
    QSet<QString> failing;
    // What an accepted run request does to the agent's list.
    std::function<void(QList<Routine>&, const QString& routineId)> onRun;

    QList<Call> callsOf(const QString& method) const
    {
        QList<Call> matching;
        for (const Call& call : calls) {
            if (call.method == method)
                matching.append(call);
        }
        return matching;
    }

    void setRoutines(const QString& agentId, QList<Routine> list)
    {
        m_lists.insert(agentId, std::move(list));
        Q_EMIT routinesChanged(agentId);
    }

    // Changes one stored routine and announces it.
    void edit(const QString& agentId, const QString& routineId, const std::function<void(Routine&)>& change)
    {
        for (Routine& routine : m_lists[agentId]) {
            if (routine.id == routineId)
                change(routine);
        }
        Q_EMIT routinesChanged(agentId);
    }

    std::optional<QList<Routine>> routines(const QString& agentId) const override
    {
        const auto it = m_lists.constFind(agentId);
        if (it == m_lists.cend())
            return std::nullopt;
        return *it;
    }

    QCoro::Task<std::optional<Routine>> createAgentAutomation(QString agentId, JSON spec) override
    {
        calls.append({QStringLiteral("create"), agentId, {}, spec});
        auto wait = answerAfter(QStringLiteral("create"));
        co_await std::move(wait);
        if (failing.contains(QStringLiteral("create")))
            co_return std::nullopt;
        Routine routine;
        routine.id = QStringLiteral("r%1").arg(++m_made);
        apply(routine, spec);
        m_lists[agentId].append(routine);
        Q_EMIT routinesChanged(agentId);
        co_return routine;
    }

    QCoro::Task<bool> updateAgentAutomation(QString agentId, QString routineId, JSON spec) override
    {
        calls.append({QStringLiteral("update"), agentId, routineId, spec});
        auto wait = answerAfter(QStringLiteral("update"));
        co_await std::move(wait);
        Routine* routine = find(agentId, routineId);
        if (failing.contains(QStringLiteral("update")) || !routine)
            co_return false;
        apply(*routine, spec);
        Q_EMIT routinesChanged(agentId);
        co_return true;
    }

    QCoro::Task<bool> setAgentAutomationEnabled(QString agentId, QString routineId, bool isEnabled) override
    {
        calls.append({QStringLiteral("enable"), agentId, routineId, {}, isEnabled});
        const QList<Routine> before = m_lists.value(agentId);
        if (Routine* routine = find(agentId, routineId)) {
            routine->isEnabled = isEnabled;
            Q_EMIT routinesChanged(agentId);
        }
        auto wait = answerAfter(QStringLiteral("enable"));
        co_await std::move(wait);
        if (failing.contains(QStringLiteral("enable"))) {
            setRoutines(agentId, before);
            co_return false;
        }
        co_return true;
    }

    QCoro::Task<> deleteAgentAutomation(QString agentId, QString routineId) override
    {
        calls.append({QStringLiteral("delete"), agentId, routineId, {}});
        auto wait = answerAfter(QStringLiteral("delete"));
        co_await std::move(wait);
        if (failing.contains(QStringLiteral("delete")))
            co_return;
        QList<Routine>& list = m_lists[agentId];
        list.removeIf([&](const Routine& routine) { return routine.id == routineId; });
        Q_EMIT routinesChanged(agentId);
    }

    QCoro::Task<bool> runAgentAutomationNow(QString agentId, QString routineId) override
    {
        calls.append({QStringLiteral("run"), agentId, routineId, {}});
        auto wait = answerAfter(QStringLiteral("run"));
        co_await std::move(wait);
        if (failing.contains(QStringLiteral("run")))
            co_return false;
        if (onRun)
            onRun(m_lists[agentId], routineId);
        Q_EMIT routinesChanged(agentId);
        co_return true;
    }

private:
    QCoro::Task<> answerAfter(QString method)
    {
        const std::chrono::milliseconds delay = delays.value(method, std::chrono::milliseconds(0));
        if (delay.count() > 0) {
            auto sleep = m_time.sleep(delay);
            co_await std::move(sleep);
        }
    }

    Routine* find(const QString& agentId, const QString& routineId)
    {
        for (Routine& routine : m_lists[agentId]) {
            if (routine.id == routineId)
                return &routine;
        }
        return nullptr;
    }

    static void apply(Routine& routine, const JSON& spec)
    {
        routine.name = JSONRead::stringOr(spec, u"name");
        routine.prompt = JSONRead::stringOr(spec, u"prompt");
        const JSON* trigger = spec.find(u"trigger");
        routine.trigger = trigger && !trigger->isNull() ? std::optional<JSON>(*trigger) : std::nullopt;
        routine.isEnabled = JSONRead::flag(spec, u"isEnabled");
    }

    VirtualTime& m_time;
    QHash<QString, QList<Routine>> m_lists;
    int m_made = 0;
};

} // namespace pelmar::test
