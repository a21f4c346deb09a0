#include "webtestsupport.h"

#include <QCoreApplication>
#include <QList>
#include <QTcpSocket>

namespace webtest {

QUrl fixtureUrl(const QString& name)
{
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/res/html/kavio/webtest/") + name);
}

MiniHttpServer::MiniHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &MiniHttpServer::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

void MiniHttpServer::serve(const QString& path, const QByteArray& contentType, const QByteArray& body)
{
    m_resources.insert(path, {contentType, body});
}

QUrl MiniHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void MiniHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("answered").toBool()) {
                socket->readAll();
                return;
            }
            if (!socket->canReadLine()) {
                return;
            }
            socket->setProperty("answered", true);
            const QList<QByteArray> requestLine = socket->readLine().trimmed().split(' ');
            const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
            m_requests.append(path);
            const auto it = m_resources.constFind(path);
            QByteArray reply;
            if (it == m_resources.constEnd()) {
                reply = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                reply = "HTTP/1.0 200 OK\r\nContent-Type: " + it->contentType +
                        "\r\nContent-Length: " + QByteArray::number(it->body.size()) +
                        "\r\nConnection: close\r\n\r\n" + it->body;
            }
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }
}

} // namespace webtest
