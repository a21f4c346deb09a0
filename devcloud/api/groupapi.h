#pragma once

#include "api/apicontext.h"

class ApiRouter;
class AuthGate;

// Saved group-control groups: "/apiv1/device/ccGroupList" and "/apiv1/device/actionCcGroup"
// ("create" with a name and the caller's service ids, "delete" with a group id). Main thread only.
class GroupApi
{
public:
    static constexpr int MaxNameLength = 40;

    explicit GroupApi(const ApiContext& context) : m_context(context) {}

    void registerRoutes(ApiRouter* router, const AuthGate& gate);

private:
    ApiContext m_context;
};
