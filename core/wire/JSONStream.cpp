#include "core/wire/JSONStream.h"

namespace pelmar {

bool JSONStream::Writer::yield(JSON value) const
{
    return m_channel.send(std::move(value));
}

void JSONStream::Writer::finish() const
{
    m_channel.close();
}

void JSONStream::Writer::fail(std::exception_ptr error) const
{
    m_channel.send(std::move(error));
    m_channel.close();
}

JSONStream::Writer JSONStream::Writer::ended()
{
    Writer writer;
    writer.m_channel.close();
    return writer;
}

JSONStream::JSONStream() = default;

JSONStream::~JSONStream()
{
    m_writer.m_token.cancel();
}

JSONStream::JSONStream(JSONStream&& other) noexcept : m_writer(std::exchange(other.m_writer, Writer::ended())) {}

JSONStream& JSONStream::operator=(JSONStream&& other) noexcept
{
    if (this != &other) {
        m_writer.m_token.cancel();
        m_writer = std::exchange(other.m_writer, Writer::ended());
    }
    return *this;
}

void JSONStream::cancel()
{
    m_writer.m_token.cancel();
    m_writer.m_channel.close();
}

QCoro::Task<std::optional<JSON>> JSONStream::next(CancelToken token)
{
    auto channel = m_writer.m_channel; // the stream may move while this waits
    auto item = co_await channel.receive(token);
    if (!item)
        co_return std::nullopt;
    if (auto* error = std::get_if<std::exception_ptr>(&*item))
        std::rethrow_exception(*error);
    co_return std::get<JSON>(std::move(*item));
}

} // namespace pelmar
