/*
 * Wraps the HTTP server so that a test can script its answers and inspect what was asked. Each
 * request passes through handle(), which records it, looks up its path in the route table and
 * either replies at once or parks the reply function until release(). Call listen() before port()
 * or url(), since the port is chosen there.
 */
#include "support/testhttpserver.h"

#include <QHostAddress>

QByteArray TestHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return QByteArray();
}

// Tells a header sent with an empty value from one that was not sent, which the value alone may
// not show.
bool TestHttpServer::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent),
      m_server(std::make_unique<HttpServer>(
          [this](const HttpRequest& request, const HttpConnection::Reply& reply) { handle(request, reply); }))
{
    connect(m_server.get(), &HttpServer::requestAbandoned, this, &TestHttpServer::clientGone);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::listen()
{
    // Port 0 lets the system pick a free port.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server->port();
}

QString TestHttpServer::url(const QString& path) const
{
    // The path goes in last, so an escape in it such as %20 is not taken for a placeholder.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void TestHttpServer::setRoute(const QByteArray& path, const Response& response)
{
    m_routes.insert(path, response);
}

void TestHttpServer::serve(const QByteArray& path, const QByteArray& contentType, const QByteArray& body)
{
    Response response;
    response.body = body;
    response.contentType = contentType;
    setRoute(path, response);
}

void TestHttpServer::release()
{
    // The list is emptied before replying, so a request held while these replies go out joins a
    // new list and not the one being walked.
    const auto held = m_held;
    m_held.clear();
    for (const auto& h : held) {
        h.first(toHttp(h.second));
    }
}

HttpResponse TestHttpServer::toHttp(const Response& response)
{
    return HttpResponse::bytes(response.body, response.contentType, response.status);
}

void TestHttpServer::handle(const HttpRequest& request, const HttpConnection::Reply& reply)
{
    // The record keeps the target with its query, while the route lookup below uses the path
    // alone.
    m_requests.append({request.method, request.target, request.headerLines, request.body});
    const auto route = m_routes.constFind(request.path.toUtf8());
    Response response;
    if (route != m_routes.constEnd()) {
        response = *route;
    } else {
        response.status = 404;
        response.body = "<html><body>not found</body></html>";
        response.contentType = "text/html";
    }
    if (response.hold) {
        m_held.append({reply, response});
    } else {
        reply(toHttp(response));
    }
    // Sent once the request is recorded and answered or held, so a slot can read it from
    // requests().
    emit requestReceived();
}
