#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// One parsed HTTP/1.x request, copied by value.
class HttpRequest
{
public:
    QByteArray method;                    // upper-case token, e.g. "GET"
    QByteArray target;                    // the request target as sent: path and query
    QString path;                         // percent-decoded path without the query, begins with "/"
    QUrlQuery query;                      // the query string
    QMap<QByteArray, QByteArray> headers; // names in lower case; repeated headers joined with ", "
    QList<QPair<QByteArray, QByteArray>> headerLines; // every header in wire order, names as sent
    QByteArray body;                                  // exactly Content-Length bytes
    bool keepAlive = true;                            // whether the connection stays open after the reply
    QHostAddress peerAddress;                         // filled in by the connection
    QHostAddress localAddress;                        // the address the peer connected to
    quint16 localPort = 0;

    // The value of a header (name in any case), empty when absent.
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }

    // Whether the peer is on this machine (IPv4 127/8, ::1 or an IPv4-mapped loopback address).
    bool isLoopbackPeer() const;

    // An address as text with IPv4-mapped IPv6 addresses as plain IPv4: one key per peer machine.
    static QString addressKey(const QHostAddress& address);

    // "http://<local address>:<local port>": the origin the peer reached, for links in replies.
    QString localOrigin() const;
};
