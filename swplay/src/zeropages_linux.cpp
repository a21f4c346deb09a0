#include "zeropages.h"

#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace swplay {
namespace {

bool allZero(const unsigned char* page, size_t size)
{
    // A page whose first byte is zero and that equals itself shifted by one byte is all zeros.
    return page[0] == 0 && std::memcmp(page, page + 1, size - 1) == 0;
}

} // namespace

size_t releaseZeroPages(void* block)
{
    if (block == nullptr) {
        return 0;
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) {
        return 0;
    }
    const auto page = uintptr_t(pageSize);
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t end = (start + ::malloc_usable_size(block)) / page * page;
    size_t released = 0;
    // Neighbouring zero pages go back in one call.
    uintptr_t run = 0;
    size_t runSize = 0;
    const auto flush = [&] {
        if (runSize != 0 && ::madvise(reinterpret_cast<void*>(run), runSize, MADV_DONTNEED) == 0) {
            released += runSize;
        }
        runSize = 0;
    };
    for (uintptr_t at = first; at + page <= end; at += page) {
        if (!allZero(reinterpret_cast<const unsigned char*>(at), size_t(page))) {
            flush();
            continue;
        }
        if (runSize == 0) {
            run = at;
        }
        runSize += size_t(page);
    }
    flush();
    return released;
}

} // namespace swplay
