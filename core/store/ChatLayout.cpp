#include "core/store/ChatLayout.h"

#include "core/diagnostics/Trace.h"
#include "core/transcript/Rows.h"
#include "core/wire/JSONRead.h"

#include <algorithm>

namespace pelmar::ChatLayout {

namespace {

// Past this many rows changed in place, a changed stretch is announced as
// removed and inserted whole: the view redoes it at once.
constexpr qsizetype maxReplaced = 8;
// The most lines a kept tail lays out again; more are laid out whole.
constexpr qsizetype tailLines = 256;

} // namespace

Entry stampOffline(const Entry& entry, const QHash<QString, double>& stamps)
{
    const auto stampAt = stamps.constFind(entry.id);
    const std::optional<double> stamp = stampAt == stamps.cend() ? std::nullopt : std::optional(*stampAt);
    const std::optional<double> number = JSONRead::number(entry.raw, u"sentWhileOfflineAtMs");
    if ((!stamp && !number) || stamp == number)
        return entry;
    const JSON::Object* object = entry.raw.objectPtr();
    if (!object)
        return entry;
    JSON::Object changed = *object;
    if (stamp)
        changed.insert(QStringLiteral("sentWhileOfflineAtMs"), *stamp);
    else
        changed.remove(u"sentWhileOfflineAtMs");
    if (auto decoded = Entry::fromJSON(JSON(std::move(changed))))
        return *decoded;
    return entry;
}

namespace {

// Where a message's marker goes: after the last row of its own; none.
std::optional<qsizetype> markerPlace(const QList<ChatRow>& rows, const Marker& marker)
{
    const QString fileStem = marker.messageId + QStringLiteral("-file");
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const QString& id = rows[i].id();
        if (id == marker.messageId || id.startsWith(fileStem))
            return i + 1;
    }
    return std::nullopt;
}

void insertMarker(QList<ChatRow>& rows, qsizetype at, const Marker& marker)
{
    if (marker.failed)
        rows.insert(at, ChatRow::FailedSend{QStringLiteral("failed-") + marker.messageId, marker.messageId});
    else
        rows.insert(at, ChatRow::QueuedSend{QStringLiteral("queued-") + marker.messageId, marker.messageId});
}

// The entry as it is laid out, with its offline stamp.
Entry laidOut(const Entry& entry, const QHash<QString, double>& stamps)
{
    if (stamps.isEmpty() && !entry.raw.find(u"sentWhileOfflineAtMs"))
        return entry;
    return stampOffline(entry, stamps);
}

Chat::LayoutOptions optionsOf(const Input& input)
{
    return {input.calendar, input.isGroup, input.unreadAfter, input.dropStrays};
}

} // namespace

QList<qsizetype> addMarkers(QList<ChatRow>& rows, const QList<Marker>& markers)
{
    QList<qsizetype> places;
    for (const Marker& marker : markers) {
        if (const auto at = markerPlace(rows, marker)) {
            insertMarker(rows, *at, marker);
            places.append(*at);
        }
    }
    return places;
}

Settings settingsOf(const Input& input)
{
    return {input.isGroup,         input.unreadAfter,          input.dropStrays,
            input.calendar.identifier(), input.calendar.timeZone(), input.offlineStamps};
}

