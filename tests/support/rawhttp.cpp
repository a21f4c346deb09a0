/*
 * Builds HTTP/1.1 requests as raw bytes and cuts replies out of a byte stream. Pipelined replies
 * are read in order by calling readReply repeatedly with the same socket and buffer.
 */
#include "support/rawhttp.h"

#include <QElapsedTimer>
#include <QList>
#include <QTcpSocket>

namespace RawHttp {

QByteArray request(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                   const QByteArray& extraHeaders)
{
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

bool readReply(QTcpSocket& socket, QByteArray& buffer, Reply* reply, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        // The buffer is searched before the socket is read, so a reply left over from an earlier
        // call returns without waiting.
        const int headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
            *reply = Reply();
            reply->status = lines.first().split(' ').value(1).toInt();
            for (int i = 1; i < lines.size(); ++i) {
                // Trimming removes the "\r" that splitting at "\n" leaves behind.
                const QByteArray line = lines[i].trimmed();
                const int colon = line.indexOf(':');
                reply->headers.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
            }
            const int length = reply->headers.value("content-length").toInt();
            // With headEnd 80 and length 20 the reply takes 104 bytes, counting the 4 of the blank
            // line. Until they are there, the head is parsed again each round.
            if (buffer.size() >= headEnd + 4 + length) {
                reply->body = buffer.mid(headEnd + 4, length);
                buffer.remove(0, headEnd + 4 + length);
                return true;
            }
        }
        const qint64 left = timeoutMs - timer.elapsed();
        // A closed connection ends the wait only once its remaining bytes are read, so a reply
        // sent just before closing still counts.
        if (left <= 0 ||
            (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)) {
            return false;
        }
        socket.waitForReadyRead(int(qMin<qint64>(left, 1000)));
        buffer += socket.readAll();
    }
}

} // namespace RawHttp
