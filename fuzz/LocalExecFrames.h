#pragma once

// What the local-exec request parser must produce for a whole stream,
// worked out the plain way: cut at each pair of line feeds, a frame longer
// than the cap reported by its first bytes, an unfinished tail reported
// once it certainly passes the cap. Shared by the fuzz target and the
// corpus test, which both check that any chunking of a stream gives these
// events.
#include "core/localexec/LocalExecEventParser.h"

#include <QByteArrayView>
#include <QList>

namespace pelmar::fuzz {

inline QList<LocalExecEventParser::Event> expectedEvents(QByteArrayView stream, qint64 cap)
{
    using Event = LocalExecEventParser::Event;
    QList<Event> events;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = start; i + 1 < stream.size(); ++i) {
            if (stream[i] == '\n' && stream[i + 1] == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0) {
            const QByteArrayView tail = stream.sliced(start);
            const qsizetype held = tail.size() - (!tail.isEmpty() && tail.back() == '\n' ? 1 : 0);
            if (held > cap)
                events.append(Event::tooLarge(LocalExecEventParser::recoverRequestId(tail)));
            return events;
        }
        const QByteArrayView frame = stream.sliced(start, end - start);
        start = end + 2;
        if (frame.size() > cap)
            events.append(Event::tooLarge(LocalExecEventParser::recoverRequestId(frame)));
        else if (auto event = LocalExecEventParser::parseFrame(frame))
            events.append(*event);
    }
}

} // namespace pelmar::fuzz
