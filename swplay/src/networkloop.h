#pragma once

#include "transport.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace swplay {

class NetworkLoop;

// Something a NetworkLoop serves: every call comes from the loop's thread, one client at a time.
class NetworkClient
{
public:
    virtual ~NetworkClient() = default;

    // One turn: ready holds the Poller bits of watched() from the last wait (0 when the client is
    // served because it was woken or its time came). Returns the ms after which it is to be served
    // again at the latest (0: at once, after one look at the sockets). The loop asks watched()
    // after every turn.
    virtual int serve(int ready, int64_t nowMs) = 0;
    // The transport to watch until the next turn (nullptr: none) and whether to wait for it to
    // become writable.
    virtual const Transport* watched(bool& wantWrite) const = 0;
    // The last call, when the client is removed from its loop.
    virtual void finish() = 0;

private:
    friend class NetworkLoop;
    std::atomic<bool> m_woken{false};
    int m_ready = 0; // Poller bits of the last wait; the loop's thread only
};

// One network thread serving many clients with one wait (Poller) over all their sockets: each
// client is served when its socket is ready, when another thread wakes it, or when its time comes,
// and never blocks the others (every socket is non-blocking). The sockets stay watched between
// turns, so a wait costs what is ready rather than what is watched (Linux). Wakes from a thread
// inside a SWSendBatch reach a shared loop twice at most: at the first send and when the batch ends. The
// thread starts with the first client and runs until shutdown() or destruction. A small fixed set of shared
// loops serves the tile streams of the process (shared()); an interactive stream runs a loop of its own.
class NetworkLoop
{
public:
    // Loops shared by the process's tile streams.
    static constexpr int kSharedLoops = 2;

    NetworkLoop();
    ~NetworkLoop();
    NetworkLoop(const NetworkLoop&) = delete;
    NetworkLoop& operator=(const NetworkLoop&) = delete;

    // The shared loop with the fewest clients. Lives until the process ends.
    static NetworkLoop& shared();

    // Any thread: the loop serves client from its next turn on. client must stay alive until
    // remove() returned.
    void add(NetworkClient* client);
    // Any thread but the loop's own (never from a client's callback): when this returns, the loop
    // has called client->finish() and calls nothing of client any more.
    void remove(NetworkClient* client);
    // Any thread; never blocks: the loop serves client on its next turn.
    void wake(NetworkClient* client);

    // The calling thread's sends are being batched (SWSendBatch): a shared loop is woken by the
    // first send and then once more at the outermost batch's end. Calls nest.
    static void beginBatch();
    static void endBatch();
    // Clients added and not removed. Any thread.
    size_t clientCount() const;
    // Turns the loop has taken (each a serve of what is due and one wait), for tests. Any thread.
    uint64_t turns() const { return m_turns.load(); }
    // Ends the thread (clients still added are finished first). Idempotent; not on the loop's thread.
    void shutdown();

private:
    struct Entry
    {
        NetworkClient* client;
        int64_t dueMs;
    };

    void run();
    // Any thread: the loop's thread is woken (unless a wake-up is pending).
    void wakeThread();
    static NetworkLoop* sharedLoops();
    // Loop thread: takes in the clients added and finishes those removed since the last turn.
    // False once the loop is to end.
    bool takeChanges(std::vector<Entry>& entries);
    // Loop thread: client's socket is watched no more, and it is finished.
    void finishClient(NetworkClient* client);

    Poller m_poller;
    std::atomic<bool> m_wakePending{false};
    std::atomic<uint64_t> m_turns{0};

    mutable std::mutex m_mutex; // guards the members below
    std::condition_variable m_changed;
    std::vector<NetworkClient*> m_adding;
    std::vector<NetworkClient*> m_removing;
    size_t m_clients = 0;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

} // namespace swplay
