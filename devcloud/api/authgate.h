#pragma once

#include "http/httpconnection.h"

#include <functional>

class UserStore;

// Puts the "access-token" check in front of a handler: requests without a live token are answered
// with code 401 (HTTP 200, envelope) and never reach it. Main thread only.
class AuthGate
{
public:
    using UserHandler = std::function<void(const HttpRequest&, qint64 userId, const HttpConnection::Reply&)>;

    explicit AuthGate(UserStore* users) : m_users(users) {}

    HttpConnection::Handler wrap(UserHandler handler) const;

private:
    UserStore* m_users;
};
