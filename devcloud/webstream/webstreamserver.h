#pragma once

#include <QHostAddress>
#include <QObject>

#include <QThread>

#include <memory>
#include <vector>

class QTcpServer;
class QWebSocketServer;
class WebStreamRelay;

// The local cloud's web stream endpoint: a WebSocket server whose every connection is one
// WebStreamRelay to a simulated device on the device port. Main thread. Owns, as members, the
// WebSocket server, the one thread that encodes every relay's pictures and the relays, which it
// drops (on the next turn of the event loop) when their page goes away.
class WebStreamServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 32;
    // Largest message a page may send.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

    // Relays log in to the devices at deviceHost:devicePort.
    WebStreamServer(const QHostAddress& deviceHost, quint16 devicePort);
    ~WebStreamServer() override;

    // Port 0 picks a free port. False when the port is taken.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    void close();

private:
    void onNewTcpConnection();
    void onNewConnection();
    void drop(WebStreamRelay* relay);

    std::unique_ptr<QTcpServer> m_listener; // accepts with TCP_NODELAY, then hands over to m_server
    std::unique_ptr<QWebSocketServer> m_server;
    QThread m_encoderThread;
    std::vector<std::unique_ptr<WebStreamRelay>> m_relays;
    QHostAddress m_deviceHost;
    quint16 m_devicePort;
};
