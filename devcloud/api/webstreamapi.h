#pragma once

#include "api/apicontext.h"
#include "http/httpconnection.h"

// "/apiv1/device/webStream" {"service_id"}: where a page streams one of the caller's devices, as
// {"url": "ws://<host>:<port>/"} on the address the request came in on. The page then logs in there
// with the session of its own "device_apply". Main thread only.
class WebStreamApi
{
public:
    explicit WebStreamApi(const ApiContext& context) : m_context(context) {}

    void webStream(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

private:
    ApiContext m_context;
};
