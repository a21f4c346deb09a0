#pragma once

#include "api/apicontext.h"
#include "http/httpconnection.h"

// Developer endpoints under "/dev/" for tests and debugging, answered only to peers on this
// machine (others get HTTP 403) and without a token: the device list, and per pad code the input
// events received, the current screen as PNG, camera and rotation triggers and the stream
// figures. Plain JSON replies (no envelope). Main thread only.
class DevApi
{
public:
    explicit DevApi(const ApiContext& context) : m_context(context) {}

    // Any path below "/dev/", GET and POST (no token: userId is 0).
    void handle(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

private:
    ApiContext m_context;
};
