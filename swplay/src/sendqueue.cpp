#include "sendqueue.h"

namespace swplay {

bool SendQueue::push(std::vector<uint8_t>&& bytes, Outbox::Kind kind, swwire::Delivery delivery)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t cap =
        delivery == swwire::Delivery::Required ? m_maxBytes + kRequiredReserveBytes : m_maxBytes;
    if (!m_open || bytes.empty() || m_bytes > cap || bytes.size() > cap - m_bytes) {
        return false;
    }
    m_bytes += bytes.size();
    m_entries.push_back(Entry{kind, std::move(bytes)});
    return true;
}

bool SendQueue::moveInto(Outbox& out)
{
    std::deque<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        entries.swap(m_entries);
        m_bytes = 0;
    }
    for (Entry& entry : entries) {
        if (!out.append(entry.kind, std::move(entry.bytes))) {
            return false;
        }
    }
    return true;
}

void SendQueue::setOpen(bool open)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = open;
    m_entries.clear();
    m_bytes = 0;
}

bool SendQueue::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

} // namespace swplay
