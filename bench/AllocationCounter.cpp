#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::uint64_t benchAllocations = 0;

void* benchAllocate(std::size_t size)
{
    ++benchAllocations;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

std::uint64_t pelmar::bench::allocationsSoFar()
{
    return benchAllocations;
}

void* operator new(std::size_t size)
{
    return benchAllocate(size);
}

void* operator new[](std::size_t size)
{
    return benchAllocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++benchAllocations;
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    ++benchAllocations;
    return std::malloc(size ? size : 1);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
