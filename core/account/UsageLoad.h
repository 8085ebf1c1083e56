#pragma once

#include "core/account/UsageSummary.h"

#include <optional>

namespace pelmar {

// How the store holds the account's usage: nothing known, a read running, the
// latest answer, or a failed read. While a read runs or after it fails the
// last known summary stays with the state, so views keep showing it.
class UsageLoad {
public:
    enum class Kind { Loading, Ready, Failed, Empty };

    UsageLoad() = default;
    static UsageLoad loading(std::optional<UsageSummary> previous) { return {Kind::Loading, std::move(previous)}; }
    static UsageLoad ready(UsageSummary summary) { return {Kind::Ready, std::move(summary)}; }
    static UsageLoad failed(std::optional<UsageSummary> previous) { return {Kind::Failed, std::move(previous)}; }
    static UsageLoad empty() { return {}; }

    Kind kind() const { return m_kind; }
    // The summary of `ready`, the previous one of `loading` and `failed`;
    // none for `empty`.
    const std::optional<UsageSummary>& summary() const { return m_summary; }
    // A summary is known and it is not an enterprise one.
    bool showsUsage() const { return m_summary && !m_summary->isEnterprise; }
    bool isLoading() const { return m_kind == Kind::Loading; }
    bool isFailed() const { return m_kind == Kind::Failed; }

    bool operator==(const UsageLoad&) const = default;

private:
    UsageLoad(Kind kind, std::optional<UsageSummary> summary) : m_kind(kind), m_summary(std::move(summary)) {}

    Kind m_kind = Kind::Empty;
    std::optional<UsageSummary> m_summary;
};

// The store's usage reads: each refresh is numbered, and an answer or a
// failure is applied only when no later refresh has started meanwhile, so an
// older answer never overwrites a newer one.
class UsageRefresh {
public:
    const UsageLoad& load() const { return m_load; }
    // The time of the last successful read, in milliseconds since 1970.
    std::optional<double> readAtMs() const { return m_readAtMs; }

    // A refresh starts: `loading` with the present summary; its number.
    quint64 begin();
    // No backend, or the store was reset.
    void clear();
    // Whether each was applied (false for an overtaken refresh).
    bool succeed(quint64 refresh, UsageSummary summary, double nowMs);
    bool fail(quint64 refresh);
    // Whether a refresh is due: not while one runs, not within 30 s of the
    // last successful read while ready.
    bool isStale(double nowMs) const;

private:
    UsageLoad m_load;
    std::optional<UsageSummary> m_previous;
    std::optional<double> m_readAtMs;
    quint64 m_count = 0;
};

} // namespace pelmar
