#include "outbox.h"

#include "swplay/wire/encoder.h"

namespace swplay {
namespace {

// A drained buffer holding more than this is released instead of kept for reuse.
constexpr size_t kKeptCapacity = 256 * 1024;

} // namespace

Outbox::Kind Outbox::kindOf(const swwire::Message& message)
{
    if (std::holds_alternative<swwire::Ping>(message)) {
        return Kind::Ping;
    }
    if (std::holds_alternative<swwire::Pong>(message)) {
        return Kind::Pong;
    }
    if (const auto* touch = std::get_if<swwire::Touch>(&message); touch != nullptr && touch->action == 2) {
        return Kind::Move;
    }
    return Kind::Other;
}

bool Outbox::put(const swwire::Message& message)
{
    if (!m_blocked) {
        // Straight into the buffer being written, which keeps its capacity between drains: a pong
        // or a touch costs no allocation of its own.
        const size_t before = m_sending.size();
        if (!swwire::encodeInto(message, m_sending)) {
            return false;
        }
        if (bytes() > m_maxBytes) {
            m_sending.resize(before);
            return false;
        }
        return true;
    }
    std::vector<uint8_t> encoded;
    return swwire::encodeInto(message, encoded) && append(kindOf(message), std::move(encoded));
}

Outbox::Entry* Outbox::replaceable(Kind kind)
{
    if (kind == Kind::Move) {
        // Only a move at the end: one with other messages behind it keeps its place in the order.
        return !m_waiting.empty() && m_waiting.back().kind == Kind::Move ? &m_waiting.back() : nullptr;
    }
    if (kind == Kind::Ping || kind == Kind::Pong) {
        for (Entry& entry : m_waiting) {
            if (entry.kind == kind) {
                return &entry; // the newer one takes the older one's place: order does not matter
            }
        }
    }
    return nullptr;
}

bool Outbox::append(Kind kind, std::vector<uint8_t>&& encoded)
{
    if (encoded.empty()) {
        return true;
    }
    Entry* old = m_blocked ? replaceable(kind) : nullptr;
    const size_t freed = old != nullptr ? old->bytes.size() : 0;
    if (encoded.size() > m_maxBytes || bytes() - freed > m_maxBytes - encoded.size()) {
        return false;
    }
    if (old != nullptr) {
        m_waitingBytes = m_waitingBytes - freed + encoded.size();
        old->bytes = std::move(encoded);
    } else if (m_blocked) {
        m_waitingBytes += encoded.size();
        m_waiting.push_back(Entry{kind, std::move(encoded)});
    } else if (m_sending.empty()) {
        m_sending.swap(encoded);
    } else {
        m_sending.insert(m_sending.end(), encoded.begin(), encoded.end());
    }
    return true;
}

const uint8_t* Outbox::pending(size_t& size)
{
    size = m_sending.size() - m_offset;
    return m_sending.data() + m_offset;
}

void Outbox::consumed(size_t n)
{
    m_offset += n;
    if (m_offset < m_sending.size()) {
        m_blocked = true;
        return;
    }
    m_blocked = false;
    m_offset = 0;
    if (m_sending.capacity() > kKeptCapacity) {
        std::vector<uint8_t>().swap(m_sending);
    } else {
        m_sending.clear();
    }
    // The device took everything: what waited goes out next, in order.
    for (Entry& entry : m_waiting) {
        if (m_sending.empty()) {
            m_sending.swap(entry.bytes);
        } else {
            m_sending.insert(m_sending.end(), entry.bytes.begin(), entry.bytes.end());
        }
    }
    m_waiting.clear();
    m_waitingBytes = 0;
}

} // namespace swplay
