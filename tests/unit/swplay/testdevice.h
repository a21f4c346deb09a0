#pragma once

#include "swplay/wire/decoder.h"
#include "swplay/wire/message.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

// A minimal device for the library tests: listens on a free loopback port, answers hellos,
// records every message it receives and sends what the test tells it to. Lives on the test's
// main thread (driven by the event loop that QTRY_* and QSignalSpy::wait spin).
class TestDevice : public QObject
{
    Q_OBJECT
public:
    enum class Login
    {
        Accept,
        Refuse,
        Ignore
    };

    TestDevice();

    bool listen(quint16 port = 0);
    void stopListening();
    quint16 port() const { return m_port; }

    void setLogin(Login login, uint16_t refuseReason = 3);
    // Pongs go out this many ms after their ping (0: at once).
    void setPongDelay(int ms) { m_pongDelayMs = ms; }
    // The next connection meets a hostile device: it is accepted without reading the hello, then
    // flooded with pings while nothing it sends is ever read. Later connections are served
    // normally again.
    void floodNextConnection() { m_floodNext = true; }

    bool connected() const
    {
        return m_socket != nullptr && m_socket->state() == QAbstractSocket::ConnectedState;
    }
    // Connected, and the current connection's hello was accepted.
    bool loggedIn() const { return connected() && m_loggedIn; }
    int hellos() const { return m_hellos; }
    // Every message received since construction (or clear()), pings and pongs left out.
    const std::vector<swwire::Message>& received() const { return m_received; }
    template <class T> std::vector<T> receivedOf() const
    {
        std::vector<T> out;
        for (const swwire::Message& m : m_received) {
            if (const T* t = std::get_if<T>(&m)) {
                out.push_back(*t);
            }
        }
        return out;
    }
    void clear() { m_received.clear(); }
    // The decode error that ended the last connection on the device side, None when none.
    swwire::DecodeError lastError() const { return m_lastError; }

    void send(const swwire::Message& message);
    void sendRaw(const QByteArray& bytes);
    // Sends the bytes, then closes the connection in an orderly way (the bytes arrive first).
    void sendRawAndClose(const QByteArray& bytes);
    // Drops the connection at once (a killed device).
    void abortConnection();

private:
    void onNewConnection();
    void onReadyRead();
    void startFlood(QTcpSocket* socket);

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    swwire::Decoder m_decoder;
    quint16 m_port = 0;
    Login m_login = Login::Accept;
    uint16_t m_refuseReason = 3;
    int m_pongDelayMs = 0;
    bool m_floodNext = false;
    int m_hellos = 0;
    bool m_loggedIn = false;
    std::vector<swwire::Message> m_received;
    swwire::DecodeError m_lastError = swwire::DecodeError::None;
};
