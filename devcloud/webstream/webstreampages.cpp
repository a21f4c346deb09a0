#include "webstream/webstreampages.h"

#include "webstream/webstreamlog.h"
#include "webstream/webstreamrelay.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

WebStreamPages::WebStreamPages(const QHostAddress& deviceHost, quint16 devicePort, const Limits& limits,
                               QThread* encoderThread)
    : m_listener(new QTcpServer(this)),
      m_server(new QWebSocketServer(QStringLiteral("kavio-devcloud"), QWebSocketServer::NonSecureMode, this)),
      m_deviceHost(deviceHost), m_devicePort(devicePort), m_limits(limits), m_encoderThread(encoderThread)
{
    m_server->setMaxPendingConnections(m_limits.maxPages);
    connect(m_listener, &QTcpServer::newConnection, this, &WebStreamPages::onNewTcpConnection);
    connect(m_server, &QWebSocketServer::newConnection, this, &WebStreamPages::onNewConnection);
}

WebStreamPages::~WebStreamPages()
{
    // Relays go first: they hand their pumps to the encoder thread, which the server ends later.
    m_relays.clear();
}

bool WebStreamPages::listen(const QHostAddress& address, quint16 port)
{
    if (!m_listener->listen(address, port))
        return false;
    m_port = m_listener->serverPort();
    return true;
}

void WebStreamPages::close()
{
    m_listener->close();
}

void WebStreamPages::onNewTcpConnection()
{
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        // Pictures and input are small, latency-bound messages: no Nagle delay behind delayed ACKs.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Qt stops taking bytes from the kernel past this, so a flooding page meets TCP flow control.
        socket->setReadBufferSize(kReadBufferBytes);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
        m_server->handleConnection(socket);
    }
}

void WebStreamPages::onNewConnection()
{
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        if (m_relays.size() >= size_t(m_limits.maxPages) && !makeRoom()) {
            qCWarning(lcWebStream) << "web stream refused: too many pages";
            socket->close(QWebSocketProtocol::CloseCodeTooMuchData, QStringLiteral("too many pages open"));
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
        m_relays.push_back(
            std::make_unique<WebStreamRelay>(socket, m_deviceHost, m_devicePort, m_encoderThread));
        WebStreamRelay* relay = m_relays.back().get();
        connect(relay, &WebStreamRelay::sigAccepted, this, &WebStreamPages::onAccepted);
        connect(relay, &WebStreamRelay::sigFinished, this, [this](WebStreamRelay* finished) {
            QMetaObject::invokeMethod(
                this, [this, finished] { drop(finished); }, Qt::QueuedConnection);
        });
    }
}

void WebStreamPages::onAccepted(WebStreamRelay* relay)
{
    int ofUser = 0;
    int ofDevice = 0;
    for (const auto& other : m_relays) {
        if (other.get() == relay || !other->isAccepted())
            continue;
        ofUser += other->userId() == relay->userId() ? 1 : 0;
        ofDevice += other->padCode() == relay->padCode() ? 1 : 0;
    }
    if (ofUser >= m_limits.maxPagesPerUser) {
        relay->refuse(QStringLiteral("too many pages: this user has %1 open").arg(ofUser));
    } else if (ofDevice >= m_limits.maxPagesPerDevice) {
        relay->refuse(QStringLiteral("too many pages: this device has %1 open").arg(ofDevice));
    }
}

bool WebStreamPages::makeRoom()
{
    const auto waiting =
        std::find_if(m_relays.begin(), m_relays.end(),
                     [](const std::unique_ptr<WebStreamRelay>& r) { return !r->isAccepted(); });
    if (waiting == m_relays.end())
        return false;
    qCInfo(lcWebStream) << "the oldest page before its login makes room for a new one";
    m_relays.erase(waiting);
    return true;
}

void WebStreamPages::drop(WebStreamRelay* relay)
{
    const auto it =
        std::find_if(m_relays.begin(), m_relays.end(),
                     [relay](const std::unique_ptr<WebStreamRelay>& owned) { return owned.get() == relay; });
    if (it != m_relays.end()) {
        m_relays.erase(it);
    }
}
