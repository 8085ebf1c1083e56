#pragma once

#include "core/base/Error.h"
#include "core/wire/JSON.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace pelmar {

// Connect-protocol envelopes: one flag byte, a 4-byte big-endian payload
// length, then the payload (UTF-8 JSON). Flag bit 0x02 marks the end of the
// stream; every other bit is ignored (nothing is ever compressed).
//
// A value cuts one response body into frames; bytes of an incomplete
// envelope wait in `buffer` for the next feed. The body's last frame is its
// end envelope, or an envelope announced longer than `maxPayloadBytes`;
// nothing after it is read.
struct ConnectEnvelopes {
    struct Frame {
        enum class Kind { Message, End, TooLarge };
        Kind kind = Kind::Message;
        JSON message;                 // a message's payload
        std::optional<QString> error; // an end frame's error, when the server reported one
        quint32 announced = 0;        // a too-large envelope's announced length

        static Frame makeMessage(JSON value)
        {
            Frame frame;
            frame.message = std::move(value);
            return frame;
        }
        static Frame makeEnd(const std::optional<QString>& error = std::nullopt)
        {
            Frame frame;
            frame.kind = Kind::End;
            frame.error = error;
            return frame;
        }
        static Frame makeTooLarge(quint32 length)
        {
            Frame frame;
            frame.kind = Kind::TooLarge;
            frame.announced = length;
            return frame;
        }
        bool operator==(const Frame&) const = default;
    };

    // Payloads longer than this end the stream (the stream call fails with
    // `ConnectFrameTooLarge`) instead of being waited for: a peer that
    // announces 4 GiB must not make the client buffer it.
    static constexpr quint32 maxPayloadBytes = 16 * 1024 * 1024;

    QByteArray buffer;
    // Set once the last frame was cut; later bytes are dropped unread.
    bool finished = false;

    // The envelope carrying `value` as a request message (compact JSON,
    // sorted keys; "{}" when the value can't be written).
    static QByteArray frame(const JSON& value);

    // Appends the bytes, then returns every frame now complete, in arrival
    // order, up to and including the last one (an end frame, or a too-large
    // frame in place of the oversized envelope).
    QList<Frame> feed(char byte);
    QList<Frame> feed(QByteArrayView bytes);

    // The text of an end-of-stream "error" member: its non-empty "message",
    // else its non-empty "code", else "the stream failed".
    static QString errorText(const JSON& error);
};

// A response that stopped without its end-of-stream envelope.
class ConnectStreamCut : public Error {
public:
    ConnectStreamCut();
};

// An envelope longer than `ConnectEnvelopes::maxPayloadBytes`.
class ConnectFrameTooLarge : public Error {
public:
    explicit ConnectFrameTooLarge(quint32 length);
};

} // namespace pelmar
