#include "decodepool.h"

#include <algorithm>

namespace swplay {

DecodePool::DecodePool(int threads)
{
    for (int i = 0; i < std::max(1, threads); ++i) {
        m_threads.emplace_back([this] { run(); });
    }
}

DecodePool::~DecodePool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

DecodePool& DecodePool::shared()
{
    static DecodePool pool(std::clamp(int(std::thread::hardware_concurrency() / 2), 1, 4));
    return pool;
}

void DecodePool::enable(DecodeJob* job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    job->m_enabled = true;
}

void DecodePool::schedule(DecodeJob* job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!job->m_enabled || job->m_queued) {
            return;
        }
        if (job->m_running) {
            job->m_again = true;
            return;
        }
        job->m_queued = true;
        m_queue.push_back(job);
    }
    m_ready.notify_one();
}

void DecodePool::disable(DecodeJob* job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    job->m_enabled = false;
    job->m_again = false;
    if (job->m_queued) {
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), job));
        job->m_queued = false;
    }
    m_idle.wait(lock, [job] { return !job->m_running; });
}

void DecodePool::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) {
            return;
        }
        DecodeJob* job = m_queue.front();
        m_queue.pop_front();
        job->m_queued = false;
        job->m_running = true;
        lock.unlock();
        const bool more = job->decodeSome();
        lock.lock();
        job->m_running = false;
        if ((more || job->m_again) && job->m_enabled) {
            job->m_queued = true;
            m_queue.push_back(job);
        }
        job->m_again = false;
        m_idle.notify_all();
    }
}

} // namespace swplay
