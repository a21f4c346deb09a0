#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace swplay {

class Poller;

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
// also holds resolveAddresses() (and on Windows the Poller). Owns its socket. Used by one thread
// at a time (the network thread serving the link), the thread of the Poller that watches it.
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
    friend class Poller;
    // Before the socket closes: the Poller watching it forgets it. Portable (with the Poller).
    void leavePoller();

    struct Handles;
    std::unique_ptr<Handles> m_handles;
    mutable Poller* m_poller = nullptr; // watching the socket; set and cleared by the Poller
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
// trigger. What it watches is set per owner (a key the caller picks, such as the client a socket
// serves) and stays until it is changed, so that where the system allows it a wait costs what is
// ready rather than what is watched (Linux: epoll and an eventfd; other POSIX systems: poll and a
// self-pipe; Windows: select and a loopback datagram socket). A transport leaves the watch by
// itself when its socket closes or the transport goes. Owns its wake-up and system handles.
// wake() may be called from any thread; everything else runs on the owning thread.
class Poller
{
public:
    // Bits of a watched socket's readiness.
    enum Ready
    {
        Readable = 1, // data, end of stream or an error: read() tells which
        Writable = 2, // also: a connect in progress has finished (either way), the socket failed
    };

    struct Event
    {
        void* owner = nullptr;
        int ready = 0; // Ready bits
    };

    Poller();
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // False when the wake-up could not be created (then waits do not wake early).
    bool valid() const;
    // Any thread; never blocks. A wake-up that finds no wait in progress ends the next one.
    void wake();
    // From the next wait on, owner is told about transport's socket (nullptr, or a transport
    // without a socket: about none), for reading and, with wantWrite, for writing; replaces what
    // owner watched before. Nothing reaches the system when nothing changed. A transport is
    // watched by one owner of one Poller at a time.
    void watch(void* owner, const Transport* transport, bool wantWrite);
    // Waits at most timeoutMs (0: just looks) for a watched socket to become ready or for a
    // wake-up, which it consumes; sets events to the owners whose sockets are ready, each once.
    // Returns whether it was woken.
    bool wait(std::vector<Event>& events, int timeoutMs);

private:
    friend class Transport;
    struct Watched
    {
        void* owner;
        bool wantWrite;
    };

    // transport's socket is about to close, or transport goes: it leaves the watch.
    void forget(const Transport& transport);
    // Every transport leaves the watch (the Poller goes).
    void forgetAll();
    enum class Change
    {
        Add,
        Modify,
        Remove
    };
    // The system's side of a change, one implementation per operating system (nothing where a wait
    // hands the system the whole set each time). wantWrite and owner are for Add and Modify.
    void systemUpdate(Change change, intptr_t handle, void* owner, bool wantWrite);

    std::unordered_map<const Transport*, Watched> m_watched;
    std::unordered_map<void*, const Transport*> m_owners;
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
