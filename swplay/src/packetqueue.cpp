#include "packetqueue.h"

namespace swplay {

bool PacketQueue::push(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked before the key frame test, so a key frame that meets 16 queued items clears them and
    // is still queued itself.
    if (m_items.size() >= kMaxPackets) {
        m_items.clear();
        m_waitForKey = true;
    }
    if (m_waitForKey && !keyFrame) {
        return false;
    }
    m_waitForKey = false;
    Item item;
    if (!m_spare.empty()) {
        item.data = std::move(m_spare.back());
        m_spare.pop_back();
    }
    item.data.assign(data, data + size);
    item.keyFrame = keyFrame;
    item.timestampUs = timestampUs;
    m_items.push_back(std::move(item));
    m_ready.notify_one();
    return true;
}

void PacketQueue::pushRestart()
{
    pushControl(Item::Kind::Restart);
}

void PacketQueue::pushRelease()
{
    pushControl(Item::Kind::Release);
}

void PacketQueue::pushControl(Item::Kind kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.clear();
    m_waitForKey = true;
    Item item;
    item.kind = kind;
    m_items.push_back(std::move(item));
    m_ready.notify_one();
}

bool PacketQueue::pop(Item& item)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [this] { return m_closed || !m_items.empty(); });
    return takeLocked(item);
}

bool PacketQueue::tryPop(Item& item)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return takeLocked(item);
}

bool PacketQueue::takeLocked(Item& item)
{
    if (item.data.capacity() > 0 && m_spare.size() < 4) {
        m_spare.push_back(std::move(item.data));
    }
    if (m_closed || m_items.empty()) {
        return false;
    }
    item = std::move(m_items.front());
    m_items.pop_front();
    return true;
}

void PacketQueue::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_ready.notify_all();
}

void PacketQueue::reopen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = false;
    m_items.clear();
    m_waitForKey = true;
}

} // namespace swplay
