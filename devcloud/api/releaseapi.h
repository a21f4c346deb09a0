#pragma once

#include "api/apicontext.h"
#include "http/httpconnection.h"

// The update announcement "/apiv1/app/release" (no token needed), the release files under
// "/release/<name>" and the key-mapping tutorial page "/guide/keymap.html". Main thread only.
class ReleaseApi
{
public:
    explicit ReleaseApi(const ApiContext& context) : m_context(context) {}

    // Endpoints, registered by ServiceApi's route table (no token: userId is 0).
    void announcement(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    // Any path below "/release/".
    void releaseFile(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void guidePage(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

private:
    ApiContext m_context;
};
