#pragma once

#include "http/httpconnection.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

// HTTP/1.1 server on a QTcpServer: accepts connections, which parse requests and pass them to one
// handler. Owns its connections and destroys each one after it has finished. Lives on the thread
// that creates it; the handler runs on that thread.
//
// It keeps at most MaxConnections connections, and at most MaxConnectionsPerPeer from one peer
// address. When a new connection would pass a limit, the oldest idle connection within that limit
// is closed for it, else the one whose request has been arriving the longest; when every one is
// busy with a request, the new connection is refused.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxConnections = 512;
    static constexpr int MaxConnectionsPerPeer = 64;

    explicit HttpServer(HttpConnection::Handler handler);
    ~HttpServer() override;

    // Starts listening; port 0 picks a free port. Returns false (and logs) when it cannot.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    // Stops accepting; open connections end when their peers close them or the server is destroyed.
    void close() { m_server.close(); }

signals:
    // A peer closed its connection before its request was answered.
    void requestAbandoned();

private:
    void onNewConnection();
    // Makes room for one more connection of `peerKey` (all peers when empty); false when none of
    // the connections in question may be closed.
    bool makeRoom(const QString& peerKey);
    int countFor(const QString& peerKey) const;
    void remove(quint64 id);
    void noteRefusal(const QString& peerKey, const char* what);

    QTcpServer m_server;
    HttpConnection::Handler m_handler;
    std::vector<std::unique_ptr<HttpConnection>> m_connections;
    quint64 m_nextId = 1;
    qint64 m_lastWarningMs = 0;
    int m_unreportedRefusals = 0;
};
