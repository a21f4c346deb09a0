#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>

// One HTTP reply: status, extra headers and body. Content-Length, Connection and the CORS origin
// header are added when it is serialised.
class HttpResponse
{
public:
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // A reply with a compact JSON body.
    static HttpResponse json(const QJsonDocument& document, int status = 200);
    // A reply with an arbitrary body.
    static HttpResponse bytes(const QByteArray& body, const QByteArray& contentType, int status = 200);
    // A plain-text protocol error (400, 404, 413, 431, ...); the body names the status.
    static HttpResponse protocolError(int status);

    // The complete wire form; `keepAlive` decides the Connection header.
    QByteArray serialize(bool keepAlive) const;

    static QByteArray reasonPhrase(int status);
};
