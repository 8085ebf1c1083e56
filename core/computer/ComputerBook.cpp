/*
 * Keeps the last status of each tracked computer, along with its watchers and the requests in
 * flight. A read holds a numbered attempt and may file its answer only while that number is
 * current; a start request holds the book's generation, which a reset raises. Statuses from reads,
 * starts and pushes all end in recordStatus, which also moves the computer to the newest end of
 * `order`. Pruning begins at the other end. `entries` and `order` must always hold the same ids.
 */
#include "core/computer/ComputerBook.h"

#include <QHashFunctions>

#include <array>

namespace pelmar {

namespace {

// Indexed by the enum's value, so the names must stay in the order of ComputerReadState.
constexpr std::array<const char16_t*, 3> readStateNames{u"unknown", u"known", u"error"};

} // namespace

QString rawValue(ComputerReadState state)
{
    return QString::fromUtf16(readStateNames[size_t(state)]);
}

std::optional<ComputerReadState> computerReadStateFromRaw(QStringView raw)
{
    for (size_t i = 0; i < readStateNames.size(); ++i) {
        if (raw == QStringView(readStateNames[i]))
            return ComputerReadState(i);
    }
    return std::nullopt;
}

size_t qHash(ComputerReadState state, size_t seed)
{
    return ::qHash(QStringView(readStateNames[size_t(state)]), seed);
}

// Queries -------------------------------------------------------------------

const ComputerBook::Entry* ComputerBook::entry(const std::optional<QString>& id) const
{
    if (!id)
        return nullptr;
    auto it = entries.constFind(*id);
    // The pointer leads into `entries`, so it must not be used after an insertion or removal
    // there.
    return it == entries.cend() ? nullptr : &*it;
}

std::optional<BoxStatus> ComputerBook::status(const std::optional<QString>& id) const
{
    const Entry* e = entry(id);
    return e ? e->status : std::nullopt;
}

ComputerReadState ComputerBook::readState(const std::optional<QString>& id) const
{
    const Entry* e = entry(id);
    if (!e)
        return ComputerReadState::unknown;
    // A held status outranks `settled`. Without one, known means that a read was answered and
    // there was no status to give.
    if (e->status)
        return ComputerReadState::known;
    return e->settled.value_or(ComputerReadState::unknown);
}

ComputerPhase ComputerBook::phase(const std::optional<QString>& id) const
{
    const Entry* e = entry(id);
    if (!e)
        return computerPhase(nullptr, false);
    return computerPhase(e->status, e->ensuring);
}

bool ComputerBook::isEnsuring(const std::optional<QString>& id) const
{
    const Entry* e = entry(id);
    return e && e->ensuring;
}

bool ComputerBook::isWatched(const QString& id) const
{
    const Entry* e = entry(id);
    return e && e->watchers > 0;
}

QStringList ComputerBook::watchedIds(const QStringList& ids) const
{
    QStringList watched;
    for (const QString& id : ids) {
        if (isWatched(id))
            watched.append(id);
    }
    return watched;
}

std::optional<BoxStatus> ComputerBook::latestStatus() const
{
    // Walks back from the newest end and passes over computers that are tracked but have no status
    // yet.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (const Entry* e = entry(*it); e && e->status)
            return e->status;
    }
    return std::nullopt;
}

std::pair<QStringList, QStringList> ComputerBook::watchedDemanded() const
{
    const QStringList watched = watchedIds(order);
    QStringList wanted;
    for (const QString& id : watched) {
        if (demanded.contains(id))
            wanted.append(id);
    }
    return {watched, wanted};
}

// Changes -------------------------------------------------------------------

void ComputerBook::track(const QString& id)
{
    // Tracking an id again does not renew its place in `order`; only a recorded status does.
    if (entries.contains(id))
        return;
    entries.insert(id, Entry{});
    order.append(id);
    // The new id is spared because its caller has not yet marked it as watched or in use, and
    // looks it up right afterwards.
    prune(&id);
}

