#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace swplay {

// A non-blocking TCP client socket with TCP_NODELAY. Owns its descriptor. Used by one thread.
class TcpSocket
{
public:
    enum class IoResult
    {
        Ok,
        WouldBlock,
        Closed,
        Error
    };

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves host (numeric or name) and connects, waiting at most timeoutMs; returns early with
    // false when wakeFd becomes readable. On failure error() says why (an errno value).
    bool connectTo(const std::string& host, int port, int timeoutMs, int wakeFd);
    void close();

    int fd() const { return m_fd; }
    int error() const { return m_error; }

    // Reads what is available (at most size bytes); n is set to the bytes read.
    IoResult read(uint8_t* data, size_t size, size_t& n);
    // Writes what the socket takes now; n is set to the bytes written.
    IoResult write(const uint8_t* data, size_t size, size_t& n);

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace swplay
