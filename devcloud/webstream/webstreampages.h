#pragma once

#include <QHostAddress>
#include <QObject>

#include <memory>
#include <vector>

class QTcpServer;
class QThread;
class QWebSocketServer;
class WebStreamRelay;

// The pages of the web stream: a WebSocket server whose every connection is one WebStreamRelay to a
// simulated device on the device port. Listens on the thread that creates it, then lives on the web
// stream's own thread (moveToThread() by WebStreamServer), where the pages' messages are read,
// parsed and forwarded; every other method is called there. Owns the listener, the WebSocket server
// and the relays, which it drops (on the next turn of the event loop) when their page goes away.
//
// Bounds: a page's socket is read at most kReadBufferBytes at a time (behind a kernel receive buffer
// of kReceiveBufferBytes), as the device port reads a client, so a flooding page meets TCP flow
// control. Pages count per user and per device once the device accepted them: the page beyond
// either cap is closed with the reason; a user's pages never close another user's. When all
// Limits::maxPages are open, the oldest page still before its login makes room for a new one.
class WebStreamPages : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int maxPages = 32;         // open pages in total, logged in or not
        int maxPagesPerUser = 8;   // pages of one user the devices accepted
        int maxPagesPerDevice = 4; // pages of one device the device accepted
    };
    // Largest message a page may send.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr qint64 kReadBufferBytes = 4 * kMaxMessageBytes;
    static constexpr int kReceiveBufferBytes = 128 * 1024;

    // Relays log in to the devices at deviceHost:devicePort; JPEG pictures are encoded on
    // encoderThread.
    WebStreamPages(const QHostAddress& deviceHost, quint16 devicePort, const Limits& limits,
                   QThread* encoderThread);
    ~WebStreamPages() override;

    // Port 0 picks a free port. False when the port is taken.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_port; }
    void close();

private:
    void onNewTcpConnection();
    void onNewConnection();
    // The device accepted the relay's page: within the caps it streams, otherwise it is closed.
    void onAccepted(WebStreamRelay* relay);
    bool makeRoom();
    void drop(WebStreamRelay* relay);

    QTcpServer* m_listener;     // child; accepts with TCP_NODELAY, then hands over to m_server
    QWebSocketServer* m_server; // child
    std::vector<std::unique_ptr<WebStreamRelay>> m_relays; // oldest first
    QHostAddress m_deviceHost;
    quint16 m_devicePort;
    Limits m_limits;
    QThread* m_encoderThread;
    quint16 m_port = 0;
};