void ComputerBook::prune(const QString* keep)
{
    if (entries.size() <= capacity)
        return;
    // Walks a copy, since the loop removes ids from `order`. Pinned entries are passed over, so
    // the book can stay above its capacity when too few others are left.
    const QStringList oldestFirst = order;
    for (const QString& id : oldestFirst) {
        if (keep && id == *keep)
            continue;
        auto it = entries.constFind(id);
        if (it == entries.cend() || it->isPinned())
            continue;
        entries.erase(it);
        order.removeAll(id);
        if (entries.size() <= capacity)
            return;
    }
}

void ComputerBook::watch(const QString& id)
{
    // Must come first: entries[id] alone would create an entry that `order` does not know.
    track(id);
    entries[id].watchers += 1;
}

void ComputerBook::unwatch(const QString& id)
{
    auto it = entries.find(id);
    // An unwatch without a matching watch is ignored, which keeps the count from going below zero.
    if (it == entries.end() || it->watchers <= 0)
        return;
    it->watchers -= 1;
    prune();
}

void ComputerBook::recordStatus(const BoxStatus& status, const QString& id)
{
    // The id inside the status wins: an answer naming "b" to a request about "a" is filed under
    // "b".
    const QString key = status.agentId.value_or(id);
    track(key);
    Entry& e = entries[key];
    e.status = status;
    e.settled.reset();
    // Disk pressure follows the latest recorded status, whichever computer it is for, so a status
    // without that member clears it.
    diskPressure.reset();
    if (const JSON* pressure = status.raw.objectPtr() ? status.raw.find(u"diskPressure") : nullptr;
        pressure && !pressure->isNull())
        diskPressure = *pressure;
    // Removing the key before appending it keeps each id in the list once.
    order.removeAll(key);
    order.append(key);
}

std::optional<qint64> ComputerBook::beginRead(const QString& id)
{
    track(id);
    auto it = entries.find(id);
    // One read at a time for each computer: while `reading` is set, a further caller gets no
    // token.
    if (it == entries.end() || it->reading)
        return std::nullopt;
    const qint64 token = it->readAttempt + 1;
    it->readAttempt = token;
    // A retry wipes the old error, so readState gives unknown while the new read runs.
    if (!it->status && it->settled == ComputerReadState::error)
        it->settled.reset();
    it->reading = token;
    return token;
}

void ComputerBook::endRead(const QString& id, qint64 token)
{
    auto it = entries.find(id);
    // Only the read that holds the slot may free it. If a push voids read 5 and read 7 then
    // begins, the end of read 5 leaves 7 in place.
    if (it != entries.end() && it->reading == token)
        it->reading.reset();
}

void ComputerBook::settleRead(const QString& id, qint64 token, ComputerReadState outcome)
{
    auto it = entries.find(id);
    // Ignores an overtaken read, and any outcome once a status is held, so a failed refresh does
    // not hide what is already known.
    if (it == entries.end() || it->readAttempt != token || it->status)
        return;
    it->settled = outcome;
}

void ComputerBook::finishRead(const QString& id, qint64 token, const std::optional<BoxStatus>& status)
{
    endRead(id, token);
    if (status) {
        // An overtaken answer is not recorded; it falls through to settleRead, which turns down
        // the same stale token.
        if (const Entry* e = entry(id); e && e->readAttempt == token) {
            recordStatus(*status, id);
            return;
        }
    }
    // An answer without a status means the computer is known to have none.
    settleRead(id, token, ComputerReadState::known);
}

void ComputerBook::failRead(const QString& id, qint64 token)
{
    endRead(id, token);
    settleRead(id, token, ComputerReadState::error);
}

