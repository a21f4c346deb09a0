/*
 * Wraps a handler so that the token is resolved to a user id first, and the handler receives that
 * id.
 */
#include "api/authgate.h"

#include "api/apimessages.h"
#include "api/apireply.h"
#include "store/userstore.h"

HttpConnection::Handler AuthGate::wrap(UserHandler handler) const
{
    // Captures the store pointer instead of this, so the wrapped handler may outlive the gate but
    // not the store.
    UserStore* users = m_users;
    return [users, handler](const HttpRequest& request, const HttpConnection::Reply& reply) {
        const QString token = QString::fromUtf8(request.header("access-token"));
        const std::optional<qint64> userId = token.isEmpty() ? std::nullopt : users->userForToken(token);
        if (!userId) {
            reply(ApiReply::error(ApiCode::NotLoggedIn, QString::fromUtf8(request.header("lang"))));
            return;
        }
        handler(request, *userId, reply);
    };
}
