#include "transport.h"

#include "logger.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Linux: the sockets stay registered with one epoll instance, so a wait costs what is ready, not
// what is watched; the wake-up is an eventfd in the same set.

namespace swplay {

struct Poller::Handles
{
    int epoll = -1;
    int wake = -1;
    std::vector<epoll_event> ready; // reused by every wait
};

Poller::Poller() : m_handles(std::make_unique<Handles>())
{
    Handles& h = *m_handles;
    h.epoll = ::epoll_create1(EPOLL_CLOEXEC);
    h.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr; // the wake-up; every socket has its owner here
    if (h.epoll < 0 || h.wake < 0 || ::epoll_ctl(h.epoll, EPOLL_CTL_ADD, h.wake, &event) != 0) {
        SWLOG_ERROR("network wait: no epoll or eventfd (error %d)", errno);
        if (h.wake >= 0) {
            ::close(h.wake);
            h.wake = -1;
        }
    }
}

Poller::~Poller()
{
    forgetAll();
    if (m_handles->wake >= 0) {
        ::close(m_handles->wake);
    }
    if (m_handles->epoll >= 0) {
        ::close(m_handles->epoll);
    }
}

bool Poller::valid() const
{
    return m_handles->epoll >= 0 && m_handles->wake >= 0;
}

void Poller::wake()
{
    const uint64_t one = 1;
    if (m_handles->wake >= 0) {
        // Fails only when the counter is full: a wake-up is pending anyway.
        [[maybe_unused]] const ssize_t n = ::write(m_handles->wake, &one, sizeof one);
    }
}

void Poller::systemUpdate(Change change, intptr_t handle, void* owner, bool wantWrite)
{
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | (wantWrite ? uint32_t(EPOLLOUT) : 0u);
    event.data.ptr = owner;
    const int operation = change == Change::Add      ? EPOLL_CTL_ADD
                          : change == Change::Modify ? EPOLL_CTL_MOD
                                                     : EPOLL_CTL_DEL;
    // Removing cannot fail for a watched socket, which is still open.
    if (::epoll_ctl(m_handles->epoll, operation, int(handle), &event) != 0 && change != Change::Remove) {
        SWLOG_ERROR("network wait: socket %d not watched (error %d)", int(handle), errno);
    }
}

bool Poller::wait(std::vector<Event>& events, int timeoutMs)
{
    Handles& h = *m_handles;
    events.clear();
    // Room for every socket and the wake-up; level-triggered, so what does not fit comes next time.
    h.ready.resize(std::max<size_t>(16, m_watched.size() + 1));
    const int n = ::epoll_wait(h.epoll, h.ready.data(), int(h.ready.size()), timeoutMs);
    bool woken = false;
    for (int i = 0; i < n; ++i) {
        const epoll_event& e = h.ready[size_t(i)];
        if (e.data.ptr == nullptr) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t r = ::read(h.wake, &count, sizeof count);
            woken = true;
            continue;
        }
        int ready = 0;
        if ((e.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) {
            ready |= Readable;
        }
        if ((e.events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0) {
            ready |= Writable;
        }
        events.push_back(Event{e.data.ptr, ready});
    }
    return woken;
}

} // namespace swplay
