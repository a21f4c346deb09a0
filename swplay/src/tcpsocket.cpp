/*
 * Implements a client socket on non-blocking POSIX calls. connectTo() tries the resolved addresses
 * in turn, and read() and write() then translate each system call's outcome into an IoResult. A
 * descriptor of -1 means closed, which makes close() repeatable. error() is meaningful only after
 * a failure, since a successful connect may leave the code of an earlier address behind.
 */
#include "tcpsocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace swplay {
namespace {

// Uses the steady clock, so a change of the system time cannot stretch or cut a timeout.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TcpSocket::~TcpSocket()
{
    close();
}

void TcpSocket::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool TcpSocket::connectTo(const std::string& host, int port, int timeoutMs, int wakeFd)
{
    close();
    m_error = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
        m_error = EHOSTUNREACH;
        return false;
    }
    // One deadline covers all addresses: with 3000 ms, if the first is refused after 1000 ms, the
    // next has 2000 ms left.
    const int64_t deadline = nowMs() + timeoutMs;
    bool connected = false;
    for (addrinfo* ai = list; ai != nullptr && !connected; ai = ai->ai_next) {
        m_fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (m_fd < 0) {
            m_error = errno;
            continue;
        }
        if (::connect(m_fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            connected = true;
            break;
        }
        // EINPROGRESS is the normal answer of a non-blocking connect; other errors rule out this
        // address only, and the next one is tried.
        if (errno != EINPROGRESS) {
            m_error = errno;
            close();
            continue;
        }
        pollfd fds[2] = {{m_fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        const int64_t left = deadline - nowMs();
        // A negative wakeFd is left out by polling one entry instead of two. With no time left
        // poll is skipped, and 0 counts as a timeout.
        const int r = left > 0 ? ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(left)) : 0;
        // The socket is looked at first, so a connection that completes together with a wake-up
        // still counts.
        if (r > 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            // A failed connect makes the socket writable too, so only SO_ERROR tells success from
            // failure.
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == 0) {
                connected = true;
                break;
            }
            m_error = err;
        } else {
            m_error = (r > 0) ? EINTR : ETIMEDOUT; // woken up, or timed out
            close();
            // A wake-up or timeout ends the whole attempt, while a refused address falls through
            // to the close below and the loop goes on.
            break;
        }
        close();
    }
    ::freeaddrinfo(list);
    if (!connected) {
        close();
        return false;
    }
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

TcpSocket::IoResult TcpSocket::read(uint8_t* data, size_t size, size_t& n)
{
    n = 0;
    const ssize_t r = ::recv(m_fd, data, size, 0);
    if (r > 0) {
        n = static_cast<size_t>(r);
        return IoResult::Ok;
    }
    // Zero bytes mean that the peer closed its side. Size must not be 0, as recv would then return
    // 0 on a live connection too.
    if (r == 0) {
        return IoResult::Closed;
    }
    // An interrupted call is treated like an empty socket: nothing was read, and the caller simply
    // tries again later.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return IoResult::WouldBlock;
    }
    m_error = errno;
    return IoResult::Error;
}

TcpSocket::IoResult TcpSocket::write(const uint8_t* data, size_t size, size_t& n)
{
    n = 0;
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process; this way it is an ordinary error. Fewer than size bytes may be
    // taken, so the caller must go on from n.
    const ssize_t r = ::send(m_fd, data, size, MSG_NOSIGNAL);
    if (r >= 0) {
        n = static_cast<size_t>(r);
        return IoResult::Ok;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return IoResult::WouldBlock;
    }
    m_error = errno;
    return IoResult::Error;
}

} // namespace swplay
