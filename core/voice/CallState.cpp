/*
 * Works out a call's length, converts its phase to and from text, and holds the state's special
 * members in one place.
 */
#include "core/voice/CallState.h"

#include <QHashFunctions>

namespace pelmar {

qint64 CallState::seconds(const QDateTime& now) const
{
    if (!connectedAt)
        return 0;
    // Once the call has an end its length stands still, whatever now is.
    const QDateTime end = endedAt ? *endedAt : now;
    // Integer division truncates toward zero, as the clock shows whole
    // seconds that have passed.
    const qint64 elapsed = connectedAt->msecsTo(end) / 1000;
    // An end before the connection, as after the clock is set back, counts as 0; 200,900 ms gives
    // 200.
    return elapsed > 0 ? elapsed : 0;
}

QString CallState::phaseRaw(Phase phase)
{
    switch (phase) {
    case Phase::ringing:
        return QStringLiteral("ringing");
    case Phase::live:
        return QStringLiteral("live");
    case Phase::ended:
        return QStringLiteral("ended");
    }
    return {};
}

std::optional<CallState::Phase> CallState::phaseFromRaw(const QString& raw)
{
    // Searches phaseRaw's own names, so a new phase must join this list to be read back.
    for (Phase phase : {Phase::ringing, Phase::live, Phase::ended}) {
        if (raw == phaseRaw(phase))
            return phase;
    }
    return std::nullopt;
}

size_t qHash(CallState::Phase phase, size_t seed)
{
    return ::qHash(int(phase), seed);
}

CallState::CallState() = default;
CallState::CallState(const CallState& other) = default;
CallState::CallState(CallState&& other) noexcept = default;
CallState& CallState::operator=(const CallState& other) = default;
CallState& CallState::operator=(CallState&& other) noexcept = default;
CallState::~CallState() = default;
bool CallState::operator==(const CallState& other) const = default;

} // namespace pelmar
