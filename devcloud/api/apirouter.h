#pragma once

#include "http/httpconnection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Dispatches requests by method and path. Paths of the service may be given with or without the
// API prefix "/api" ("/api/apiv1/user/login" and "/apiv1/user/login" are the same route). OPTIONS
// on any path is answered as a CORS preflight. An unknown path gives HTTP 404 and a known path
// with another method HTTP 405, both with an envelope body. Main thread only.
class ApiRouter
{
public:
    using Handler = HttpConnection::Handler;

    // Registers an exact path, or every path below it when `path` ends in "/". Exact paths win
    // over prefixes; prefixes are tried in the order they were added.
    void add(const QByteArray& method, const QString& path, Handler handler);

    void dispatch(const HttpRequest& request, const HttpConnection::Reply& reply) const;

    // The headers a browser may send, as announced in preflight replies.
    static QByteArray allowedHeaders();

private:
    struct PrefixRoute
    {
        QByteArray method;
        QString prefix;
        Handler handler;
    };

    static QString normalise(const QString& path);

    QHash<QString, QHash<QByteArray, Handler>> m_routes;
    QList<PrefixRoute> m_prefixRoutes;
};
