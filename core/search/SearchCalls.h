#pragma once

#include "core/search/Search.h"

#include <QCoro/QCoroTask>

namespace pelmar {

class AppStore;
class Clock;
class Sleeper;

// The store's search calls to the service. Each reads the store's backend
// once, at its start; without one (signed out) it answers at once.
namespace SearchCalls {

// Search across all chats is assumed on unless the service says otherwise.
QCoro::Task<bool> isGlobalSearchEnabled(const AppStore& store);
// The service's failure is passed on; a malformed answer gives no hits.
QCoro::Task<QList<MessageHit>> searchAgents(const AppStore& store, QString query);
QCoro::Task<QList<FileHit>> searchMedia(const AppStore& store, QString query);
// Every agent's routines; empty on any failure.
QCoro::Task<QList<RoutineHit>> listAllAutomations(const AppStore& store);

// Availability checks of the jump palette's commands; false on any failure.
// `direct` skips waking the account's computer first.
QCoro::Task<bool> isAgentNetworkEnabled(const AppStore& store, bool direct);
QCoro::Task<bool> getAgentChannels(const AppStore& store, QString agentId, bool direct);

// Whether the store holds the chat's entry.
bool hasEntry(const AppStore& store, const QString& agentId, const QString& entryId);
// Pages a chat back until it holds the entry, within a page count and a
// time budget; waits (100 ms at a time) while the chat is missing or being
// fetched. True when the entry is held at the end.
QCoro::Task<bool> loadUntil(AppStore& store, QString entryId, QString agentId, int pages, double seconds,
                            const Clock& clock, Sleeper& sleeper);

} // namespace SearchCalls

} // namespace pelmar
