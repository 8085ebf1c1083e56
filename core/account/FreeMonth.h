#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

// The one free month an account may claim, and what the service said.
namespace FreeMonth {

struct Outcome {
    enum class Kind { Started, Running, NotNeeded, HadTrial, Unavailable, Failed };

    Kind kind = Kind::Unavailable;
    // When the month ends; only for `Started` and `Running`.
    std::optional<double> endsAtMs;

    static Outcome started(std::optional<double> endsAtMs) { return {Kind::Started, endsAtMs}; }
    static Outcome running(std::optional<double> endsAtMs) { return {Kind::Running, endsAtMs}; }
    static Outcome notNeeded() { return {Kind::NotNeeded, std::nullopt}; }
    static Outcome hadTrial() { return {Kind::HadTrial, std::nullopt}; }
    static Outcome unavailable() { return {Kind::Unavailable, std::nullopt}; }
    static Outcome failed() { return {Kind::Failed, std::nullopt}; }

    bool operator==(const Outcome&) const = default;

    // The answer's "outcome" (exact: "started", "running", "not_needed",
    // "had_trial"; anything else is unavailable) and "endsAt".
    static Outcome fromJSON(const JSON& answer);
    // Started, running, not needed or had its trial.
    bool isSettled() const;
};

inline const QString path = QStringLiteral("billing/free-month");

// The account-API call of the agent backend: a desktop-API path, a method
// and a body in, the answer out; throws when the call fails.
using CallAPI = std::function<QCoro::Task<JSON>(QString, std::optional<QString>, std::optional<JSON>)>;

// POSTs an empty object to `path`; a failed call is `Failed`. Never throws.
QCoro::Task<Outcome> claim(CallAPI callAPI);

} // namespace FreeMonth

} // namespace pelmar
