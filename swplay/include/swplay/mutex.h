#pragma once

#include <mutex>

// A plain non-recursive mutex for callers that guard their use of players and data sources.
// lock() blocks until the mutex is free; unlock() must be called by the thread that locked it.
class Mutex
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }

private:
    std::mutex m_mutex;
};
