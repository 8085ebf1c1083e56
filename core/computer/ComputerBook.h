#pragma once

#include "core/computer/BoxStatus.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelmar {

// Whether a computer's status is known.
enum class ComputerReadState { unknown, known, error };

QString rawValue(ComputerReadState state);
std::optional<ComputerReadState> computerReadStateFromRaw(QStringView raw);
size_t qHash(ComputerReadState state, size_t seed = 0);

// Everything the client knows about the agents' cloud computers: per agent
// the last status, the outcome of the last read, the read or start request
// in flight and how many holders watch it. A plain value, changed only on
// the main thread by the operations below.
//
// Stale answers are dropped: every status read carries a token (the entry's
// attempt number) and every start request the book's generation, so an
// answer that arrives after a newer read, a pushed status or a reconnection
// files nothing.
struct ComputerBook {
    struct Entry {
        std::optional<BoxStatus> status;
        // The outcome of the last read that ended without filing a status.
        std::optional<ComputerReadState> settled;
        qint64 readAttempt = 0; // only grows
        std::optional<qint64> reading;
        bool ensuring = false;
        int watchers = 0;

        // Watched, reading or starting: never evicted.
        bool isPinned() const { return watchers != 0 || reading || ensuring; }

        bool operator==(const Entry&) const = default;
    };

    // Entries kept before the oldest unpinned ones are evicted.
    static constexpr qsizetype capacity = 32;

    QHash<QString, Entry> entries;
    // Ids by recency, the most recent last.
    QStringList order;
    // Computers asked to start during this connection.
    QSet<QString> demanded;
    qint64 generation = 0;
    // The "diskPressure" part of the last filed status; never JSON null.
    std::optional<JSON> diskPressure;

    // Queries.
    const Entry* entry(const std::optional<QString>& id) const;
    std::optional<BoxStatus> status(const std::optional<QString>& id) const;
    ComputerReadState readState(const std::optional<QString>& id) const;
    ComputerPhase phase(const std::optional<QString>& id) const;
    bool isEnsuring(const std::optional<QString>& id) const;
    bool isWatched(const QString& id) const;
    QStringList watchedIds(const QStringList& ids) const;
    // The status of the most recently filed entry that has one.
    std::optional<BoxStatus> latestStatus() const;
    // The watched ids of `order`, and those of them that were demanded.
    std::pair<QStringList, QStringList> watchedDemanded() const;

    // Changes.
    // Makes a blank entry for a new id, then prunes; the id being tracked is
    // never the one evicted, so the book may go over capacity while all
    // older entries are pinned.
    void track(const QString& id);
    // Evicts the oldest unpinned entries until at most `capacity` remain.
    void prune() { prune(nullptr); }
    void watch(const QString& id);
    void unwatch(const QString& id);
    // Files under the status's own agent when it names one.
    void recordStatus(const BoxStatus& status, const QString& id);
    // The read's token, or none when a read is already in flight.
    std::optional<qint64> beginRead(const QString& id);
    void endRead(const QString& id, qint64 token);
    void settleRead(const QString& id, qint64 token, ComputerReadState outcome);
    void finishRead(const QString& id, qint64 token, const std::optional<BoxStatus>& status);
    void failRead(const QString& id, qint64 token);
    void lateReadStatus(const QString& id, qint64 token, const std::optional<BoxStatus>& status);
    // The generation to carry, or none when a start is already in flight.
    std::optional<qint64> beginEnsure(const QString& id);
    void endEnsure(const QString& id, qint64 generation, const std::optional<BoxStatus>& status, bool failed);
    void lateEnsureStatus(const QString& id, qint64 generation, const std::optional<BoxStatus>& status);
    void applyPushedStatus(const BoxStatus& status, const std::optional<QString>& id);
    void setDiskPressure(const std::optional<JSON>& value);
    // Ends every watched read; the ids to read again and to start again.
    std::pair<QStringList, QStringList> catchUp();
    // A new connection: stale starts, only watched entries kept (blank).
    void invalidate(bool keepDemanded);

    bool operator==(const ComputerBook&) const = default;

private:
    void prune(const QString* keep);
};

} // namespace pelmar
