#pragma once

#include <cstdint>

namespace pelmar::bench {

// How many times this thread has called operator new since it started: the
// benchmark binary counts every allocation, so a hot path can show it makes
// none.
std::uint64_t allocationsSoFar();

} // namespace pelmar::bench
