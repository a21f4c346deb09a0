#pragma once

#include "api/apicontext.h"
#include "http/httpconnection.h"

// The user's device list and the web application's device changes: "/apiv1/device/deviceList",
// "/apiv1/device/renameDevice" and "/apiv1/device/renewDevice". Main thread only.
class DeviceApi
{
public:
    static constexpr int MaxAliasLength = 40;
    static constexpr int MaxRenewDays = 365;

    explicit DeviceApi(const ApiContext& context) : m_context(context) {}

    // Endpoints, registered by ServiceApi's route table; userId is the signed-in caller.
    void deviceList(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void renameDevice(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void renewDevice(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

private:
    ApiContext m_context;
};
