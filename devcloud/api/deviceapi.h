#pragma once

#include "api/apicontext.h"

class ApiRouter;
class AuthGate;

// The user's device list and the web application's device changes: "/apiv1/device/deviceList",
// "/apiv1/device/renameDevice" and "/apiv1/device/renewDevice". Main thread only.
class DeviceApi
{
public:
    static constexpr int MaxAliasLength = 40;
    static constexpr int MaxRenewDays = 365;

    explicit DeviceApi(const ApiContext& context) : m_context(context) {}

    void registerRoutes(ApiRouter* router, const AuthGate& gate);

private:
    ApiContext m_context;
};
