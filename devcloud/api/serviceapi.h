#pragma once

#include "api/apicontext.h"
#include "api/apirouter.h"
#include "http/httpconnection.h"

#include <memory>

class DevApi;
class DeviceActionApi;
class DeviceApi;
class GroupApi;
class KeymapApi;
class MacroApi;
class ReleaseApi;
class UserApi;
class WebStreamApi;

// The service API as one request handler: owns the endpoint objects and registers each of their
// endpoints from one route table (routes()). Routes that need a token sit behind the
// "access-token" check. The context's parts must outlive the object. Main thread only.
class ServiceApi
{
public:
    explicit ServiceApi(const ApiContext& context);
    ~ServiceApi();
    ServiceApi(const ServiceApi&) = delete;
    ServiceApi& operator=(const ServiceApi&) = delete;

    // Answers one request (the HTTP server's handler).
    void handle(const HttpRequest& request, const HttpConnection::Reply& reply) const;

private:
    void registerRoutes();

    ApiContext m_context;
    ApiRouter m_router;
    std::unique_ptr<UserApi> m_userApi;
    std::unique_ptr<DeviceApi> m_deviceApi;
    std::unique_ptr<DeviceActionApi> m_deviceActionApi;
    std::unique_ptr<GroupApi> m_groupApi;
    std::unique_ptr<KeymapApi> m_keymapApi;
    std::unique_ptr<MacroApi> m_macroApi;
    std::unique_ptr<ReleaseApi> m_releaseApi;
    std::unique_ptr<DevApi> m_devApi;
    std::unique_ptr<WebStreamApi> m_webStreamApi;
};
