#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace swplay {

class DecodePool;

// A stream whose packets a DecodePool decodes: at most one pool thread runs it at a time, so its
// packets are decoded in order.
class DecodeJob
{
public:
    virtual ~DecodeJob() = default;

    // On a pool thread: decodes some of what waits (a few packets, so that other streams get their
    // turn). Returns whether more waits.
    virtual bool decodeSome() = 0;

private:
    friend class DecodePool;
    // Guarded by the pool's mutex.
    bool m_enabled = false;
    bool m_queued = false;
    bool m_running = false;
    bool m_again = false; // scheduled while running
};

// A small fixed set of decoder threads, sized to the machine, shared by the process's tile
// streams, instead of a decoder thread per stream. Jobs are served first come, first served.
class DecodePool
{
public:
    explicit DecodePool(int threads);
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    // The process's pool: half the machine's cores, between 1 and 4 threads, started on first use.
    static DecodePool& shared();
    int threadCount() const { return int(m_threads.size()); }

    // Any thread: schedule() runs the job from now on.
    void enable(DecodeJob* job);
    // Any thread: the job runs soon (again, if it is running now). Nothing before enable().
    void schedule(DecodeJob* job);
    // Any thread but a pool thread: when this returns the job is not running and runs no more
    // until enable().
    void disable(DecodeJob* job);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_idle; // a job finished its turn
    std::deque<DecodeJob*> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace swplay
