/*
 * Keeps exact routes in a hash by path and then method, and prefix routes in a list. A request is
 * checked for OPTIONS first, then against the exact paths, then against the prefixes, and gets an
 * error envelope if nothing matches.
 */
#include "api/apirouter.h"

#include "api/apimessages.h"
#include "api/apireply.h"

void ApiRouter::add(const QByteArray& method, const QString& path, Handler handler)
{
    if (path.endsWith(QLatin1Char('/'))) {
        m_prefixRoutes.append({method, path, std::move(handler)});
        return;
    }
    // Adding the same method and path again replaces the earlier handler.
    m_routes[normalise(path)].insert(method, std::move(handler));
}

QByteArray ApiRouter::allowedHeaders()
{
    return "Content-Type, access-token, login-id, lang, terminal, pc-version";
}

QString ApiRouter::normalise(const QString& path)
{
    static const QString apiPrefix = QStringLiteral("/api/");
    if (path.startsWith(apiPrefix)) {
        // Skips four characters and keeps the second slash, so "/api/apiv1/user/login" becomes
        // "/apiv1/user/login".
        return path.mid(apiPrefix.size() - 1);
    }
    return path;
}

void ApiRouter::dispatch(const HttpRequest& request, const HttpConnection::Reply& reply) const
{
    const QString lang = QString::fromUtf8(request.header("lang"));
    // Answered before any route lookup, so unknown paths get the preflight reply as well.
    if (request.method == "OPTIONS") {
        HttpResponse preflight;
        preflight.status = 204;
        preflight.contentType.clear();
        preflight.headers.append(
            qMakePair(QByteArray("Access-Control-Allow-Methods"), QByteArray("GET, POST, OPTIONS")));
        preflight.headers.append(qMakePair(QByteArray("Access-Control-Allow-Headers"), allowedHeaders()));
        preflight.headers.append(qMakePair(QByteArray("Access-Control-Max-Age"), QByteArray("600")));
        reply(preflight);
        return;
    }

    const QString path = normalise(request.path);
    const auto route = m_routes.constFind(path);
    if (route != m_routes.constEnd()) {
        const auto handler = route->constFind(request.method);
        if (handler != route->constEnd()) {
            (*handler)(request, reply);
            return;
        }
        // The envelope code stays 404 while the HTTP status becomes 405. A known exact path ends
        // here and does not fall through to the prefixes.
        HttpResponse response = ApiReply::error(ApiCode::NotFound, lang);
        response.status = 405;
        QStringList methods;
        for (auto it = route->constBegin(); it != route->constEnd(); ++it) {
            methods.append(QString::fromLatin1(it.key()));
        }
        // Hash order is not fixed; sorting keeps the Allow header stable.
        methods.sort();
        response.headers.append(
            qMakePair(QByteArray("Allow"), methods.join(QStringLiteral(", ")).toLatin1()));
        reply(response);
        return;
    }
    for (const PrefixRoute& prefixRoute : m_prefixRoutes) {
        // A prefix with another method is passed over, so such a request can end in 404, not 405.
        if (path.startsWith(prefixRoute.prefix) && request.method == prefixRoute.method) {
            prefixRoute.handler(request, reply);
            return;
        }
    }
    HttpResponse response = ApiReply::error(ApiCode::NotFound, lang);
    response.status = 404;
    reply(response);
}
