#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Channel.h"
#include "core/wire/JSON.h"

#include <exception>
#include <optional>
#include <variant>

#include <qcorotask.h>

namespace pelmar {

// An asynchronous sequence of JSON values that may end with an error. The
// producer (a task feeding it through a `Writer`) buffers without limit; the
// one reader takes values with `next`. The stream owns the work behind it:
// destroying it, `cancel`, or assigning another stream over it cancels the
// producer's token. A moved-from stream is an ended one that owns nothing.
class JSONStream {
public:
    class Writer {
    public:
        // False once the stream has ended.
        bool yield(JSON value) const;
        // Ends the stream normally.
        void finish() const;
        // Ends the stream with `error`, rethrown to the reader after the
        // values already yielded.
        void fail(std::exception_ptr error) const;
        // Cancelled when the reader is gone or gave up.
        CancelToken cancelled() const { return m_token; }

    private:
        friend class JSONStream;
        // A writer of a stream that has already ended.
        static Writer ended();
        Channel<std::variant<JSON, std::exception_ptr>> m_channel;
        CancelToken m_token;
    };

    JSONStream();
    ~JSONStream();
    JSONStream(JSONStream&& other) noexcept;
    JSONStream& operator=(JSONStream&& other) noexcept;
    JSONStream(const JSONStream&) = delete;
    JSONStream& operator=(const JSONStream&) = delete;

    Writer writer() const { return m_writer; }

    // The next value; none when the stream ended normally. Rethrows the
    // stream's error, and throws `CancelledError` when `token` is cancelled.
    QCoro::Task<std::optional<JSON>> next(CancelToken token = {});
    // Stops the producer; `next` then answers what is still buffered.
    void cancel();

private:
    Writer m_writer;
};

} // namespace pelmar
