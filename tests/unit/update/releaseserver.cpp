#include "releaseserver.h"

#include "support/releasesigner.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

ReleaseServer::ReleaseServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

ReleaseServer::~ReleaseServer()
{
    // The sockets are children of m_server and go down with it; a late disconnected signal would
    // otherwise run the handler while members are being destroyed.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        disconnect(socket, nullptr, this, nullptr);
    }
}

bool ReleaseServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString ReleaseServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void ReleaseServer::setFile(const QByteArray& path, const File& file)
{
    m_files.insert(path, file);
}

void ReleaseServer::publish(const QString& name, const QByteArray& installer, const ReleaseSigner& signer,
                            const QByteArray& version)
{
    const QByteArray yml = ReleaseSigner::describe(name, installer, version);
    setFile("/rel/latest.yml", {200, yml});
    setFile("/rel/latest.yml.sig", {200, signer.sign(yml)});
    File file{200, installer};
    file.ranges = true;
    setFile("/rel/" + name.toUtf8(), file);
}

QByteArray ReleaseServer::installerBytes(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; bytes.size() < size; ++i) {
        bytes += QByteArray::number(i) + ' ';
    }
    bytes.truncate(size);
    return bytes;
}

bool ReleaseServer::installerAsked() const
{
    for (const Request& request : m_requests) {
        if (request.path.endsWith(".sh")) {
            return true;
        }
    }
    return false;
}

void ReleaseServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    Request request;
    request.path = lines.value(0).split(' ').value(1);
    for (const QByteArray& line : lines) {
        // The header name matches in any case; trimming also drops the carriage return left by
        // splitting on newlines.
        if (line.toLower().startsWith("range:")) {
            request.range = line.mid(6).trimmed();
        }
    }
    m_requests.append(request);

    File file = m_files.value(request.path, File{404, "not found"});
    QByteArray extra;
    if (file.ranges && request.range.startsWith("bytes=") && request.range.endsWith('-')) {
        // With a 250-byte body, "bytes=100-" gives 100: status 206, range 100-249/250, length 150.
        // An offset that is zero, unreadable or past the end keeps the whole body.
        const int from = request.range.mid(6, request.range.size() - 7).toInt();
        if (from > 0 && from < file.body.size()) {
            extra = "Content-Range: bytes " + QByteArray::number(from) + '-' +
                    QByteArray::number(file.body.size() - 1) + '/' + QByteArray::number(file.body.size()) +
                    "\r\n";
            file.status = 206;
            file.body = file.body.mid(from);
        }
    }
    socket->write("HTTP/1.1 " + QByteArray::number(file.status) +
                  " Status\r\nContent-Type: application/octet-stream\r\n"
                  "Content-Length: " +
                  QByteArray::number(file.body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n");
    // Content-Length has already promised the full body, so a smaller cut makes the connection end
    // early for the client.
    if (file.cutAfter >= 0) {
        socket->write(file.body.left(file.cutAfter));
        socket->disconnectFromHost();
    } else if (file.dripChunk > 0) {
        drip(socket, file.body, file.dripChunk);
    } else {
        socket->write(file.body);
        socket->disconnectFromHost();
    }
}

// The QPointer turns null if the socket is deleted between timer ticks, which ends the chain.
// chunk must be positive, or rest would never shrink.
void ReleaseServer::drip(QPointer<QTcpSocket> socket, QByteArray rest, int chunk)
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
