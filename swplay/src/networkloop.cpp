#include "networkloop.h"

#include "logger.h"
#include "steadyclock.h"

#include <algorithm>

namespace swplay {
namespace {

// The longest wait of a loop none of whose clients has a time of its own.
constexpr int kIdleWaitMs = 60000;

} // namespace

NetworkLoop::NetworkLoop() = default;

NetworkLoop::~NetworkLoop()
{
    shutdown();
}

NetworkLoop& NetworkLoop::shared()
{
    static NetworkLoop loops[kSharedLoops];
    NetworkLoop* best = &loops[0];
    for (NetworkLoop& loop : loops) {
        if (loop.clientCount() < best->clientCount()) {
            best = &loop;
        }
    }
    return *best;
}

void NetworkLoop::add(NetworkClient* client)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            SWLOG_WARN("network loop: a client added after the loop ended is not served");
            return;
        }
        m_adding.push_back(client);
        ++m_clients;
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
            m_threadId = m_thread.get_id();
        }
    }
    m_poller.wake();
}

void NetworkLoop::remove(NetworkClient* client)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (std::this_thread::get_id() == m_threadId) {
        SWLOG_ERROR("network loop: a client removed from its own loop's thread is finished later");
        m_removing.push_back(client);
        return;
    }
    const auto adding = std::find(m_adding.begin(), m_adding.end(), client);
    if (!m_thread.joinable() || m_stopping) {
        // No thread serves it (any more): finished here, once, if it is still waiting to be taken in.
        if (adding != m_adding.end()) {
            m_adding.erase(adding);
            --m_clients;
            lock.unlock();
            client->finish();
        }
        return;
    }
    m_removing.push_back(client);
    lock.unlock();
    m_poller.wake();
    lock.lock();
    m_changed.wait(
        lock, [&] { return std::find(m_removing.begin(), m_removing.end(), client) == m_removing.end(); });
}

void NetworkLoop::wake(NetworkClient* client)
{
    client->m_woken.store(true);
    if (!m_wakePending.exchange(true)) {
        m_poller.wake();
    }
}

size_t NetworkLoop::clientCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients;
}

void NetworkLoop::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_poller.wake();
    if (m_thread.joinable() && std::this_thread::get_id() != m_threadId) {
        m_thread.join();
    }
}

bool NetworkLoop::takeChanges(std::vector<Entry>& entries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (NetworkClient* client : m_adding) {
        entries.push_back(Entry{client, 0, 0});
    }
    m_adding.clear();
    if (!m_removing.empty()) {
        for (NetworkClient* client : m_removing) {
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [client](const Entry& e) { return e.client == client; });
            if (it != entries.end()) {
                entries.erase(it);
                --m_clients;
                client->finish();
            }
        }
        m_removing.clear();
        m_changed.notify_all();
    }
    if (m_stopping) {
        for (const Entry& e : entries) {
            e.client->finish();
        }
        entries.clear();
        m_clients = 0;
        return false;
    }
    return true;
}

void NetworkLoop::run()
{
    std::vector<Entry> entries;
    std::vector<Poller::Watch> watches;
    std::vector<size_t> owners;
    while (takeChanges(entries)) {
        m_wakePending.store(false);
        const int64_t now = steadyNowMs();
        int64_t nextDue = now + kIdleWaitMs;
        for (Entry& e : entries) {
            const bool woken = e.client->m_woken.exchange(false);
            if (e.ready != 0 || woken || now >= e.dueMs) {
                e.dueMs = now + std::max(0, e.client->serve(e.ready, now));
            }
            e.ready = 0;
            nextDue = std::min(nextDue, e.dueMs);
        }
        watches.clear();
        owners.clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            bool wantWrite = false;
            const Transport* transport = entries[i].client->watched(wantWrite);
            if (transport != nullptr && transport->connected()) {
                watches.push_back(Poller::Watch{transport, wantWrite, 0});
                owners.push_back(i);
            }
        }
        const int timeoutMs = int(std::max<int64_t>(0, nextDue - steadyNowMs()));
        m_poller.wait(watches, timeoutMs);
        for (size_t k = 0; k < watches.size(); ++k) {
            entries[owners[k]].ready = watches[k].ready;
        }
    }
}

} // namespace swplay
