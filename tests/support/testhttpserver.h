#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

// A minimal HTTP/1.1 server on a free loopback port for tests. It records every request as it came
// over the socket (header names and values in wire order, body) and answers from a table of routes.
// One request per connection; every response closes the connection.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers; // in wire order, names as sent
        QByteArray body;

        // Value of the first header named `name` (case-insensitive); null when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        bool hold = false; // keep the request open until release()
        int dripChunk = 0; // when > 0: send the body in chunks of this size, one per 10 ms tick
    };

    explicit TestHttpServer(QObject* parent = nullptr);

    bool listen();
    quint16 port() const;
    QString url(const QString& path) const;

    // Answers requests for `path` (without query) with `response`. Unknown paths get 404.
    void setRoute(const QByteArray& path, const Response& response);

    // Answers every held request now.
    void release();

    const QList<Request>& requests() const { return m_requests; }

signals:
    void requestReceived();
    // A client closed a connection before its response was written.
    void clientGone();

private:
    struct Connection
    {
        QByteArray buffer;
        bool answered = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Response& response);
    void drip(QPointer<QTcpSocket> socket, QByteArray rest, int chunk);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
    QHash<QTcpSocket*, Connection> m_connections;
    QList<QPair<QPointer<QTcpSocket>, Response>> m_held;
};
