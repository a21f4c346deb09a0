#include "transport.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace swplay {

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
    leavePoller();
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

} // namespace swplay
