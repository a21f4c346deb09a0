#pragma once

#include <chrono>
#include <cstdint>

namespace swplay {

// The monotonic clock the library's timers run on, in ms.
inline int64_t steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace swplay
