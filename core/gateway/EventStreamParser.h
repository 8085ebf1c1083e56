#pragma once

#include "core/gateway/GatewayEvent.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace pelmar {

// Reads the gateway's server-sent events: "data:" lines collect an event's
// JSON text, an empty line ends the event, every other line is ignored. An
// event whose data is not an object with a non-empty "channel" is dropped.
// One parser per connection.
class EventStreamParser {
public:
    // A line, or one event's data, longer than this is not accepted: the
    // parser stops and the stream is to be dropped.
    static constexpr qsizetype maxLineBytes = 16 * 1024 * 1024;

    // The events these bytes complete, in order.
    QList<GatewayEvent> feed(QByteArrayView bytes);
    // The event this line (without its line feed) completes.
    std::optional<GatewayEvent> line(QString text);

    // Set once a line or an event's data outgrew `maxLineBytes`; the parser
    // then takes nothing more.
    bool overflowed() const { return m_overflowed; }

private:
    // Appends the data of a "data:" line; false once the data outgrew the
    // bound.
    bool appendData(QByteArray data);
    std::optional<GatewayEvent> endEvent();

    QList<QByteArray> m_dataLines; // UTF-8, blanks trimmed
    qsizetype m_dataBytes = 0;
    QByteArray m_pending;
    bool m_overflowed = false;
};

} // namespace pelmar
