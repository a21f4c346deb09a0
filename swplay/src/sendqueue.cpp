#include "sendqueue.h"

namespace swplay {

bool SendQueue::push(std::vector<uint8_t>&& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open || bytes.empty() || m_bytes.size() + bytes.size() > m_maxBytes) {
        return false;
    }
    if (m_bytes.empty()) {
        m_bytes.swap(bytes);
    } else {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    return true;
}

void SendQueue::takeAll(std::vector<uint8_t>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    out.insert(out.end(), m_bytes.begin(), m_bytes.end());
    m_bytes.clear();
}

void SendQueue::setOpen(bool open)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = open;
    m_bytes.clear();
}

bool SendQueue::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

} // namespace swplay
