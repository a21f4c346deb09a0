#include "devices/memoryrelease.h"

#include <malloc.h>

namespace {
// Enough that the device and encoder threads rarely wait for each other's allocations.
constexpr int kMaxPools = 4;
} // namespace

void MemoryRelease::limitPools()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, kMaxPools);
#endif
}

void MemoryRelease::returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
