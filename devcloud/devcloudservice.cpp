/*
 * Builds the parts of the local cloud and wires them together, so that an HTTP request reaches the
 * service API and a device login is checked against the device store and the session registry.
 * start() creates them in order of dependence: storage and seed data, sessions, release files, the
 * hub, the web stream, then the API and its server. Later parts hold plain pointers to earlier
 * ones, so this order and the order of the members belong together. A failing step returns false
 * at once and leaves what exists to the destructor.
 */
#include "devcloudservice.h"

#include "devcloudoptions.h"
#include "servicelog.h"

#include "api/apicontext.h"
#include "api/serviceapi.h"
#include "devices/devicehub.h"
#include "http/httpserver.h"
#include "store/cloudstorage.h"
#include "store/releasehost.h"
#include "store/secrets.h"
#include "store/seeddata.h"
#include "store/sessionregistry.h"
#include "webstream/webstreamserver.h"

#include <QDateTime>
#include <QDir>

// Defined here because the header only declares the member types; unique_ptr needs them complete
// to destroy them.
DevCloudService::DevCloudService() = default;

DevCloudService::~DevCloudService()
{
    stop();
}

bool DevCloudService::start(const DevCloudOptions& options)
{
    // libsodium has to be initialised before its other functions are used, so this precedes the
    // storage and the seeding.
    if (!Secrets::init()) {
        qCCritical(lcService).noquote() << "libsodium cannot be initialised";
        return false;
    }
    m_storage = std::make_unique<CloudStorage>();
    if (!m_storage->open(options.dataDir)) {
        return false;
    }
    if (!SeedData(m_storage.get()).ensure(options.demoUser, options.demoPassword, options.demoDevices)) {
        return false;
    }
    m_sessions = std::make_unique<SessionRegistry>(SessionRegistry::DefaultIdleLimitMs);
    m_release = std::make_unique<ReleaseHost>();
    if (!m_release->prepare(QDir(options.dataDir).filePath(QStringLiteral("release")), options.signingKeyFile,
                            options.releaseInstaller)) {
        return false;
    }
    // The web stream is handed the hub's actual port, which for a setting of 0 is known only once
    // the hub listens; the two calls cannot be swapped.
    if (!startDevices(options) || !startWebStream(options)) {
        return false;
    }

    ApiContext context;
    context.users = m_storage->users();
    context.devices = m_storage->devices();
    context.schemes = m_storage->schemes();
    context.groups = m_storage->groups();
    context.sessions = m_sessions.get();
    context.hub = m_hub.get();
    context.release = m_release.get();
    // Read as a number at this point, so the web stream must be listening already.
    context.webStreamPort = m_webStream->port();
    m_api = std::make_unique<ServiceApi>(context);
    ServiceApi* api = m_api.get();
    // The handler captures the API itself rather than this object. That holds as long as m_server
    // is declared after m_api and so destroyed before it.
    m_server =
        std::make_unique<HttpServer>([api](const HttpRequest& request, const HttpConnection::Reply& reply) {
            api->handle(request, reply);
        });
    // Listening comes last, so no request arrives while a part it needs is still being set up.
    if (!m_server->listen(options.bindAddress, options.apiPort)) {
        return false;
    }
    qCInfo(lcService).noquote() << "service API on" << options.bindAddress.toString() << m_server->port()
                                << "data in" << options.dataDir;
    return true;
}

// Limits, downloads, the validator and the devices are all set before the hub listens, so the
// first login already meets a complete hub. Needs m_storage and m_sessions.
bool DevCloudService::startDevices(const DevCloudOptions& options)
{
    m_hub = std::make_unique<DeviceHub>();
    DeviceHub::Limits limits;
    limits.maxStreamsPerUser = options.maxStreamsPerUser;
    limits.maxStreamsPerDevice = options.maxStreamsPerDevice;
    m_hub->setLimits(limits);
    m_hub->setDownloads(QDir(options.dataDir).filePath(QStringLiteral("downloads")),
                        options.maxDownloadBytes);
    DeviceStore* devices = m_storage->devices();
    SessionRegistry* sessions = m_sessions.get();
    // Asks the store anew at each call, so a changed expiry counts from the next check on.
    // Existence and expiry come first and set their own reason; the session registry decides the
    // rest.
    m_hub->setSessionValidator([devices, sessions](const QString& padCode, const QString& sessionId,
                                                   const QString& userId, QString* reason) {
        const std::optional<DeviceStore::Device> device = devices->findByPadCode(padCode);
        if (!device) {
            *reason = QStringLiteral("unknown device");
            return false;
        }
        // In whole seconds, and the expiry second itself already counts as expired.
        if (device->expireAt <= QDateTime::currentSecsSinceEpoch()) {
            *reason = QStringLiteral("device expired");
            return false;
        }
        return sessions->validate(padCode, sessionId, userId, reason);
    });
    DeviceHub* hub = m_hub.get();
    // Reports a device as active while the hub counts at least one connection for it. An absent
    // count reads as 0, so as not active.
    m_sessions->setActivityProbe([hub](const QString& padCode) {
        return hub->stats(padCode).value(QStringLiteral("connections")).toInt() > 0;
    });
    for (const DeviceStore::Device& device : devices->all()) {
        m_hub->addDevice(device.padCode, device.aliasName);
    }
    if (!m_hub->listen(options.bindAddress, options.devicePort)) {
        qCCritical(lcService).noquote()
            << "simulated devices cannot listen on" << options.bindAddress.toString() << options.devicePort;
        return false;
    }
    qCInfo(lcService).noquote() << "simulated devices on" << options.bindAddress.toString() << m_hub->port();
    return true;
}

bool DevCloudService::startWebStream(const DevCloudOptions& options)
{
    // Pages reach the web stream where they reach the API; it logs in to the devices over loopback
    // unless the devices listen on one address only.
    const QHostAddress& bind = options.bindAddress;
    const bool anyAddress =
        bind == QHostAddress::Any || bind == QHostAddress::AnyIPv4 || bind == QHostAddress::AnyIPv6;
    m_webStream = std::make_unique<WebStreamServer>(anyAddress ? QHostAddress(QHostAddress::LocalHost) : bind,
                                                    m_hub->port());
    // Port 0 lets the system choose; start() passes the chosen port on through the API context.
    if (!m_webStream->listen(bind, 0)) {
        qCCritical(lcService).noquote() << "the web stream cannot listen on" << bind.toString();
        return false;
    }
    qCInfo(lcService).noquote() << "web stream on" << bind.toString() << m_webStream->port();
    return true;
}

// Either pointer may be null when start() failed early, and the destructor calls this in that case
// too.
void DevCloudService::stop()
{
    if (m_server) {
        m_server->close();
    }
    if (m_webStream) {
        m_webStream->close();
    }
}

// 0 until the server exists; afterwards the server's own port, which differs from the option when
// that was 0.
quint16 DevCloudService::apiPort() const
{
    return m_server ? m_server->port() : 0;
}

quint16 DevCloudService::devicePort() const
{
    return m_hub ? m_hub->port() : 0;
}
