#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swplay {

// A resolved socket address, copied out of the system's address list.
struct SocketAddress
{
    int family = 0;
    int protocol = 0;
    int length = 0;
    alignas(8) unsigned char bytes[128] = {};
};

// The operating system's side of one link: one non-blocking TCP client socket (TCP_NODELAY).
// One implementation file per operating system (POSIX: BSD sockets; Windows: Winsock), which
// also holds Poller and resolveAddresses(). Owns its socket. Used by one thread at a time (the
// network thread serving the link).
class Transport
{
public:
    enum class IoResult
    {
        Ok,
        WouldBlock,
        Closed,
        Error
    };
    enum class ConnectStep
    {
        Connected,
        InProgress, // wait until the socket is writable (or failed), then connectResult()
        Failed      // error() says why
    };

    // Where the kernel supports it (Linux), the socket takes new bytes only while fewer than this
    // wait unsent in it, so that bulk bytes queue in the caller's outbox rather than in the kernel.
    static constexpr int kUnsentLowWaterBytes = 64 * 1024;

    Transport();
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Closes any previous socket and starts a non-blocking connect to address.
    ConnectStep beginConnect(const SocketAddress& address);
    // After the wait for a connect in progress reported the socket: Connected or Failed.
    ConnectStep connectResult();
    void close();
    bool connected() const;
    // The last error (an errno or Winsock error value); 0 for none.
    int error() const;
    void setError(int error);

    // Reads what is available (at most size bytes); n is set to the bytes read.
    IoResult read(uint8_t* data, size_t size, size_t& n);
    // Writes what the socket takes now; n is set to the bytes written.
    IoResult write(const uint8_t* data, size_t size, size_t& n);

    // The socket's system handle, for Poller; meaningful only while a socket is open.
    intptr_t handle() const;

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

// Appends one address of the system's address list to out (an address too long is left out).
void appendAddress(std::vector<SocketAddress>& out, int family, int protocol, const void* bytes,
                   size_t length);

// Resolves host (numeric or name) for a TCP connect to port. False, with error set to a system
// error value, when nothing was found. Blocks while a name is looked up.
bool resolveAddresses(const std::string& host, int port, std::vector<SocketAddress>& out, int& error);

// The system error value for a timed-out connect.
int timedOutError();

// The wait of a network thread: on many transports at once and on a wake-up that any thread can
// trigger (POSIX: poll and a self-pipe; Windows: select and a loopback datagram socket). Owns its
// wake-up handles. wake() may be called from any thread; wait() runs on the owning thread.
class Poller
{
public:
    // Bits of a watched socket's readiness.
    enum Ready
    {
        Readable = 1, // data, end of stream or an error: read() tells which
        Writable = 2, // also: a connect in progress has finished (either way)
    };

    struct Watch
    {
        const Transport* transport = nullptr; // with an open socket
        bool wantWrite = false;
        int ready = 0; // out: Ready bits
    };

    Poller();
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // False when the wake-up could not be created (then waits do not wake early).
    bool valid() const;
    // Any thread; never blocks. A wake-up that finds no wait in progress ends the next one.
    void wake();
    // Waits at most timeoutMs (0: just looks) for a watched socket to become ready or for a
    // wake-up, which it consumes; fills every watch's ready bits. Returns whether it was woken.
    bool wait(std::vector<Watch>& watches, int timeoutMs);

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

// Connecting to host:port within a time limit, without blocking: tries each resolved address in
// turn, waiting for each through the caller's Poller. The loop is shared by every system; only
// the socket calls and the wait differ.
class Connector
{
public:
    enum class State
    {
        Connecting, // wait (wantWrite) on the transport, then step()
        Connected,
        Failed // the transport's error() says why
    };

    // Resolves host and starts the first attempt on transport, which must outlive the connector.
    State start(Transport& transport, const std::string& host, int port, int timeoutMs, int64_t nowMs);
    // After a wait: writable says the wait reported the transport.
    State step(bool writable, int64_t nowMs);
    State state() const { return m_state; }
    // Ms until the time limit, at least 1 while connecting.
    int waitMs(int64_t nowMs) const;

private:
    // Starts connecting to the next address, or fails when none is left.
    State next();

    Transport* m_transport = nullptr;
    std::vector<SocketAddress> m_addresses;
    size_t m_index = 0;
    int64_t m_deadlineMs = 0;
    State m_state = State::Failed;
};

} // namespace swplay
