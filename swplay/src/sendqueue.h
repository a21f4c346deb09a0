#pragma once

#include "outbox.h"
#include "swplay/wire/message.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace swplay {

// Encoded messages waiting for the network thread. Open only while a connection is logged in:
// pushes into a closed queue are dropped, so callers never wait and input is never delivered late
// to a later connection. A full queue drops what may be dropped (swwire::deliveryOf) and still
// takes a Required message, up to kRequiredReserveBytes past the cap, so that a release (a touch
// up, a key up, a sound or cast setting) is not lost behind a burst of input. Thread-safe.
class SendQueue
{
public:
    static constexpr size_t kRequiredReserveBytes = 64 * 1024;

    explicit SendQueue(size_t maxBytes) : m_maxBytes(maxBytes) {}

    // Any thread: bytes holds one or more encoded messages of one kind and one delivery (one message
    // unless kind is Other). False (dropped) when closed or when the bytes do not fit.
    bool push(std::vector<uint8_t>&& bytes, Outbox::Kind kind, swwire::Delivery delivery);
    // Network thread: moves everything queued into out, in order, and empties the queue. False
    // when out refused a message (its bound passed); that message and the rest are dropped.
    bool moveInto(Outbox& out);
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
