/*
 * Keeps a local list of trays in step with the service by combining full reads with single events.
 * A read runs from beginRead to finishRead with the number that beginRead returned; events
 * received in between are both applied at once, if the list is loaded, and buffered. The answer
 * then replaces the list, with the buffered events applied on top of it.
 */
#include "core/transcript/TrayList.h"

#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

QList<Tray> decodeTrays(const JSON& list)
{
    QList<Tray> trays;
    if (const JSON::Array* elements = list.arrayPtr())
        for (const JSON& element : *elements)
            if (auto tray = Tray::fromJSON(element))
                trays.append(std::move(*tray));
    return trays;
}

} // namespace

QList<Tray> TrayList::applying(const JSON& event, const QList<Tray>& trays)
{
    const QString* type = JSONRead::string(event, u"type");
    if (!type)
        return trays;
    // A snapshot replaces the whole list; if its trays are not an array, the list becomes empty.
    if (*type == u"snapshot")
        return decodeTrays(JSONRead::at(event, u"trays"));
    if (*type == u"pushed") {
        const JSON* value = event.find(u"tray");
        const auto tray = value ? Tray::fromJSON(*value) : std::nullopt;
        if (!tray)
            return trays;
        QList<Tray> result = trays;
        // A tray with a known id is replaced where it stands, so the order holds; a new one goes
        // to the end.
        const auto same = std::find_if(result.begin(), result.end(), [&](const Tray& t) { return t.id == tray->id; });
        if (same != result.end())
            *same = *tray;
        else
            result.append(*tray);
        return result;
    }
    if (*type == u"dismissed") {
        const auto id = JSONRead::text(event, u"id");
        if (!id)
            return trays;
        QList<Tray> result = trays;
        result.removeIf([&](const Tray& t) { return t.id == *id; });
        return result;
    }
    if (*type == u"cleared")
        return {};
    return trays;
}

void TrayList::receive(const JSON& event)
{
    // Buffering comes before the loaded test, so that events arriving ahead of the first fill
    // still count once the answer is in.
    if (buffered)
        buffered->append(event);
    if (!loaded && !(event.objectPtr() && JSONRead::hasText(event, u"type", u"snapshot")))
        return;
    loaded = true;
    trays = applying(event, trays);
}

qint64 TrayList::beginRead()
{
    ++readSeq;
    // Opening a read drops the buffer of an earlier one. After reads 1 and 2 are opened, the
    // answer to 1 is ignored and leaves the buffer of 2 alone.
    buffered = QList<JSON>();
    return readSeq;
}

void TrayList::finishRead(qint64 seq, const std::optional<JSON>& answer)
{
    if (seq != readSeq || !buffered)
        return;
    const QList<JSON> events = std::move(*buffered);
    buffered.reset();
    // A failed read leaves the trays as the events have made them.
    if (!answer || !answer->arrayPtr())
        return;
    QList<Tray> result = decodeTrays(*answer);
    // The answer may be older than these events: a tray dismissed meanwhile can still be in it,
    // and the replay removes it. Replaying an event the answer already reflects does no harm,
    // since trays are matched by id.
    for (const JSON& event : events)
        result = applying(event, result);
    trays = std::move(result);
    loaded = true;
}

void TrayList::dismiss(const QString& id)
{
    trays.removeIf([&](const Tray& t) { return t.id == id; });
}

QList<Tray> TrayList::errorTrays(const std::optional<QString>& agentId) const
{
    QList<Tray> result;
    if (!agentId)
        return result;
    for (const Tray& tray : trays)
        if (JSONRead::is(tray.kind, u"error") && tray.agentId && *tray.agentId == *agentId)
            result.append(tray);
    return result;
}

} // namespace pelmar
