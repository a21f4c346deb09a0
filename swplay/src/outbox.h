#pragma once

#include "swplay/wire/message.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace swplay {

// The bytes waiting to be written to one link, bounded in bytes. While the device takes what is
// written, messages go straight behind the bytes being written. Once a write leaves bytes behind
// (the device is not reading fast enough), new messages wait one by one, and then a ping or pong
// replaces the unsent one of its kind and a touch move replaces an unsent move at the end: a
// peer that reads nothing costs at most the bound, after which appends fail. Network thread only.
class Outbox
{
public:
    // What can be dropped or replaced while the device is not reading.
    enum class Kind
    {
        Other,
        Ping,
        Pong,
        Move // a touch move: superseded by the next move
    };

    explicit Outbox(size_t maxBytes) : m_maxBytes(maxBytes) {}

    static Kind kindOf(const swwire::Message& message);

    // Encodes and appends message. False (nothing added) for a message that does not encode or
    // when the bytes would pass the bound.
    bool put(const swwire::Message& message);
    // Appends encoded, one or more whole messages of kind kind (one message unless Other). False
    // (nothing added) when the bytes would pass the bound.
    bool append(Kind kind, std::vector<uint8_t>&& encoded);

    bool empty() const { return bytes() == 0; }
    // Unsent bytes, dropped ones not counted.
    size_t bytes() const { return m_sending.size() - m_offset + m_waitingBytes; }

    // The next bytes to write (size 0 when empty); valid until the next call on this object.
    const uint8_t* pending(size_t& size);
    // n bytes of pending() were written.
    void consumed(size_t n);

private:
    struct Entry
    {
        Kind kind;
        std::vector<uint8_t> bytes;
    };

    // The waiting entry that bytes of kind would replace, or null.
    Entry* replaceable(Kind kind);

    const size_t m_maxBytes;
    std::vector<uint8_t> m_sending; // being written; only ever consumed from the front
    size_t m_offset = 0;            // bytes of m_sending already written
    bool m_blocked = false;         // the last write left bytes of m_sending behind
    std::deque<Entry> m_waiting;    // behind m_sending, only while blocked
    size_t m_waitingBytes = 0;
};

} // namespace swplay
