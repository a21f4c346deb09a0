#pragma once

#include "swplay/wire/decoder.h"
#include "swplay/wire/message.h"

#include <QObject>
#include <QTcpSocket>

#include <optional>
#include <vector>

// Test helper: a minimal client of the device port speaking the wire protocol over a QTcpSocket.
// Keeps every message received, in order. Used on the test's main thread.
class WireClient : public QObject
{
    Q_OBJECT
public:
    WireClient();

    // Connects and sends the hello; waits until connected.
    bool connectAndLogin(quint16 port, const swwire::Hello& hello);
    bool send(const swwire::Message& message);
    void sendRaw(const QByteArray& bytes);
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Waits (processing events) until the server closed the connection.
    bool waitForDisconnect(int timeoutMs = 10000);

    const std::vector<swwire::Message>& messages() const { return m_messages; }
    swwire::DecodeError error() const { return m_decoder.error(); }

    // The first message of type T at or after index from, waiting for it; nullopt on time-out.
    template <typename T>
    std::optional<T> waitFor(size_t from = 0, size_t* index = nullptr, int timeoutMs = 15000)
    {
        const std::optional<size_t> at = waitForIndex(
            [](const swwire::Message& m) { return std::holds_alternative<T>(m); }, from, timeoutMs);
        if (!at)
            return std::nullopt;
        if (index)
            *index = *at;
        return std::get<T>(m_messages[*at]);
    }
    // Sends a ping and waits for its pong; returns the index of the pong.
    std::optional<size_t> roundTrip(int timeoutMs = 15000);

private:
    std::optional<size_t> waitForIndex(const std::function<bool(const swwire::Message&)>& match, size_t from,
                                       int timeoutMs);
    void onReadyRead();

    QTcpSocket m_socket;
    swwire::Decoder m_decoder;
    std::vector<swwire::Message> m_messages;
    uint32_t m_pingSequence = 0;
};
