#pragma once

#include "api/apicontext.h"
#include "api/apirouter.h"

#include <QObject>

#include <memory>

class DeviceActionApi;
class DeviceApi;
class DevApi;
class GroupApi;
class KeymapApi;
class ReleaseApi;
class DevCloudOptions;
class HttpServer;
class SeedData;
class UserApi;

// The local cloud in one object: storage, seed data, the simulated devices, the service API with
// its developer endpoints and the release host. Owns everything it creates. Main thread only.
class DevCloudService : public QObject
{
    Q_OBJECT

public:
    explicit DevCloudService(QObject* parent = nullptr);
    ~DevCloudService() override;

    // Opens the data folder, seeds it on first start, adds every device to the hub and starts both
    // servers. False (logged) when any step fails; the object can then only be destroyed.
    bool start(const DevCloudOptions& options);
    // Stops accepting connections.
    void stop();

    quint16 apiPort() const;
    quint16 devicePort() const;

private:
    bool startDevices(const DevCloudOptions& options);
    void registerRoutes();

    ApiContext m_context;
    ApiRouter m_router;
    std::unique_ptr<CloudDatabase> m_database;
    std::unique_ptr<UserStore> m_users;
    std::unique_ptr<DeviceStore> m_devices;
    std::unique_ptr<SchemeStore> m_schemes;
    std::unique_ptr<GroupStore> m_groups;
    std::unique_ptr<ReleaseHost> m_release;
    SessionRegistry* m_sessions = nullptr; // child
    DeviceHub* m_hub = nullptr;            // child
    UserApi* m_userApi = nullptr;          // child
    std::unique_ptr<DeviceApi> m_deviceApi;
    std::unique_ptr<DeviceActionApi> m_deviceActionApi;
    std::unique_ptr<GroupApi> m_groupApi;
    std::unique_ptr<KeymapApi> m_keymapApi;
    std::unique_ptr<ReleaseApi> m_releaseApi;
    std::unique_ptr<DevApi> m_devApi;
    HttpServer* m_server = nullptr; // child
};
