#include "transport.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace swplay {
namespace {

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
    int error = 0;
};

Transport::Transport() : m_handles(std::make_unique<Handles>()) {}

Transport::~Transport()
{
    close();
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

void Transport::setError(int error)
{
    m_handles->error = error;
}

intptr_t Transport::handle() const
{
    return m_handles->socket;
}

Transport::ConnectStep Transport::beginConnect(const SocketAddress& address)
{
    close();
    Handles& h = *m_handles;
    h.socket = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
    if (h.socket < 0) {
        h.error = errno;
        return ConnectStep::Failed;
    }
    if (::connect(h.socket, reinterpret_cast<const sockaddr*>(address.bytes), socklen_t(address.length)) ==
        0) {
        return connectResult();
    }
    h.error = errno;
    if (h.error == EINPROGRESS) {
        return ConnectStep::InProgress;
    }
    close();
    return ConnectStep::Failed;
}

Transport::ConnectStep Transport::connectResult()
{
    Handles& h = *m_handles;
    int err = 0;
    socklen_t len = sizeof err;
    if (h.socket < 0 || ::getsockopt(h.socket, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        h.error = err != 0 ? err : ECONNREFUSED;
        close();
        return ConnectStep::Failed;
    }
    h.error = 0;
    const int one = 1;
    ::setsockopt(h.socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
#ifdef TCP_NOTSENT_LOWAT
    // The kernel takes new bytes, and reports the socket writable, only while less than this waits
    // unsent in it: bulk bytes (a file) then wait in the outbox, where input is written right behind
    // the piece under way, instead of queueing megabytes deep in the kernel ahead of it.
    const int lowWater = kUnsentLowWaterBytes;
    ::setsockopt(h.socket, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &lowWater, sizeof lowWater);
#endif
    return ConnectStep::Connected;
}

Transport::IoResult Transport::read(uint8_t* data, size_t size, size_t& n)
{
    n = 0;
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

bool resolveAddresses(const std::string& host, int port, std::vector<SocketAddress>& out, int& error)
{
    out.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
        error = EHOSTUNREACH;
        return false;
    }
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        appendAddress(out, ai->ai_family, ai->ai_protocol, ai->ai_addr, size_t(ai->ai_addrlen));
    }
    ::freeaddrinfo(list);
    error = out.empty() ? EHOSTUNREACH : 0;
    return !out.empty();
}

int timedOutError()
{
    return ETIMEDOUT;
}

struct Poller::Handles
{
    int wakeRead = -1; // self-pipe
    int wakeWrite = -1;
    std::vector<pollfd> fds; // reused by every wait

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

bool Poller::wait(std::vector<Watch>& watches, int timeoutMs)
{
    Handles& h = *m_handles;
    h.fds.resize(watches.size() + 1);
    h.fds[0] = {h.wakeRead, POLLIN, 0};
    for (size_t i = 0; i < watches.size(); ++i) {
        watches[i].ready = 0;
        h.fds[i + 1] = {int(watches[i].transport->handle()),
                        short(POLLIN | (watches[i].wantWrite ? POLLOUT : 0)), 0};
    }
    if (::poll(h.fds.data(), nfds_t(h.fds.size()), timeoutMs) <= 0) {
        return false;
    }
    for (size_t i = 0; i < watches.size(); ++i) {
        const short revents = h.fds[i + 1].revents;
        if ((revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            watches[i].ready |= Readable;
        }
        if ((revents & (POLLOUT | (watches[i].wantWrite ? POLLERR | POLLHUP : 0))) != 0) {
            watches[i].ready |= Writable;
        }
    }
    if (h.fds[0].revents != 0) {
        h.drainWake();
        return true;
    }
    return false;
}

} // namespace swplay
