#pragma once

#include <QObject>

#include <memory>

class CloudStorage;
class DevCloudOptions;
class DeviceHub;
class HttpServer;
class ReleaseHost;
class ServiceApi;
class SessionRegistry;
class WebStreamServer;

// The local cloud in one object: storage, seed data, the simulated devices, the service API with
// its developer endpoints and the release host, and the HTTP server in front of it. Owns
// everything it creates (as unique_ptr members, destroyed in reverse order: the server first,
// storage last). Main thread only.
class DevCloudService : public QObject
{
    Q_OBJECT

public:
    DevCloudService();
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
    bool startWebStream(const DevCloudOptions& options);

    std::unique_ptr<CloudStorage> m_storage;
    std::unique_ptr<SessionRegistry> m_sessions;
    std::unique_ptr<ReleaseHost> m_release;
    std::unique_ptr<DeviceHub> m_hub;
    std::unique_ptr<WebStreamServer> m_webStream;
    std::unique_ptr<ServiceApi> m_api;
    std::unique_ptr<HttpServer> m_server;
};
