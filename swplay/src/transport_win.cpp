/*
 * Waits with Winsock's select() on the TCP socket and on a loopback datagram socket, to which
 * wake() sends a byte. The constructor starts Winsock and makes the wake socket; connectTo() goes
 * through the same once-only start, so that it can report a failure the constructor could not. It
 * then tries the resolved addresses in turn under one deadline and leaves the connected socket in
 * Handles for read(), write() and wait(). INVALID_SOCKET stands for an absent socket, and errors
 * are kept as Winsock codes.
 */
#include "transport.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <mutex>

namespace swplay {
namespace {

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Winsock is started once per process and left running until the process ends.
bool startWinsock()
{
    // Transports created on several threads at once share one WSAStartup(): later callers wait for
    // it to finish, and a failed start is remembered rather than retried.
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

bool setNonBlocking(SOCKET s)
{
    u_long on = 1;
    return ::ioctlsocket(s, FIONBIO, &on) == 0;
}

// Takes the handle by reference and resets it, so closing a second time does nothing.
void closeSocket(SOCKET& s)
{
    if (s != INVALID_SOCKET) {
        ::closesocket(s);
        s = INVALID_SOCKET;
    }
}

// A datagram socket bound to a loopback port and connected to itself: a byte sent to it makes
// it readable, which select() can wait on beside the TCP socket.
SOCKET makeWakeSocket()
{
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        return s;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof address;
    // The order matters: bind() picks a free port for port 0, getsockname() writes that port into
    // address, and connect() then aims the socket at itself. After that plain send() works, and
    // datagrams from other senders are not delivered.
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !setNonBlocking(s)) {
        closeSocket(s);
    }
    return s;
}

// select() wants seconds and microseconds: 2500 ms becomes 2 s and 500000 microseconds. ms must
// not be negative.
timeval toTimeval(int ms)
{
    timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

} // namespace

struct Transport::Handles
{
    SOCKET socket = INVALID_SOCKET;
    SOCKET wake = INVALID_SOCKET;
    int error = 0;