Output build(const Input& input)
{
    Output output;
    output.generation = input.generation;

    // The lines are copied only where one takes an offline stamp, and the
    // outbox's entries joined on here, off the store's thread.
    QList<Entry> entries = input.transcript;
    if (!input.offlineStamps.isEmpty() || !input.pending.isEmpty())
        entries.reserve(input.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& entry = std::as_const(entries)[i];
        if (input.offlineStamps.isEmpty() && !entry.raw.find(u"sentWhileOfflineAtMs"))
            continue;
        Entry stamped = stampOffline(entry, input.offlineStamps);
        entries[i] = std::move(stamped);
    }
    for (const Entry& entry : input.pending)
        entries.append(laidOut(entry, input.offlineStamps));

    const QString label = QStringLiteral("laying out ") + input.chatId + QStringLiteral(", ")
        + QString::number(entries.size()) + QStringLiteral(" lines");
    Trace::mark(label);
    const Chat::LayoutOptions options = optionsOf(input);
    // A layout with a thread open keeps no tail: the thread's rows are laid
    // out whole with every change.
    const std::optional<qsizetype> markLimit =
        input.openThread ? std::nullopt : std::optional(input.transcript.size());
    // Rows, run flags and thread roots come from one reading of the entries.
    Chat::Layout layout =
        Trace::measure([&] { return label; }, [&] { return Chat::fullLayout(entries, options, markLimit); });
    output.rows = std::move(layout.rows);
    const QList<qsizetype> markers = addMarkers(output.rows, input.markers);
    // A marker that went in above a place to start again moved the rows
    // below it.
    if (layout.tail && !markers.isEmpty()
        && *std::min_element(markers.cbegin(), markers.cend()) < layout.tail->marks.constLast().row)
        layout.tail.reset();
    output.tail = std::move(layout.tail);
    output.settings = settingsOf(input);
    output.runFlags = std::move(layout.runFlags);
    output.threadRoots = std::move(layout.threadRoots);

    if (input.openThread) {
        QList<ChatRow> thread = Chat::threadRows(*input.openThread, entries, options);
        addMarkers(thread, input.markers);
        output.threadRows = std::move(thread);
    }
    return output;
}

std::optional<Chat::TailChange> relayOut(Chat::Tail& tail, const Input& input, qsizetype unchangedBefore,
                                         const QList<ChatRow>& rows)
{
    // Many new lines (a page read in) are laid out whole, off the store's
    // thread for a big chat.
    if (input.openThread || tail.from > input.transcript.size() || input.size() - tail.from > tailLines)
        return std::nullopt;
    // The entries from the tail's first place on, as they are laid out.
    QList<Entry> late;
    late.reserve(input.size() - tail.from);
    for (qsizetype i = tail.from; i < input.transcript.size(); ++i)
        late.append(laidOut(input.transcript[i], input.offlineStamps));
    for (const Entry& entry : input.pending)
        late.append(laidOut(entry, input.offlineStamps));
    // Each marker goes after its message's last row, which stands below the
    // cut: one above it would be a row the cut keeps.
    auto markRows = [&](QList<ChatRow>& fresh) {
        for (const Marker& marker : input.markers) {
            const auto at = markerPlace(fresh, marker);
            if (!at)
                return false;
            insertMarker(fresh, *at, marker);
        }
        return true;
    };
    return Chat::relayOut(tail, input.transcript, late, unchangedBefore, input.transcript.size(), optionsOf(input),
                          rows, markRows);
}

QList<RowsChange> diff(const QList<ChatRow>& shown, const QList<ChatRow>& now)
{
    if (shown.isEmpty())
        return now.isEmpty() ? QList<RowsChange>{} : QList<RowsChange>{RowsChange::reset()};
    const qsizetype shorter = std::min(shown.size(), now.size());
    qsizetype head = 0;
    while (head < shorter && shown[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && shown[shown.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const qsizetype gone = shown.size() - head - tail;
    const qsizetype come = now.size() - head - tail;
    if (gone == 0 && come == 0)
        return {};
    if (gone == 0)
        return {RowsChange::inserted(head, come)};
    if (come == 0)
        return {RowsChange::removed(head, gone)};

    const qsizetype overlap = std::min(gone, come);
    QList<RowsChange> changes;
    for (qsizetype i = 0; i < overlap; ++i) {
        if (shown[head + i] == now[head + i])
            continue;
        if (changes.size() == maxReplaced)
            return {RowsChange::removed(head, gone), RowsChange::inserted(head, come)};
        changes.append(RowsChange::replaced(head + i));
    }
    if (come > gone)
        changes.append(RowsChange::inserted(head + overlap, come - gone));
    else if (gone > come)
        changes.append(RowsChange::removed(head + overlap, gone - come));
    return changes;
}

} // namespace pelmar::ChatLayout
