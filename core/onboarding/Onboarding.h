#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;
class Clock;
class FirstRunStore;
class Sleeper;

// Whether the signed-in account still needs its first run.
enum class FirstRun {
    // It has been through it, or evidently has agents.
    Seen,
    // A new account without agents.
    Needed,
    // No answer: no backend, or the computer gave no count and there are no
    // agents to go by.
    Unknown,
};

// The first run: deciding whether it is needed, and preparing a new account
// on its cloud computer (waiting for the computer, then for the name step,
// recording the language, creating and starting the first agent). Runs on
// the main thread; every service call goes through the store's backend.
namespace Onboarding {

// Shortest time from the start of a setup to its end.
inline constexpr std::chrono::milliseconds minimumShow{1500};
// How long a setup keeps asking a computer that does not answer.
inline constexpr std::chrono::milliseconds computerWait{60'000};
// The pause between two questions to a computer that does not answer.
inline constexpr std::chrono::milliseconds retryDelay{2500};

// "Can't reach your computer right now. Check your connection and try again."
QString unreachableMessage();

// Never throws: `Unknown` when it cannot tell.
QCoro::Task<FirstRun> checkFirstRun(FirstRunStore& store);

// Prepares the account and answers the id of the first agent it made or
// started (none for an account that already had agents). `ready` runs once
// when the computer first answers. Waits on `sleeper` and reads `clock`.
// Fails with a `GatewayError` or the error of a gateway call; a retry after
// a failure starts the agent already made instead of making another.
QCoro::Task<std::optional<QString>> setUp(QString origin, std::function<void()> ready, Sleeper& sleeper,
                                          const Clock& clock, FirstRunStore& store);

// The number of agents on the computer: the answer of "countAgents" when
// it is a whole number (rounded), else its "count", else 0. Errors of the
// call pass on.
QCoro::Task<qint64> countAgents(std::shared_ptr<AgentBackend> backend);
// Whether there is a backend and the computer counts its agents.
QCoro::Task<bool> computerAnswers(FirstRunStore& store);

// The parameters of the first agent, the chief of staff.
JSON chiefOfStaffParams(const QString& clientNonce);

// A name to prefill the name step with: the profile's "preferredName", else
// its "suggestedName", each trimmed and not empty.
QCoro::Task<std::optional<QString>> suggestedName(FirstRunStore& store);
std::optional<QString> suggestedName(const JSON& profile);

// Saves the typed name (cleaned; an empty one is not sent), then ends the
// name step whatever happened. Never throws.
QCoro::Task<> saveName(QString name, FirstRunStore& store);

} // namespace Onboarding

} // namespace pelmar
