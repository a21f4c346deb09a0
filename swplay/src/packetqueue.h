#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace swplay {

// Video packets between the network thread (producer) and the decoder thread (consumer).
// Bounded: when the decoder falls kMaxPackets behind, the backlog is dropped and only a key
// frame is taken next, so latency cannot build up. Thread-safe.
class PacketQueue
{
public:
    static constexpr size_t kMaxPackets = 16;

    struct Item
    {
        enum class Kind
        {
            Packet,
            Restart,
            Release // the stream is paused: the decoder lets go of its state
        };
        Kind kind = Kind::Packet;
        std::vector<uint8_t> data;
        bool keyFrame = false;
        uint64_t timestampUs = 0;
    };

    // Producer. Returns false when the packet was dropped (the queue then waits for a key frame
    // and the caller should ask for one).
    bool push(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs);
    // Producer: a new stream starts; queued packets are dropped and the decoder is reset.
    void pushRestart();
    // Producer: the stream pauses; queued packets are dropped and the decoder is released.
    void pushRelease();
    // Consumer: waits for an item; false once close() was called.
    bool pop(Item& item);
    // Consumer: takes an item if one waits; false when none does or after close().
    bool tryPop(Item& item);
    // Wakes the consumer for good.
    void close();
    // Allows pop() again after close() (for a player that starts anew).
    void reopen();

private:
    // Drops what waits and queues a control item of kind.
    void pushControl(Item::Kind kind);
    // Recycles item's buffer and moves the first item into it; false when none can be taken.
    bool takeLocked(Item& item);

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Item> m_items;
    std::vector<std::vector<uint8_t>> m_spare; // recycled packet buffers
    bool m_waitForKey = true;
    bool m_closed = false;
};

} // namespace swplay
