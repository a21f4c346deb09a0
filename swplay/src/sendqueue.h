#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace swplay {

// Encoded messages waiting for the network thread. Open only while a connection is logged in:
// pushes into a closed or full queue are dropped, so callers never wait and input is never
// delivered late to a later connection. Thread-safe.
class SendQueue
{
public:
    explicit SendQueue(size_t maxBytes) : m_maxBytes(maxBytes) {}

    // Any thread. False (dropped) when closed or when the bytes would pass the cap.
    bool push(std::vector<uint8_t>&& bytes);
    // Network thread: appends everything queued to out, in order, and empties the queue.
    void takeAll(std::vector<uint8_t>& out);
    // Network thread: opening and closing both drop what is queued.
    void setOpen(bool open);
    bool isOpen() const;

private:
    mutable std::mutex m_mutex;
    const size_t m_maxBytes;
    std::vector<uint8_t> m_bytes;
    bool m_open = false;
};

} // namespace swplay
