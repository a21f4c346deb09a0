#pragma once

#include <cstddef>

namespace swplay {

// Gives back to the system the memory pages that lie wholly inside the heap block at block (from
// malloc, or from a function built on it such as av_malloc) and hold nothing but zero bytes: they
// read as zeros again, and the first write to one maps a fresh page. For blocks that are zeroed
// when allocated and then mostly left alone (libavcodec's decoder contexts). The caller makes sure
// that no other thread uses the block meanwhile. Returns the bytes given back; 0 where the system
// offers no such call. One implementation file per operating system.
size_t releaseZeroPages(void* block);

} // namespace swplay
