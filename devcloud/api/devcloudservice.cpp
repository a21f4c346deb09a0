/*
 * Builds the local cloud step by step and takes it down again. The database comes first, then the
 * stores on top of it, and m_context collects plain pointers to them for the endpoint objects.
 * Seeding runs before the hub is filled, since the hub's devices are read from the store. The HTTP
 * server starts last, when the routes it dispatches to exist. A failing step returns at once and
 * leaves what was built to the destructor.
 */
#include "api/devcloudservice.h"

#include "api/authgate.h"
#include "api/clouddatabase.h"
#include "api/devapi.h"
#include "api/devcloudlog.h"
#include "api/devcloudoptions.h"
#include "api/deviceactionapi.h"
#include "api/deviceapi.h"
#include "api/devicestore.h"
#include "api/groupapi.h"
#include "api/groupstore.h"
#include "api/httpserver.h"
#include "api/keymapapi.h"
#include "api/releaseapi.h"
#include "api/releasehost.h"
#include "api/schemestore.h"
#include "api/secrets.h"
#include "api/seeddata.h"
#include "api/sessionregistry.h"
#include "api/userapi.h"
#include "api/userstore.h"

#include <QDateTime>
#include <QDir>

#include "devices/devicehub.h"

DevCloudService::DevCloudService(QObject* parent) : QObject(parent) {}

// Deletes the objects that were created without a parent; after a failed start some are still
// null, which delete accepts. The server goes first, so no request reaches the endpoints while
// they are taken down. The smart pointers follow in reverse order of declaration, which destroys
// the stores before the database they point to.
DevCloudService::~DevCloudService()
{
    stop();
    delete m_server;
    delete m_userApi;
    delete m_hub;
}

bool DevCloudService::start(const DevCloudOptions& options)
{
    // libsodium has to be initialised before its other functions are used.
    if (!Secrets::init()) {
        qCCritical(lcApi).noquote() << "libsodium cannot be initialised";
        return false;
    }
    // mkpath also succeeds when the folder already exists, so a later start passes here.
    if (!QDir().mkpath(options.dataDir)) {
        qCCritical(lcStore).noquote() << "cannot create the data folder" << options.dataDir;
        return false;
    }
    m_database = std::make_unique<CloudDatabase>();
    if (!m_database->open(QDir(options.dataDir).filePath(QStringLiteral("devcloud.sqlite")))) {
        return false;
    }
    m_users = std::make_unique<UserStore>(m_database.get());
    m_devices = std::make_unique<DeviceStore>(m_database.get());
    m_schemes = std::make_unique<SchemeStore>(m_database.get());
    m_groups = std::make_unique<GroupStore>(m_database.get());
    m_sessions = new SessionRegistry(SessionRegistry::DefaultIdleLimitMs, this);
    m_context.database = m_database.get();
    m_context.users = m_users.get();
    m_context.devices = m_devices.get();
    m_context.schemes = m_schemes.get();
    m_context.groups = m_groups.get();
    m_context.sessions = m_sessions;

    // Must come before startDevices, which copies the stored devices into the hub; a device seeded
    // later would be missing there until the next start.
    if (!SeedData(m_context).ensure(options.demoUser, options.demoPassword)) {
        return false;
    }
    m_release = std::make_unique<ReleaseHost>();
    if (!m_release->prepare(QDir(options.dataDir).filePath(QStringLiteral("release")))) {
        return false;
    }
    m_context.release = m_release.get();
    // Sets m_context.hub, so it has to run before registerRoutes: endpoint objects such as
    // DeviceApi copy the context when they are built and would keep a null hub.
    if (!startDevices(options)) {
        return false;
    }

    registerRoutes();
    m_server = new HttpServer([this](const HttpRequest& request, const HttpConnection::Reply& reply) {
        m_router.dispatch(request, reply);
    });
    if (!m_server->listen(options.bindAddress, options.apiPort)) {
        return false;
    }
    qCInfo(lcApi).noquote() << "service API on" << options.bindAddress.toString() << m_server->port()
                            << "data in" << options.dataDir;
    return true;
}

bool DevCloudService::startDevices(const DevCloudOptions& options)
{
    m_hub = new DeviceHub();
    m_context.hub = m_hub;
    DeviceStore* devices = m_devices.get();
    SessionRegistry* sessions = m_sessions;
    // The device is looked up again on each call, so a renewal or an expiry counts without telling
    // the hub. Unknown and expired devices are refused before the session itself is checked, and
    // reason is filled in for both.
    m_hub->setSessionValidator([devices, sessions](const QString& padCode, const QString& sessionId,
                                                   const QString& userId, QString* reason) {
        const std::optional<DeviceStore::Device> device = devices->findByPadCode(padCode);
        if (!device) {
            *reason = QStringLiteral("unknown device");
            return false;
        }
        if (device->expireAt <= QDateTime::currentSecsSinceEpoch()) {
            *reason = QStringLiteral("device expired");
            return false;
        }
        return sessions->validate(padCode, sessionId, userId, reason);
    });
    DeviceHub* hub = m_hub;
    // A pad code counts as active while the hub reports at least one connection. If the figure is
    // absent, toInt gives 0 and the device counts as idle.
    m_sessions->setActivityProbe([hub](const QString& padCode) {
        return hub->stats(padCode).value(QStringLiteral("connections")).toInt() > 0;
    });
    // Devices are added before the hub listens, so the first client already finds them.
    for (const DeviceStore::Device& device : m_devices->all()) {
        m_hub->addDevice(device.padCode, device.aliasName);
    }
    if (!m_hub->listen(options.bindAddress, options.devicePort)) {
        qCCritical(lcApi).noquote() << "simulated devices cannot listen on" << options.bindAddress.toString()
                                    << options.devicePort;
        return false;
    }
    qCInfo(lcApi).noquote() << "simulated devices on" << options.bindAddress.toString() << m_hub->port();
    return true;
}

void DevCloudService::registerRoutes()
{
    const AuthGate gate(m_users.get());
    m_userApi = new UserApi(m_context);
    m_userApi->registerRoutes(&m_router, gate);
    m_deviceApi = std::make_unique<DeviceApi>(m_context);
    m_deviceApi->registerRoutes(&m_router, gate);
    m_deviceActionApi = std::make_unique<DeviceActionApi>(m_context);
    m_deviceActionApi->registerRoutes(&m_router, gate);
    m_groupApi = std::make_unique<GroupApi>(m_context);
    m_groupApi->registerRoutes(&m_router, gate);
    m_keymapApi = std::make_unique<KeymapApi>(m_context);
    m_keymapApi->registerRoutes(&m_router, gate);
    // The last two sets of routes get no gate, unlike the ones above.
    m_releaseApi = std::make_unique<ReleaseApi>(m_context);
    m_releaseApi->registerRoutes(&m_router);
    m_devApi = std::make_unique<DevApi>(m_context);
    m_devApi->registerRoutes(&m_router);
}

// The server is null if start failed early. The destructor calls this too, so a stop before
// destruction means it runs twice.
void DevCloudService::stop()
{
    if (m_server) {
        m_server->close();
    }
}

// Returns 0 until start has created the server.
quint16 DevCloudService::apiPort() const
{
    return m_server ? m_server->port() : 0;
}

quint16 DevCloudService::devicePort() const
{
    return m_hub ? m_hub->port() : 0;
}
