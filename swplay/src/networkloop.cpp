#include "networkloop.h"

#include "logger.h"
#include "steadyclock.h"

#include <algorithm>

namespace swplay {
namespace {

// The longest wait of a loop none of whose clients has a time of its own.
constexpr int kIdleWaitMs = 60000;

// The calling thread's open SWSendBatch scopes, and the shared loops woken meanwhile.
thread_local int t_batchDepth = 0;
thread_local bool t_batchWoken[NetworkLoop::kSharedLoops] = {};

} // namespace

NetworkLoop::NetworkLoop() = default;

NetworkLoop::~NetworkLoop()
{
    shutdown();
}

NetworkLoop* NetworkLoop::sharedLoops()
{
    static NetworkLoop loops[kSharedLoops];
    return loops;
}

NetworkLoop& NetworkLoop::shared()
{
    NetworkLoop* loops = sharedLoops();
    NetworkLoop* best = &loops[0];
    for (int i = 1; i < kSharedLoops; ++i) {
        if (loops[i].clientCount() < best->clientCount()) {
            best = &loops[i];
        }
    }
    return *best;
}

void NetworkLoop::beginBatch()
{
    ++t_batchDepth;
}

void NetworkLoop::endBatch()
{
    if (t_batchDepth == 0 || --t_batchDepth > 0) {
        return;
    }
    NetworkLoop* loops = sharedLoops();
    for (int i = 0; i < kSharedLoops; ++i) {
        if (t_batchWoken[i]) {
            t_batchWoken[i] = false;
            loops[i].wakeThread();
        }
    }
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
    if (t_batchDepth > 0) {
        // The batch's first send wakes the loop at once, so that it starts on what is queued while
        // the batch goes on; the end of the batch wakes it for the rest. Only the shared loops live
        // for good, so only they can be woken later.
        NetworkLoop* loops = sharedLoops();
        for (int i = 0; i < kSharedLoops; ++i) {
            if (this == &loops[i]) {
                if (t_batchWoken[i]) {
                    return;
                }
                t_batchWoken[i] = true;
                break;
            }
        }
    }
    wakeThread();
}

void NetworkLoop::wakeThread()
{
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

void NetworkLoop::finishClient(NetworkClient* client)
{
    m_poller.watch(client, nullptr, false);
    client->finish();
}

bool NetworkLoop::takeChanges(std::vector<Entry>& entries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (NetworkClient* client : m_adding) {
        client->m_ready = 0;
        entries.push_back(Entry{client, 0});
    }
    m_adding.clear();
    if (!m_removing.empty()) {
        for (NetworkClient* client : m_removing) {
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [client](const Entry& e) { return e.client == client; });
            if (it != entries.end()) {
                entries.erase(it);
                --m_clients;
                finishClient(client);
            }
        }
        m_removing.clear();
        m_changed.notify_all();
    }
    if (m_stopping) {
        for (const Entry& e : entries) {
            finishClient(e.client);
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
    std::vector<Poller::Event> events;
    while (takeChanges(entries)) {
        m_wakePending.store(false);
        ++m_turns;
        const int64_t now = steadyNowMs();
        int64_t nextDue = now + kIdleWaitMs;
        for (Entry& e : entries) {
            NetworkClient* client = e.client;
            const bool woken = client->m_woken.exchange(false);
            if (client->m_ready != 0 || woken || now >= e.dueMs) {
                e.dueMs = now + std::max(0, client->serve(client->m_ready, now));
                bool wantWrite = false;
                const Transport* transport = client->watched(wantWrite);
                m_poller.watch(client, transport, wantWrite);
            }
            client->m_ready = 0;
            nextDue = std::min(nextDue, e.dueMs);
        }
        const int timeoutMs = int(std::max<int64_t>(0, nextDue - steadyNowMs()));
        m_poller.wait(events, timeoutMs);
        // Every owner is a client of this loop: a client leaves the watch before it is finished.
        for (const Poller::Event& event : events) {
            static_cast<NetworkClient*>(event.owner)->m_ready |= event.ready;
        }
    }
}

} // namespace swplay
