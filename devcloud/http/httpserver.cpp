#include "http/httpserver.h"

#include "http/httplog.h"

#include <QTcpSocket>

#include <algorithm>

HttpServer::HttpServer(HttpConnection::Handler handler) : m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer()
{
    m_server.close();
    m_connections.clear();
}

bool HttpServer::listen(const QHostAddress& address, quint16 port)
{
    if (!m_server.listen(address, port)) {
        qCCritical(lcHttp).noquote() << "cannot listen on" << address.toString() << port << ":"
                                     << m_server.errorString();
        return false;
    }
    return true;
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket* pending = m_server.nextPendingConnection()) {
        pending->setParent(nullptr);
        std::unique_ptr<QTcpSocket> socket(pending);
        if (m_connections.size() >= std::size_t(MaxConnections)) {
            qCWarning(lcHttp).noquote()
                << "connection limit reached, refusing" << socket->peerAddress().toString();
            socket->abort();
            continue;
        }
        m_connections.push_back(std::make_unique<HttpConnection>(std::move(socket), m_handler));
        HttpConnection* connection = m_connections.back().get();
        connect(connection, &HttpConnection::abandoned, this, &HttpServer::requestAbandoned);
        // Queued: the connection announces its end from inside its socket's signal.
        connect(
            connection, &HttpConnection::finished, this, [this, connection] { remove(connection); },
            Qt::QueuedConnection);
    }
}

void HttpServer::remove(HttpConnection* connection)
{
    const auto it = std::find_if(
        m_connections.begin(), m_connections.end(),
        [connection](const std::unique_ptr<HttpConnection>& owned) { return owned.get() == connection; });
    if (it != m_connections.end()) {
        m_connections.erase(it);
    }
}
