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
class HttpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxConnections = 512;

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
    void remove(HttpConnection* connection);

    QTcpServer m_server;
    HttpConnection::Handler m_handler;
    std::vector<std::unique_ptr<HttpConnection>> m_connections;
};
