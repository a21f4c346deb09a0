#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace swplay {

// The operating system's side of a data source's network thread: one non-blocking TCP client
// socket (TCP_NODELAY) at a time, a wake-up that any thread can trigger, and a wait on both.
// One implementation file per operating system (POSIX: poll and a self-pipe; Windows: Winsock
// select and a loopback datagram socket). Owns its handles. wake() may be called from any
// thread; everything else runs on the network thread.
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
    // Bits of wait()'s result.
    enum Ready
    {
        Readable = 1, // data, end of stream or an error: read() tells which
        Writable = 2,
        Woken = 4
    };

    // Where the kernel supports it (Linux), the socket takes new bytes only while fewer than this
    // wait unsent in it, so that bulk bytes queue in the caller's outbox rather than in the kernel.
    static constexpr int kUnsentLowWaterBytes = 64 * 1024;

    Transport();
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // False when the wake-up could not be created (then waits do not wake early).
    bool valid() const;
    // Any thread; never blocks. A wake-up that finds no wait in progress ends the next one.
    void wake();

    // Resolves host (numeric or name) and connects, closing any previous socket first; waits at
    // most timeoutMs and gives up early once cancel is set (checked on every wake-up). On failure
    // error() says why (an errno or Winsock error value).
    bool connectTo(const std::string& host, int port, int timeoutMs, const std::atomic<bool>& cancel);
    void close();
    bool connected() const;
    int error() const;

    // Reads what is available (at most size bytes); n is set to the bytes read.
    IoResult read(uint8_t* data, size_t size, size_t& n);
    // Writes what the socket takes now; n is set to the bytes written.
    IoResult write(const uint8_t* data, size_t size, size_t& n);

    // Waits at most timeoutMs (0: just looks) for the socket to become readable (or writable, with
    // wantWrite) or for a wake-up, which it consumes. Without a socket only wake-ups end the
    // wait. Returns the Ready bits that hold, 0 on timeout.
    int wait(bool wantWrite, int timeoutMs);

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

} // namespace swplay
