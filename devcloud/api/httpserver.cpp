/*
 * Accepts TCP connections and wraps each in an HttpConnection that gets the shared request
 * handler. The connections are found again as direct children of the server, and their number is
 * the limit's only counter.
 */
#include "api/httpserver.h"

#include "api/devcloudlog.h"

#include <QTcpSocket>

HttpServer::HttpServer(HttpConnection::Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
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
    // One signal may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (findChildren<HttpConnection*>(QString(), Qt::FindDirectChildrenOnly).size() >= MaxConnections) {
            qCWarning(lcHttp).noquote()
                << "connection limit reached, refusing" << socket->peerAddress().toString();
            socket->abort();
            // The pending socket belongs to the QTcpServer and would otherwise stay until that is
            // destroyed.
            socket->deleteLater();
            continue;
        }
        new HttpConnection(socket, m_handler, this);
    }
}
