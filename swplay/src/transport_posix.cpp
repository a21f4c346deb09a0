/*
 * Drives one non-blocking TCP socket and a self-pipe through poll(). connectTo() tries the
 * resolved addresses in turn under one deadline and leaves the connected socket in Handles, where
 * read(), write() and wait() use it until close(). wake() puts a byte in the pipe, which ends a
 * poll() on its read end; the waiting side then empties the pipe. Failed connects, reads and
 * writes leave an errno value in Handles::error.
 */
#include "transport.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace swplay {
namespace {

// Monotonic, so a change of the system clock neither shortens nor extends a connect deadline.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// F_SETFL replaces the whole set of status flags, hence the read first. The descriptor is also
// marked close-on-exec, so that programs started by this process do not inherit it.
bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

} // namespace

struct Transport::Handles
{
    int socket = -1;
    int wakeRead = -1; // self-pipe
    int wakeWrite = -1;
    int error = 0;

    // Reads until the pipe is empty, so wake-ups that have piled up count as one. The read end
    // must be non-blocking: the last read() then returns -1 instead of hanging.
    void drainWake()
    {
        char buf[64];
        while (wakeRead >= 0 && ::read(wakeRead, buf, sizeof buf) > 0) {
        }
    }
};

Transport::Transport() : m_handles(std::make_unique<Handles>())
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

Transport::~Transport()
{
    close();
    if (m_handles->wakeRead >= 0) {
        ::close(m_handles->wakeRead);
        ::close(m_handles->wakeWrite);
    }
}

bool Transport::valid() const
{
    return m_handles->wakeRead >= 0;
}

void Transport::wake()
{
    const char c = 1;
    if (m_handles->wakeWrite >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(m_handles->wakeWrite, &c, 1); // full: already awake
    }
}

void Transport::close()
{
    if (m_handles->socket >= 0) {
        ::close(m_handles->socket);
        m_handles->socket = -1;
    }
}

bool Transport::connected() const
{
    return m_handles->socket >= 0;
}

int Transport::error() const
{
    return m_handles->error;
}

bool Transport::connectTo(const std::string& host, int port, int timeoutMs, const std::atomic<bool>& cancel)
{
    close();
    Handles& h = *m_handles;
    h.error = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
        h.error = EHOSTUNREACH;
        return false;
    }
    // Starts after name resolution and is shared by all addresses: with 5000 ms, if the first
    // address uses up 3000, the next has about 2000 left.
    const int64_t deadline = nowMs() + timeoutMs;
    bool connected = false;
    for (addrinfo* ai = list; ai != nullptr && !connected && !cancel; ai = ai->ai_next) {
        h.socket = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (h.socket < 0) {
            h.error = errno;
            continue;
        }
        if (::connect(h.socket, ai->ai_addr, ai->ai_addrlen) == 0) {
            connected = true;
            break;
        }
        h.error = errno;
        // EINPROGRESS in h.error keeps the loop going; another value, 0 included, means this
        // address is decided.
        while (h.error == EINPROGRESS && !cancel) {
            const int64_t left = deadline - nowMs();
            if (left <= 0) {
                h.error = ETIMEDOUT;
                break;
            }
            pollfd fds[2] = {{h.socket, POLLOUT, 0}, {h.wakeRead, POLLIN, 0}};
            if (::poll(fds, h.wakeRead >= 0 ? 2 : 1, static_cast<int>(left)) <= 0) {
                continue; // timed out (checked above) or interrupted
            }
            // The canceller must set cancel before it calls wake(): the byte is used up here, and
            // it is the loop condition that then sees the flag.
            if (fds[1].revents != 0) {
                h.drainWake(); // only a cancel ends the attempt; other wake-ups are for later
            }
            // Writability alone does not prove success, as a refused connect ends the poll too.
            // SO_ERROR tells them apart: 0 when connected, otherwise for example ECONNREFUSED.
            if ((fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(h.socket, SOL_SOCKET, SO_ERROR, &err, &len);
                connected = err == 0;
                h.error = err;
            }
        }
        if (!connected) {
            close();
        }
    }
    ::freeaddrinfo(list);
    if (!connected) {
        if (cancel) {
            h.error = EINTR;
        }
        close();
        return false;
    }
    const int one = 1;
    ::setsockopt(h.socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
#ifdef TCP_NOTSENT_LOWAT
    // The kernel takes new bytes, and reports the socket writable, only while less than this waits
    // unsent in it: bulk bytes (a file) then wait in the outbox, where input is written right behind
    // the piece under way, instead of queueing megabytes deep in the kernel ahead of it.
    const int lowWater = kUnsentLowWaterBytes;
    ::setsockopt(h.socket, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &lowWater, sizeof lowWater);
#endif
    return true;
}

Transport::IoResult Transport::read(uint8_t* data, size_t size, size_t& n)
{
    n = 0;
    // size must be above 0, because a return of 0 is taken for the end of the stream.
    const ssize_t r = ::recv(m_handles->socket, data, size, 0);
    if (r > 0) {
        n = static_cast<size_t>(r);
        return IoResult::Ok;
    }
    if (r == 0) {
        return IoResult::Closed;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return IoResult::WouldBlock;
    }
    m_handles->error = errno;
    return IoResult::Error;
}

Transport::IoResult Transport::write(const uint8_t* data, size_t size, size_t& n)
{
    n = 0;
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE,
    // which by default ends the process.
    const ssize_t r = ::send(m_handles->socket, data, size, MSG_NOSIGNAL);
    if (r >= 0) {
        n = static_cast<size_t>(r);
        return IoResult::Ok;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return IoResult::WouldBlock;
    }
    m_handles->error = errno;
    return IoResult::Error;
}

int Transport::wait(bool wantWrite, int timeoutMs)
{
    Handles& h = *m_handles;
    // poll() skips a negative descriptor, so the wake entry can stay in place without a pipe; an
    // absent socket is left out through count.
    pollfd fds[2] = {{h.wakeRead, POLLIN, 0}, {h.socket, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
    const nfds_t count = h.socket >= 0 ? 2 : 1;
    // An interrupted poll() is reported like a timeout, so 0 can come back before timeoutMs has
    // passed.
    if (::poll(fds, count, timeoutMs) <= 0) {
        return 0;
    }
    int ready = 0;
    if (fds[0].revents != 0) {
        h.drainWake();
        ready |= Woken;
    }
    if (count == 2) {
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            ready |= Readable;
        }
        if ((fds[1].revents & POLLOUT) != 0) {
            ready |= Writable;
        }
    }
    return ready;
}

} // namespace swplay
