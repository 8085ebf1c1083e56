#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// The reported state of an agent's cloud computer: the answer of a status
// read, of a start request, or a status pushed on the event stream.
struct BoxStatus {
    // A step the agent has asked the user to do on the computer.
    struct Handoff {
        QString requestId; // never empty
        QString instruction;
        // A screenshot of the step, kept only as a base64 data URL of a
        // common picture type and of bounded size.
        std::optional<QString> snapshotDataUrl;

        // None unless `value` is an object with a non-empty "requestId".
        static std::optional<Handoff> decode(const JSON& value);

        bool operator==(const Handoff&) const = default;
    };

    std::optional<QString> agentId;
    // The run state in the service's words; "absent" when none was sent.
    QString state;
    // The screen page address, exactly as sent (also when empty).
    std::optional<QString> vncUrl;
    std::optional<double> pullPercent;
    std::optional<Handoff> handoff;
    // The whole status as received; other readers take further keys from it.
    JSON raw;

    // None unless `value` is an object.
    static std::optional<BoxStatus> decode(const JSON& value);

    // The screen page address while the computer runs and has one.
    std::optional<QString> screenURL() const;
    // Any "pull" member but null marks an image pull, whatever its shape.
    bool isPulling() const;

    bool operator==(const BoxStatus&) const = default;
};

// The largest snapshot a status may carry (in UTF-16 code units of the URL).
inline constexpr qsizetype maxSnapshotDataUrl = 8 * 1024 * 1024;

// The one word every screen derives from a computer status.
enum class ComputerPhase { pulling, running, local, starting, sleeping, off };

QString rawValue(ComputerPhase phase);
std::optional<ComputerPhase> computerPhaseFromRaw(QStringView raw);
size_t qHash(ComputerPhase phase, size_t seed = 0);

// The phase of a computer from its last status (none when unknown) and
// whether a start request for it is in flight: a pull outranks everything, a
// running report outranks a start in flight, and a start in flight outranks
// a hibernated report.
ComputerPhase computerPhase(const BoxStatus* status, bool ensuring);
inline ComputerPhase computerPhase(const std::optional<BoxStatus>& status, bool ensuring)
{
    return computerPhase(status ? &*status : nullptr, ensuring);
}

} // namespace pelmar
