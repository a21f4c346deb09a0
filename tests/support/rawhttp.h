#pragma once

#include <QByteArray>
#include <QMap>

class QTcpSocket;

// HTTP/1.1 on a raw socket, for tests that need control over every byte (pipelining, partial
// requests, peers that do not read): request text and a blocking reply reader.
namespace RawHttp {

struct Reply
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// One request with a Content-Length body.
QByteArray request(const QByteArray& method, const QByteArray& path, const QByteArray& body = QByteArray(),
                   const QByteArray& extraHeaders = QByteArray());

// Reads one reply with a Content-Length body from `socket`, keeping unread bytes in `buffer`;
// waits up to `timeoutMs`. False when none arrived in time or the connection closed first.
bool readReply(QTcpSocket& socket, QByteArray& buffer, Reply* reply, int timeoutMs = 30000);

} // namespace RawHttp
