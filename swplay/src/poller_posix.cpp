#include "transport.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// POSIX systems other than Linux: each wait hands poll() every watched socket and a self-pipe.

namespace swplay {
namespace {

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

} // namespace

struct Poller::Handles
{
    int wakeRead = -1; // self-pipe
    int wakeWrite = -1;
    std::vector<pollfd> fds;   // reused by every wait
    std::vector<void*> owners; // of fds[1..]

    void drainWake()
    {
        char buf[64];
        while (wakeRead >= 0 && ::read(wakeRead, buf, sizeof buf) > 0) {
        }
    }
};

Poller::Poller() : m_handles(std::make_unique<Handles>())
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    if (!setNonBlocking(fds[0]) || !setNonBlocking(fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    m_handles->wakeRead = fds[0];
    m_handles->wakeWrite = fds[1];
}

Poller::~Poller()
{
    forgetAll();
    if (m_handles->wakeRead >= 0) {
        ::close(m_handles->wakeRead);
        ::close(m_handles->wakeWrite);
    }
}

bool Poller::valid() const
{
    return m_handles->wakeRead >= 0;
}

void Poller::wake()
{
    const char c = 1;
    if (m_handles->wakeWrite >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(m_handles->wakeWrite, &c, 1); // full: already awake
    }
}

void Poller::systemUpdate(Change, intptr_t, void*, bool) {}

bool Poller::wait(std::vector<Event>& events, int timeoutMs)
{
    Handles& h = *m_handles;
    events.clear();
    h.fds.assign(1, pollfd{h.wakeRead, POLLIN, 0});
    h.owners.clear();
    for (const auto& watched : m_watched) {
        const short wanted = short(POLLIN | (watched.second.wantWrite ? POLLOUT : 0));
        h.fds.push_back(pollfd{int(watched.first->handle()), wanted, 0});
        h.owners.push_back(watched.second.owner);
    }
    if (::poll(h.fds.data(), nfds_t(h.fds.size()), timeoutMs) <= 0) {
        return false;
    }
    for (size_t i = 1; i < h.fds.size(); ++i) {
        const short revents = h.fds[i].revents;
        int ready = 0;
        if ((revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            ready |= Readable;
        }
        if ((revents & (POLLOUT | POLLHUP | POLLERR)) != 0) {
            ready |= Writable;
        }
        if (ready != 0) {
            events.push_back(Event{h.owners[i - 1], ready});
        }
    }
    if (h.fds[0].revents != 0) {
        h.drainWake();
        return true;
    }
    return false;
}

} // namespace swplay
