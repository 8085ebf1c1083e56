#pragma once

#include "core/localexec/LocalExec.h"
#include "core/wire/JSON.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// Cuts the local-execution request stream into frames: every byte up to a
// pair of line feeds (a carriage return is an ordinary byte), whose "data:"
// lines joined by line feeds are one JSON document.
//
// One parser serves one connection. It keeps one growing buffer and resumes
// the search for a frame end where the last one stopped, so a frame that
// arrives in many chunks is scanned once; the buffer grows in place where
// the system can, and a large frame is read where it lies, without a copy. A frame longer than the cap is
// reported as soon as that is certain and skipped as its bytes arrive, and
// parsing picks up again right after its end: the frames that follow it are
// never lost, and whether a frame fits does not depend on how its bytes
// were chunked.
class LocalExecEventParser {
public:
    struct Event {
        enum class Kind { Frame, TooLarge, Unreadable };
        Kind kind = Kind::Frame;
        // The frame's value (Frame).
        JSON value;
        // The request id found in the first bytes of a frame too long to
        // read (TooLarge), when there was one.
        std::optional<QString> requestId;
        // A large upload's "bytesBase64" (a megabyte or more) as the UTF-8
        // bytes it came in, left out of `value` (Frame): megabytes of text
        // are neither converted nor copied on their way to be decoded.
        std::optional<QByteArray> bytesBase64;

        static Event frame(JSON value, std::optional<QByteArray> bytesBase64 = std::nullopt)
        {
            return {Kind::Frame, std::move(value), std::nullopt, std::move(bytesBase64)};
        }
        static Event tooLarge(std::optional<QString> id) { return {Kind::TooLarge, {}, std::move(id), {}}; }
        static Event unreadable() { return {Kind::Unreadable, {}, std::nullopt, {}}; }
        bool operator==(const Event&) const = default;
    };

    explicit LocalExecEventParser(qint64 cap = LocalExec::maxFrameBytes) : m_cap(cap) {}

    // The events completed by `chunk`, in stream order.
    QList<Event> feed(QByteArrayView chunk);

    // A frame without data lines gives none.
    static std::optional<Event> parseFrame(QByteArrayView frame);
    // The request id named in the first 4096 bytes, if any.
    static std::optional<QString> recoverRequestId(QByteArrayView bytes);

    qint64 cap() const { return m_cap; }
    // Bytes held for the frame in progress.
    qsizetype buffered() const { return m_buffer.size() - m_start; }

private:
    void append(QByteArrayView chunk);
    // Has the system map the large buffer's pages up to a little past
    // `end` at once, rather than fault them in one by one.
    void makePresent(qsizetype end);
    void compact();
    // The event of the frame ending at `end`, which is large: its bytes are
    // handed to the JSON reader as they lie, and what follows the frame
    // moves to a buffer of its own.
    std::optional<Event> takeLargeFrame(qsizetype end);
    // Skips bytes of an over-long frame up to its end; the rest of `chunk`
    // after that end, or nothing while the end is still ahead.
    QByteArrayView skipOverLong(QByteArrayView chunk);

    QByteArray m_buffer;
    // Where the unconsumed bytes begin in `m_buffer`.
    qsizetype m_start = 0;
    // Where the search for the next frame end resumes.
    qsizetype m_scanFrom = 0;
    // Whether the frame in progress holds a line feed of its own (it then
    // has more than one line): known from the search, so a frame of one line
    // is not looked through again.
    bool m_frameHasLineFeed = false;
    bool m_discarding = false;
    // While discarding: the last byte skipped was a line feed, which may be
    // the first of the pair that ends the frame.
    bool m_pendingLineFeed = false;
    qint64 m_cap;
    // The large buffer whose pages are mapped up to `m_presentBytes` from
    // its start, as far as this parser asked for them.
    const char* m_presentBlock = nullptr;
    qsizetype m_presentBytes = 0;
};

} // namespace pelmar
