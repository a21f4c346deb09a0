/*
 * Plays the device's end of the wire protocol on a loopback TCP port. onNewConnection() keeps one
 * current client in m_socket and starts it with a fresh decoder and login state; onReadyRead()
 * then decodes its bytes, answers pings and hellos and stores the other messages for the test.
 * setLogin() has to be called before the hello arrives to affect its answer.
 */
#include "testdevice.h"

#include "swplay/wire/encoder.h"

#include <QTimer>

TestDevice::TestDevice()
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestDevice::onNewConnection);
}

bool TestDevice::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        return false;
    }
    // Port 0 lets the system choose, so the real number is read back. It is kept after
    // stopListening(), so a test can listen on the same port again.
    m_port = m_server.serverPort();
    return true;
}

void TestDevice::stopListening()
{
    // Ends only the listening; a connection already accepted stays open.
    m_server.close();
}

void TestDevice::setLogin(Login login, uint16_t refuseReason)
{
    m_login = login;
    m_refuseReason = refuseReason;
}

void TestDevice::send(const swwire::Message& message)
{
    const std::vector<uint8_t> bytes = swwire::encode(message);
    sendRaw(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
}

void TestDevice::sendRaw(const QByteArray& bytes)
{
    // Without a connection the bytes are dropped silently.
    if (m_socket != nullptr) {
        m_socket->write(bytes);
    }
}

void TestDevice::sendRawAndClose(const QByteArray& bytes)
{
    if (m_socket != nullptr) {
        m_socket->write(bytes);
        // Closes only after the bytes still queued have been written, unlike abort().
        m_socket->disconnectFromHost();
    }
}

void TestDevice::abortConnection()
{
    if (m_socket != nullptr) {
        m_socket->abort();
        m_socket->deleteLater();
        // Cleared by hand, because a QPointer turns null only once the deferred deletion has run.
        m_socket = nullptr;
    }
}

void TestDevice::onNewConnection()
{
    while (QTcpSocket* next = m_server.nextPendingConnection()) {
        abortConnection(); // a newer connection replaces the old one
        m_socket = next;
        m_loggedIn = false;
        // Half a message left from the old connection would otherwise be joined to the new stream.
        m_decoder = swwire::Decoder();
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(next, &QTcpSocket::disconnected, next, &QObject::deleteLater);
        if (m_floodNext) {
            m_floodNext = false;
            startFlood(next);
        } else {
            connect(next, &QTcpSocket::readyRead, this, &TestDevice::onReadyRead);
        }
    }
}

void TestDevice::startFlood(QTcpSocket* socket)
{
    // A tiny read buffer that is never emptied: the client's bytes pile up in the kernel buffers.
    socket->setReadBufferSize(1024);
    // Goes through m_socket, which the caller has just set to this socket.
    send(swwire::Accept{swwire::kProtocolVersion, 720, 1280, 0});
    QByteArray burst;
    for (uint32_t i = 0; i < 4096; ++i) {
        const std::vector<uint8_t> ping = swwire::encode(swwire::Ping{i, 1});
        burst.append(reinterpret_cast<const char*>(ping.data()), int(ping.size()));
    }
    // A child of the socket, so the flood ends when the socket is deleted.
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket, burst] {
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * burst.size()) {
            socket->write(burst);
        }
    });
    // Fires on every pass of the event loop; the check above adds a burst only while fewer than
    // four are queued, which bounds the memory used.
    timer->start(0);
}

void TestDevice::onReadyRead()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    // Ignores a late signal from a connection that has been replaced.
    if (socket == nullptr || socket != m_socket) {
        return;
    }
    const QByteArray bytes = socket->readAll();
    std::vector<swwire::Message> messages;
    const swwire::DecodeError error =
        m_decoder.feed(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), messages);
    for (swwire::Message& m : messages) {
        if (const auto* ping = std::get_if<swwire::Ping>(&m)) {
            const swwire::Pong pong{ping->sequence, ping->timeUs};
            if (m_pongDelayMs > 0) {
                // The pong goes to whichever connection is current when the delay ends.
                QTimer::singleShot(m_pongDelayMs, this, [this, pong] { send(pong); });
            } else {
                send(pong);
            }
            continue;
        }
        if (std::holds_alternative<swwire::Pong>(m)) {
            continue;
        }
        if (std::holds_alternative<swwire::Hello>(m)) {
            ++m_hellos;
            if (m_login == Login::Accept) {
                send(swwire::Accept{swwire::kProtocolVersion, 720, 1280, 0});
                m_loggedIn = true;
            } else if (m_login == Login::Refuse) {
                send(swwire::Refuse{m_refuseReason, "refused by the test"});
                socket->disconnectFromHost();
            }
        }
        m_received.push_back(std::move(m));
    }
    // Checked after the loop, so messages decoded ahead of the error are still answered and
    // recorded.
    if (error != swwire::DecodeError::None) {
        m_lastError = error;
        socket->abort();
    }
}
