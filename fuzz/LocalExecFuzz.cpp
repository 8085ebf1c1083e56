// libFuzzer entry for the local-exec request parser: the input's length
// picks a chunk size, and the stream fed in such chunks must give
// exactly the events of the whole stream cut the plain way, with a small
// cap so that over-long frames, their skipping and resynchronisation are
// exercised on short inputs.
#include "LocalExecFrames.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr qint64 cap = 4096;
    const qsizetype step = 1 + qsizetype(size % 97);
    const QByteArrayView stream(reinterpret_cast<const char*>(data), qsizetype(size));
    pelmar::LocalExecEventParser parser(cap);
    QList<pelmar::LocalExecEventParser::Event> events;
    for (qsizetype i = 0; i < stream.size(); i += step)
        events += parser.feed(stream.sliced(i, std::min(step, stream.size() - i)));
    if (events != pelmar::fuzz::expectedEvents(stream, cap))
        std::abort();
    return 0;
}
