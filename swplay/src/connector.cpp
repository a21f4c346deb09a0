#include "transport.h"

#include <algorithm>
#include <cstring>

namespace swplay {

void appendAddress(std::vector<SocketAddress>& out, int family, int protocol, const void* bytes,
                   size_t length)
{
    SocketAddress address;
    if (length > sizeof address.bytes) {
        return;
    }
    address.family = family;
    address.protocol = protocol;
    address.length = int(length);
    std::memcpy(address.bytes, bytes, length);
    out.push_back(address);
}

Connector::State Connector::start(Transport& transport, const std::string& host, int port, int timeoutMs,
                                  int64_t nowMs)
{
    m_transport = &transport;
    m_transport->close();
    m_transport->setError(0);
    m_addresses.clear();
    m_index = 0;
    m_deadlineMs = nowMs + timeoutMs;
    int error = 0;
    if (!resolveAddresses(host, port, m_addresses, error)) {
        m_transport->setError(error);
        m_state = State::Failed;
        return m_state;
    }
    return next();
}

Connector::State Connector::next()
{
    while (m_index < m_addresses.size()) {
        switch (m_transport->beginConnect(m_addresses[m_index++])) {
        case Transport::ConnectStep::Connected:
            m_state = State::Connected;
            return m_state;
        case Transport::ConnectStep::InProgress:
            m_state = State::Connecting;
            return m_state;
        case Transport::ConnectStep::Failed:
            break; // the next address, if any
        }
    }
    m_transport->close();
    m_state = State::Failed;
    return m_state;
}

Connector::State Connector::step(bool writable, int64_t nowMs)
{
    if (m_state != State::Connecting) {
        return m_state;
    }
    if (writable) {
        if (m_transport->connectResult() == Transport::ConnectStep::Connected) {
            m_state = State::Connected;
            return m_state;
        }
        if (nowMs < m_deadlineMs) {
            return next();
        }
    }
    if (nowMs >= m_deadlineMs) {
        m_transport->close();
        m_transport->setError(timedOutError());
        m_state = State::Failed;
    }
    return m_state;
}

int Connector::waitMs(int64_t nowMs) const
{
    return int(std::max<int64_t>(1, m_deadlineMs - nowMs));
}

} // namespace swplay
