#pragma once

#include "http/httpconnection.h"
#include "http/httpserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

// A small HTTP/1.1 server on a free loopback port for tests, on the local cloud's own HTTP server.
// It records every request as it came over the socket (target, header names and values in wire
// order, body) and answers from a table of routes. Main thread.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;                              // the target as sent, with the query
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
        QByteArray contentType = "application/json";
    };

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    bool listen();
    quint16 port() const;
    QString url(const QString& path) const;

    // Answers requests for `path` (without query) with `response`. Unknown paths get 404.
    void setRoute(const QByteArray& path, const Response& response);
    // A route of a fixed body with its content type.
    void serve(const QByteArray& path, const QByteArray& contentType, const QByteArray& body);

    // Answers every held request now.
    void release();

    const QList<Request>& requests() const { return m_requests; }

signals:
    void requestReceived();
    // A client closed a connection before its response was written.
    void clientGone();

private:
    void handle(const HttpRequest& request, const HttpConnection::Reply& reply);
    static HttpResponse toHttp(const Response& response);

    std::unique_ptr<HttpServer> m_server;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
    QList<QPair<HttpConnection::Reply, Response>> m_held;
};
