#pragma once

#include "api/apicontext.h"
#include "http/httpconnection.h"

// Saved group-control groups: "/apiv1/device/ccGroupList" and "/apiv1/device/actionCcGroup"
// ("create" with a name and the caller's service ids, "delete" with a group id). Main thread only.
class GroupApi
{
public:
    // What the group window's save dialog takes: 1..50 characters as typed. The name is stored
    // without its surrounding white space, and a name of white space only is refused.
    static constexpr int MaxNameLength = 50;

    explicit GroupApi(const ApiContext& context) : m_context(context) {}

    // Endpoints, registered by ServiceApi's route table; userId is the signed-in caller.
    void groupList(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void actionGroup(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

private:
    ApiContext m_context;
};