    // Each recv() takes one datagram, that is one wake-up, so the loop runs until the non-blocking
    // socket has none left.
    void drainWake()
    {
        char buf[64];
        while (wake != INVALID_SOCKET && ::recv(wake, buf, sizeof buf, 0) > 0) {
        }
    }
};

Transport::Transport() : m_handles(std::make_unique<Handles>())
{
    if (startWinsock()) {
        m_handles->wake = makeWakeSocket();
    }
}

Transport::~Transport()
{
    close();
    closeSocket(m_handles->wake);
}

bool Transport::valid() const
{
    return m_handles->wake != INVALID_SOCKET;
}

void Transport::wake()
{
    const char c = 1;
    if (m_handles->wake != INVALID_SOCKET) {
        ::send(m_handles->wake, &c, 1, 0); // a full buffer means a wake-up is already pending
    }
}

void Transport::close()
{
    closeSocket(m_handles->socket);
}

bool Transport::connected() const
{
    return m_handles->socket != INVALID_SOCKET;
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
    if (!startWinsock()) {
        h.error = WSANOTINITIALISED;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
        h.error = WSAEHOSTUNREACH;
        return false;
    }
    // The limit covers the addresses together but not the name lookup above. Once it is used up, a
    // further address that does not connect at once ends with WSAETIMEDOUT.
    const int64_t deadline = nowMs() + timeoutMs;
    bool connected = false;
    for (addrinfo* ai = list; ai != nullptr && !connected && !cancel; ai = ai->ai_next) {
        h.socket = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
        if (h.socket == INVALID_SOCKET) {
            h.error = ::WSAGetLastError();
            continue;
        }
        // Has to come before connect(), which would otherwise block without regard to timeoutMs or
        // cancel.
        if (!setNonBlocking(h.socket)) {
            h.error = ::WSAGetLastError();
            close();
            continue;
        }
        if (::connect(h.socket, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) == 0) {
            connected = true;
            break;
        }
        h.error = ::WSAGetLastError();
        // A non-blocking connect() reports WSAEWOULDBLOCK while it is under way, and that value
        // keeps the loop going; another one means this address has succeeded or failed.
        while (h.error == WSAEWOULDBLOCK && !cancel) {
            const int64_t left = deadline - nowMs();
            if (left <= 0) {
                h.error = WSAETIMEDOUT;
                break;
            }
            // A connect that succeeds makes the socket writable; one that fails reports it among
            // the exceptions.
            fd_set readable;
            fd_set writable;
            fd_set failed;
            // select() overwrites the sets with the sockets that are ready, so they are filled
            // anew on each pass.
            FD_ZERO(&readable);
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(h.socket, &writable);
            FD_SET(h.socket, &failed);
            if (h.wake != INVALID_SOCKET) {
                FD_SET(h.wake, &readable);
            }
            timeval tv = toTimeval(static_cast<int>(left));
            // Winsock ignores the first argument. After a timeout or an error the loop goes back
            // to the cancel and deadline checks.
            if (::select(0, &readable, &writable, &failed, &tv) <= 0) {
                continue;
            }
            if (h.wake != INVALID_SOCKET && FD_ISSET(h.wake, &readable)) {
                h.drainWake(); // only a cancel ends the attempt; other wake-ups are for later
            }
            if (FD_ISSET(h.socket, &writable) || FD_ISSET(h.socket, &failed)) {
                int err = 0;
                int len = sizeof err;
                ::getsockopt(h.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
                connected = err == 0 && FD_ISSET(h.socket, &writable);
                // If the socket is only in the failed set and SO_ERROR still gives 0,
                // WSAECONNREFUSED is used, so that error() does not return 0 after a failed
                // attempt.
                h.error = connected ? 0 : (err != 0 ? err : WSAECONNREFUSED);
            }
        }
        if (!connected) {
            close();
        }
    }
    ::freeaddrinfo(list);
    if (!connected) {
        // A cancel takes precedence over the error of the last address tried.
        if (cancel) {
            h.error = WSAEINTR;
        }
        close();
        return false;
    }
    const BOOL one = TRUE;
    ::setsockopt(h.socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return true;
}

Transport::IoResult Transport::read(uint8_t* data, size_t size, size_t& n)
{
    n = 0;
    // Winsock takes lengths as int, so a larger request is cut to INT32_MAX bytes and n tells how
    // much was read. size must be above 0, as a result of 0 means Closed.
    const int chunk = size > size_t(INT32_MAX) ? INT32_MAX : static_cast<int>(size);
    const int r = ::recv(m_handles->socket, reinterpret_cast<char*>(data), chunk, 0);
    if (r > 0) {
        n = static_cast<size_t>(r);
        return IoResult::Ok;
    }
    if (r == 0) {
        return IoResult::Closed;
    }
    const int err = ::WSAGetLastError();
    if (err == WSAEWOULDBLOCK || err == WSAEINTR) {
        return IoResult::WouldBlock;
    }
    m_handles->error = err;
    return IoResult::Error;
}

Transport::IoResult Transport::write(const uint8_t* data, size_t size, size_t& n)
{
    n = 0;
    // A larger buffer is sent only in part; the caller goes on from n.
    const int chunk = size > size_t(INT32_MAX) ? INT32_MAX : static_cast<int>(size);
    const int r = ::send(m_handles->socket, reinterpret_cast<const char*>(data), chunk, 0);
    if (r >= 0) {
        n = static_cast<size_t>(r);
        return IoResult::Ok;
    }
    const int err = ::WSAGetLastError();
    if (err == WSAEWOULDBLOCK || err == WSAEINTR) {
        return IoResult::WouldBlock;
    }
    m_handles->error = err;
    return IoResult::Error;
}

int Transport::wait(bool wantWrite, int timeoutMs)
{
    Handles& h = *m_handles;
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (h.wake != INVALID_SOCKET) {
        FD_SET(h.wake, &readable);
    }
    if (h.socket != INVALID_SOCKET) {
        FD_SET(h.socket, &readable);
        FD_SET(h.socket, &failed);
        // Asked for only on request, because a connected socket with room in its send buffer is
        // writable and would end the wait at once.
        if (wantWrite) {
            FD_SET(h.socket, &writable);
        }
    }
    // Each socket present was added to readable above, so an empty set means that neither exists.
    // Nothing can then cut the wait short, and it lasts the full timeoutMs.
    if (readable.fd_count == 0) {
        ::Sleep(static_cast<DWORD>(timeoutMs)); // select() refuses empty sets
        return 0;
    }
    timeval tv = toTimeval(timeoutMs);
    if (::select(0, &readable, &writable, &failed, &tv) <= 0) {
        return 0;
    }
    int ready = 0;
    if (h.wake != INVALID_SOCKET && FD_ISSET(h.wake, &readable)) {
        h.drainWake();
        ready |= Woken;
    }
    if (h.socket != INVALID_SOCKET) {
        if (FD_ISSET(h.socket, &readable) || FD_ISSET(h.socket, &failed)) {
            ready |= Readable;
        }
        if (FD_ISSET(h.socket, &writable)) {
            ready |= Writable;
        }
    }
    return ready;
}

} // namespace swplay
