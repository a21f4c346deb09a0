#pragma once

#include "outbox.h"

#include <cstddef>
#include <cstdint>
#include <deque>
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

    // Any thread: bytes holds one or more encoded messages of kind (one message unless Other).
    // False (dropped) when closed or when the bytes would pass the cap.
    bool push(std::vector<uint8_t>&& bytes, Outbox::Kind kind = Outbox::Kind::Other);
    // Network thread: moves everything queued into out, in order, and empties the queue. False
    // when out refused a message (its bound passed); that message and the rest are dropped.
    bool moveInto(Outbox& out);
    // Network thread: moves the oldest entry into out. False when nothing was queued or out
    // refused it (the entry is then dropped).
    bool moveOneInto(Outbox& out);
    // Any thread: bytes a push takes now; 0 while closed.
    size_t room() const;
    bool empty() const;
    // Network thread: opening and closing both drop what is queued.
    void setOpen(bool open);
    bool isOpen() const;

private:
    mutable std::mutex m_mutex;
    struct Entry
    {
        Outbox::Kind kind = Outbox::Kind::Other;
        std::vector<uint8_t> bytes;
    };

    const size_t m_maxBytes;
    std::deque<Entry> m_entries;
    size_t m_bytes = 0;
    bool m_open = false;
};

} // namespace swplay
