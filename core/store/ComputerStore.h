#pragma once

#include "core/agents/Agent.h"
#include "core/computer/RebuildLock.h"
#include "core/store/TypingField.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

struct ComputerBook;
class RebuildDriver;
struct ScreenState;
namespace RebuildWords {
enum class Availability;
}
struct AgentPointer;
struct BoxStatus;
struct ComputerHelper;
struct RebuildInputs;
struct RebuildSteps;

// The agents' computers as the views show them: status, screens, pointers,
// helpers, control, the rebuild driver and the Disk Saver. Each `on…`
// connects `slot` to the store's announcement of that change, for as long
// as `context` lives. Main thread only.
class ComputerStore {
public:
    virtual const ComputerBook& computer() const = 0;
    virtual RebuildDriver& rebuild() const = 0;
    virtual std::optional<QString> currentBoxId() const = 0;
    // Computers. Status reads and starts are bounded by 15 s each; a late
    // answer still counts unless a newer read, a pushed status or a new
    // connection came first. Nothing here sets the banner.
    virtual void readComputerStatus(const QString& agentId) = 0;
    virtual void ensureZezidudBox(const QString& agentId) = 0;
    // A status read, then a start when the computer was asked for.
    virtual void retryComputer(const QString& agentId) = 0;
    virtual QCoro::Task<> handBackZezidudBox(QString agentId, bool dismissed) = 0;
    // The live-screen socket for a computer's screen address (its "vncUrl").
    virtual QCoro::Task<std::optional<QUrl>> screenURL(QString screenAddress) = 0;
    // Views watch the computers they show; only watched ones are refreshed.
    virtual void watchComputer(const QString& agentId) = 0;
    virtual void unwatchComputer(const QString& agentId) = 0;
    virtual QCoro::Task<> loadSubagents(QString agentId) = 0;
    virtual std::optional<BoxStatus> latestComputerStatus() const = 0;
    virtual QList<ComputerHelper> runningSubagents(const QString& agentId) const = 0;
    virtual std::optional<AgentPointer> pointer(const QString& agentId) const = 0;
    virtual std::optional<QList<JSON>> subagents(const QString& agentId) const = 0;
    virtual QCoro::Task<std::optional<TypingField>> typingFocus(QString agentId) = 0;
    virtual QCoro::Task<> prepareTyping(QString agentId) = 0;
    virtual QCoro::Task<bool> takeComputerControl(QString agentId) = 0;
    virtual QCoro::Task<bool> stopAgentTask(QString agentId) = 0;
    // The agent's computer screen; throws the backend's error, or "Not signed
    // in." without a backend.
    virtual QCoro::Task<ScreenState> ensureScreen(QString agentId) = 0;
    // The rebuild driver's inputs and what the views ask of it.
    virtual std::optional<QString> boxId(const QString& chatId) const = 0;
    virtual RebuildInputs rebuildInputs() const = 0;
    virtual bool computerLocked() const = 0;
    virtual QStringList runningAgents() const = 0;
    virtual std::optional<RebuildWords::Availability> computerUpdateAvailability() const = 0;
    virtual bool imageUpdateAvailable() const = 0;
    virtual RebuildSteps rebuildSteps(RebuildLock::Kind kind) const = 0;
    // The Disk Saver agent, created or asked for an audit once per episode
    // of disk pressure.
    virtual std::optional<QString> diskPressureLevel() const = 0;
    virtual std::optional<Agent> diskSaverAgent() const = 0;
    virtual QCoro::Task<std::optional<QString>> ensureDiskSaver() = 0;
    virtual QCoro::Task<std::optional<QString>> createDiskSaver() = 0;
    virtual QCoro::Task<> requestDiskSaverAudit(Agent agent) = 0;

    virtual QMetaObject::Connection onComputersChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onComputerChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;

protected:
    ~ComputerStore() = default;
};

} // namespace pelmar
