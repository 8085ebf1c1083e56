// libFuzzer entry for the JSON reader: any bytes either read as a value or
// fail with JSONError, and a value read writes out as text that reads back
// as an equal value (every number read is finite, so it can be written).
#include "core/wire/JSON.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const pelmar::JSON value = pelmar::JSON::parseData(bytes);
        if (!(pelmar::JSON::parseData(value.encodedData()) == value))
            std::abort();
    } catch (const pelmar::JSONError&) {
    }
    return 0;
}
