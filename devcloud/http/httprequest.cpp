/*
 * Answers address questions about a request, treating IPv4-mapped IPv6 addresses as plain IPv4
 * throughout.
 */
#include "http/httprequest.h"

bool HttpRequest::isLoopbackPeer() const
{
    bool isV4 = false;
    const quint32 v4 = peerAddress.toIPv4Address(&isV4);
    if (isV4) {
        return (v4 >> 24) == 127;
    }
    return peerAddress.isLoopback();
}

QString HttpRequest::localOrigin() const
{
    bool isV4 = false;
    const quint32 v4 = localAddress.toIPv4Address(&isV4);
    QString host = isV4 ? QHostAddress(v4).toString() : localAddress.toString();
    if (!isV4) {
        host = QStringLiteral("[%1]").arg(host);
    }
    return QStringLiteral("http://%1:%2").arg(host).arg(localPort);
}

QString HttpRequest::addressKey(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
