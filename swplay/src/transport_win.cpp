#include "transport.h"

// select() takes this many sockets per set: a network thread watches many links at once.
#ifndef FD_SETSIZE
#define FD_SETSIZE 1024
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

namespace swplay {
namespace {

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
// it readable, which select() can wait on beside the TCP sockets.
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

void Transport::setError(int error)
{
    m_handles->error = error;
}

intptr_t Transport::handle() const
{
    return intptr_t(m_handles->socket);
}

Transport::ConnectStep Transport::beginConnect(const SocketAddress& address)
{
    close();
    Handles& h = *m_handles;
    if (!startWinsock()) {
        h.error = WSANOTINITIALISED;
        return ConnectStep::Failed;
    }
    h.socket = ::socket(address.family, SOCK_STREAM, address.protocol);
    if (h.socket == INVALID_SOCKET) {
        h.error = ::WSAGetLastError();
        return ConnectStep::Failed;
    }
    if (!setNonBlocking(h.socket)) {
        h.error = ::WSAGetLastError();
        close();
        return ConnectStep::Failed;
    }
    if (::connect(h.socket, reinterpret_cast<const sockaddr*>(address.bytes), address.length) == 0) {
        return connectResult();
    }
    h.error = ::WSAGetLastError();
    if (h.error == WSAEWOULDBLOCK) {
        return ConnectStep::InProgress;
    }
    close();
    return ConnectStep::Failed;
}

Transport::ConnectStep Transport::connectResult()
{
    Handles& h = *m_handles;
    int err = 0;
    int len = sizeof err;
    if (h.socket == INVALID_SOCKET ||
        ::getsockopt(h.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0 || err != 0) {
        h.error = err != 0 ? err : WSAECONNREFUSED;
        close();
        return ConnectStep::Failed;
    }
    h.error = 0;
    const BOOL one = TRUE;
    ::setsockopt(h.socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return ConnectStep::Connected;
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

bool resolveAddresses(const std::string& host, int port, std::vector<SocketAddress>& out, int& error)
{
    out.clear();
    if (!startWinsock()) {
        error = WSANOTINITIALISED;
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
        error = WSAEHOSTUNREACH;
        return false;
    }
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        appendAddress(out, ai->ai_family, ai->ai_protocol, ai->ai_addr, size_t(ai->ai_addrlen));
    }
    ::freeaddrinfo(list);
    error = out.empty() ? WSAEHOSTUNREACH : 0;
    return !out.empty();
}

int timedOutError()
{
    return WSAETIMEDOUT;
}

struct Poller::Handles
{
    SOCKET wake = INVALID_SOCKET;

    // Each recv() takes one datagram, that is one wake-up, so the loop runs until the non-blocking
    // socket has none left.
    void drainWake()
    {
        char buf[64];
        while (wake != INVALID_SOCKET && ::recv(wake, buf, sizeof buf, 0) > 0) {
        }
    }
};

Poller::Poller() : m_handles(std::make_unique<Handles>())
{
    if (startWinsock()) {
        m_handles->wake = makeWakeSocket();
    }
}

Poller::~Poller()
{
    forgetAll();
    closeSocket(m_handles->wake);
}

bool Poller::valid() const
{
    return m_handles->wake != INVALID_SOCKET;
}

void Poller::wake()
{
    const char c = 1;
    if (m_handles->wake != INVALID_SOCKET) {
        ::send(m_handles->wake, &c, 1, 0); // a full buffer means a wake-up is already pending
    }
}

// select() takes the whole set at every wait: the system keeps nothing between them.
void Poller::systemUpdate(Change, intptr_t, void*, bool) {}

bool Poller::wait(std::vector<Event>& events, int timeoutMs)
{
    Handles& h = *m_handles;
    events.clear();
    // One set of sets per thread, not on the stack: with FD_SETSIZE raised they take 24 KiB.
    struct Sets
    {
        fd_set readable;
        fd_set writable;
        fd_set failed;
    };
    thread_local Sets sets;
    FD_ZERO(&sets.readable);
    FD_ZERO(&sets.writable);
    FD_ZERO(&sets.failed);
    if (h.wake != INVALID_SOCKET) {
        FD_SET(h.wake, &sets.readable);
    }
    for (const auto& watched : m_watched) {
        const SOCKET s = SOCKET(watched.first->handle());
        FD_SET(s, &sets.readable);
        FD_SET(s, &sets.failed);
        if (watched.second.wantWrite) {
            FD_SET(s, &sets.writable);
        }
    }
    if (sets.readable.fd_count == 0) {
        ::Sleep(static_cast<DWORD>(timeoutMs)); // select() refuses empty sets
        return false;
    }
    timeval tv = toTimeval(timeoutMs);
    if (::select(0, &sets.readable, &sets.writable, &sets.failed, &tv) <= 0) {
        return false;
    }
    for (const auto& watched : m_watched) {
        const SOCKET s = SOCKET(watched.first->handle());
        int ready = 0;
        if (FD_ISSET(s, &sets.readable) || FD_ISSET(s, &sets.failed)) {
            ready |= Readable;
        }
        // A connect that fails reports the socket among the exceptions.
        if (FD_ISSET(s, &sets.writable) || FD_ISSET(s, &sets.failed)) {
            ready |= Writable;
        }
        if (ready != 0) {
            events.push_back(Event{watched.second.owner, ready});
        }
    }
    if (h.wake != INVALID_SOCKET && FD_ISSET(h.wake, &sets.readable)) {
        h.drainWake();
        return true;
    }
    return false;
}

} // namespace swplay
