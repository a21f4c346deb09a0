/*
 * Accepts pages on a plain TCP server, sets the socket option there and passes each socket to the
 * WebSocket server for the handshake. Each upgraded connection becomes a relay in m_relays, up to
 * kMaxConnections, and all relays share one encoder thread. A relay that reports its end is erased
 * through a queued call to drop().
 */
#include "webstream/webstreamserver.h"

#include "webstream/webstreamlog.h"
#include "webstream/webstreamrelay.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

WebStreamServer::WebStreamServer(const QHostAddress& deviceHost, quint16 devicePort)
    : m_listener(std::make_unique<QTcpServer>()),
      m_server(std::make_unique<QWebSocketServer>(QStringLiteral("kavio-devcloud"),
                                                  QWebSocketServer::NonSecureMode)),
      m_deviceHost(deviceHost), m_devicePort(devicePort)
{
    m_server->setMaxPendingConnections(kMaxConnections);
    connect(m_listener.get(), &QTcpServer::newConnection, this, &WebStreamServer::onNewTcpConnection);
    connect(m_server.get(), &QWebSocketServer::newConnection, this, &WebStreamServer::onNewConnection);
    m_encoderThread.setObjectName(QStringLiteral("webstream encoder"));
    // Started before any relay exists, so a pump moved to it finds a running event loop.
    m_encoderThread.start();
}

WebStreamServer::~WebStreamServer()
{
    close();
    // Relays go first: they hand their pumps to the encoder thread, which then drains and ends.
    m_relays.clear();
    m_encoderThread.quit();
    // A QThread must not be destroyed while it still runs.
    m_encoderThread.wait();
}

bool WebStreamServer::listen(const QHostAddress& address, quint16 port)
{
    return m_listener->listen(address, port);
}

quint16 WebStreamServer::port() const
{
    // After listen() with port 0 this is the port the system picked; 0 means not listening.
    return m_listener->isListening() ? m_listener->serverPort() : 0;
}

void WebStreamServer::close()
{
    // Only stops new connections; pages already connected keep streaming.
    m_listener->close();
}

void WebStreamServer::onNewTcpConnection()
{
    // One signal can stand for several waiting connections, so the loop runs until none is left.
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        // Pictures and input are small, latency-bound messages: no Nagle delay behind delayed ACKs.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_server->handleConnection(socket);
    }
}

void WebStreamServer::onNewConnection()
{
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        // Relays that have finished but are not dropped yet still count, so with 32 in the list
        // the next page is refused.
        if (m_relays.size() >= size_t(kMaxConnections)) {
            qCWarning(lcWebStream) << "web stream refused: too many pages";
            socket->close(QWebSocketProtocol::CloseCodeTooMuchData);
            socket->deleteLater();
            continue;
        }
        // Both limits are set because one message may be split over several frames.
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
        m_relays.push_back(
            std::make_unique<WebStreamRelay>(socket, m_deviceHost, m_devicePort, &m_encoderThread));
        connect(m_relays.back().get(), &WebStreamRelay::sigFinished, this, [this](WebStreamRelay* relay) {
            // The signal is emitted from inside the relay, and erasing it at once would destroy
            // the object while its own code is still running.
            QMetaObject::invokeMethod(
                this, [this, relay] { drop(relay); }, Qt::QueuedConnection);
        });
    }
}

void WebStreamServer::drop(WebStreamRelay* relay)
{
    // The pointer is only compared, never followed, so a second notice for a relay already erased
    // finds nothing and does no harm.
    const auto it =
        std::find_if(m_relays.begin(), m_relays.end(),
                     [relay](const std::unique_ptr<WebStreamRelay>& owned) { return owned.get() == relay; });
    if (it != m_relays.end()) {
        m_relays.erase(it);
    }
}
