#include "transport.h"

// The part of Poller that every system shares: which owner watches which transport. The waits
// and the system's handles are in each system's own file.

namespace swplay {

void Transport::leavePoller()
{
    if (m_poller != nullptr) {
        m_poller->forget(*this);
    }
}

void Poller::watch(void* owner, const Transport* transport, bool wantWrite)
{
    if (transport != nullptr && !transport->connected()) {
        transport = nullptr;
    }
    const auto was = m_owners.find(owner);
    if (was != m_owners.end() && was->second != transport) {
        // A watched transport still has its socket (a closing one leaves by itself).
        const Transport* old = was->second;
        systemUpdate(Change::Remove, old->handle(), nullptr, false);
        old->m_poller = nullptr;
        m_watched.erase(old);
        m_owners.erase(was);
    }
    if (transport == nullptr) {
        return;
    }
    const auto it = m_watched.find(transport);
    if (it == m_watched.end()) {
        if (transport->m_poller != nullptr && transport->m_poller != this) {
            transport->m_poller->forget(*transport);
        }
        systemUpdate(Change::Add, transport->handle(), owner, wantWrite);
        m_watched.emplace(transport, Watched{owner, wantWrite});
        m_owners[owner] = transport;
        transport->m_poller = this;
        return;
    }
    if (it->second.owner != owner) {
        m_owners.erase(it->second.owner);
        m_owners[owner] = transport;
    } else if (it->second.wantWrite == wantWrite) {
        return;
    }
    it->second = Watched{owner, wantWrite};
    systemUpdate(Change::Modify, transport->handle(), owner, wantWrite);
}

void Poller::forget(const Transport& transport)
{
    const auto it = m_watched.find(&transport);
    if (it != m_watched.end()) {
        systemUpdate(Change::Remove, transport.handle(), nullptr, false);
        m_owners.erase(it->second.owner);
        m_watched.erase(it);
    }
    transport.m_poller = nullptr;
}

void Poller::forgetAll()
{
    for (const auto& watched : m_watched) {
        systemUpdate(Change::Remove, watched.first->handle(), nullptr, false);
        watched.first->m_poller = nullptr;
    }
    m_watched.clear();
    m_owners.clear();
}

} // namespace swplay
