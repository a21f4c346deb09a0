#include "support/testhttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

QByteArray TestHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return QByteArray();
}

bool TestHttpServer::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

bool TestHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server.serverPort();
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void TestHttpServer::setRoute(const QByteArray& path, const Response& response)
{
    m_routes.insert(path, response);
}

void TestHttpServer::release()
{
    const auto held = m_held;
    m_held.clear();
    for (const auto& h : held) {
        if (h.first) {
            Response response = h.second;
            response.hold = false;
            respond(h.first, response);
        }
    }
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            if (!m_connections.value(socket).answered) {
                emit clientGone();
            }
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    Connection& connection = m_connections[socket];
    connection.buffer += socket->readAll();
    const int headerEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    int contentLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const int colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            contentLength = value.toInt();
        }
    }
    if (connection.buffer.size() < headerEnd + 4 + contentLength) {
        return;
    }
    request.body = connection.buffer.mid(headerEnd + 4, contentLength);
    connection.buffer.clear();
    m_requests.append(request);

    const int query = request.path.indexOf('?');
    const QByteArray path = query < 0 ? request.path : request.path.left(query);
    Response response;
    if (m_routes.contains(path)) {
        response = m_routes.value(path);
    } else {
        response.status = 404;
        response.body = "<html><body>not found</body></html>";
    }
    if (response.hold) {
        m_held.append({QPointer<QTcpSocket>(socket), response});
    } else {
        respond(socket, response);
    }
    emit requestReceived();
}

void TestHttpServer::respond(QTcpSocket* socket, const Response& response)
{
    m_connections[socket].answered = true;
    const QByteArray reason = response.status == 200 ? "OK" : "Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
    head += "Content-Type: application/json\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.dripChunk > 0) {
        drip(socket, response.body, response.dripChunk);
        return;
    }
    socket->write(response.body);
    socket->disconnectFromHost();
}

void TestHttpServer::drip(QPointer<QTcpSocket> socket, QByteArray rest, int chunk)
{
    if (!socket) {
        return;
    }
    socket->write(rest.left(chunk));
    rest.remove(0, chunk);
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(10, this, [this, socket, rest, chunk]() { drip(socket, rest, chunk); });
}