void ComputerBook::lateReadStatus(const QString& id, qint64 token, const std::optional<BoxStatus>& status)
{
    if (!status)
        return;
    // endRead and failRead leave `readAttempt` alone, so a status arriving after its read was
    // given up still counts and clears the error, unless a newer read, a push or a reset has
    // raised the number.
    if (const Entry* e = entry(id); e && e->readAttempt == token)
        recordStatus(*status, id);
}

std::optional<qint64> ComputerBook::beginEnsure(const QString& id)
{
    track(id);
    // Noted before the test for a start in flight, so the demand is remembered even when this call
    // returns none.
    demanded.insert(id);
    auto it = entries.find(id);
    if (it == entries.end() || it->ensuring)
        return std::nullopt;
    it->ensuring = true;
    return generation;
}

void ComputerBook::endEnsure(const QString& id, qint64 started, const std::optional<BoxStatus>& status, bool failed)
{
    auto it = entries.find(id);
    if (it != entries.end())
        it->ensuring = false;
    // A reset since the start voids the answer, both its status and its failure.
    if (started != generation)
        return;
    if (status) {
        recordStatus(*status, id);
        return;
    }
    it = entries.find(id);
    // A failed start shows as a read error only where no status is held.
    if (failed && it != entries.end() && !it->status && it->settled != ComputerReadState::error)
        it->settled = ComputerReadState::error;
}

void ComputerBook::lateEnsureStatus(const QString& id, qint64 started, const std::optional<BoxStatus>& status)
{
    if (status && started == generation)
        recordStatus(*status, id);
}

void ComputerBook::applyPushedStatus(const BoxStatus& status, const std::optional<QString>& id)
{
    // A pushed status that names no agent is filed under the caller's id, and dropped when there
    // is none either.
    const std::optional<QString> key = status.agentId ? status.agentId : id;
    if (!key)
        return;
    track(*key);
    if (auto it = entries.find(*key); it != entries.end()) {
        // A read in flight can no longer file its answer.
        it->readAttempt += 1;
        // Frees the slot, so a new read can begin before the old one has returned.
        it->reading.reset();
    }
    recordStatus(status, *key);
}

void ComputerBook::setDiskPressure(const std::optional<JSON>& value)
{
    if (value && !value->isNull())
        diskPressure = value;
    else
        diskPressure.reset();
}

std::pair<QStringList, QStringList> ComputerBook::catchUp()
{
    const QStringList watched = watchedIds(order);
    // Voids the reads in flight of watched computers, so beginRead can hand out new tokens at
    // once. Their statuses stay and can be shown until fresh ones arrive.
    for (const QString& id : watched) {
        Entry& e = entries[id];
        e.readAttempt += 1;
        e.reading.reset();
    }
    QStringList wanted;
    for (const QString& id : watched) {
        if (demanded.contains(id))
            wanted.append(id);
    }
    return {watched, wanted};
}

void ComputerBook::invalidate(bool keepDemanded)
{
    generation += 1;
    // Only `entries` shrinks inside the loop; `order` is being walked and is trimmed afterwards.
    for (const QString& id : std::as_const(order)) {
        auto it = entries.find(id);
        if (it == entries.end())
            continue;
        if (it->watchers != 0) {
            Entry blank;
            blank.watchers = it->watchers;
            // The attempt number keeps rising through a reset. Starting again from 0 could give a
            // new read the token of an old one still under way: with 3 in flight, the blank entry
            // holds 4 and the next read gets 5. The watcher count is carried over so that later
            // unwatch calls still balance.
            blank.readAttempt = it->readAttempt + 1;
            *it = blank;
        } else {
            entries.erase(it);
        }
    }
    order.removeIf([this](const QString& id) { return !entries.contains(id); });
    // Unwatched entries are gone by now, so kept demand survives only for computers that are being
    // watched.
    if (keepDemanded)
        demanded.removeIf([this](const QString& id) { return !entries.contains(id); });
    else
        demanded.clear();
    diskPressure.reset();
}

} // namespace pelmar
