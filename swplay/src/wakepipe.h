#pragma once

namespace swplay {

// A self-pipe that wakes a poll() loop from other threads. Owns both descriptors.
class WakePipe
{
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    bool valid() const { return m_read >= 0; }
    // The descriptor to poll for POLLIN.
    int readFd() const { return m_read; }
    // Any thread; never blocks (a full pipe already means "wake up").
    void wake();
    // Network thread: empties the pipe.
    void drain();

private:
    int m_read = -1;
    int m_write = -1;
};

} // namespace swplay
