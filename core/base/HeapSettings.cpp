#include "core/base/HeapSettings.h"

#include <malloc.h>

namespace pelmar {

void settleHeap()
{
    constexpr int mapThreshold = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * mapThreshold);
}

} // namespace pelmar
