#include "api/serviceapi.h"

#include "api/authgate.h"
#include "api/devapi.h"
#include "api/deviceactionapi.h"
#include "api/deviceapi.h"
#include "api/groupapi.h"
#include "api/keymapapi.h"
#include "api/macroapi.h"
#include "api/releaseapi.h"
#include "api/userapi.h"
#include "api/webstreamapi.h"

namespace {

// Who may call a route.
enum class Access
{
    Public, // anyone; the endpoint gets userId 0 (the developer endpoints check their peer themselves)
    Token   // a live "access-token"; others get code 401
};

using Endpoint = std::function<void(const HttpRequest&, qint64 userId, const HttpConnection::Reply&)>;

// One row of the table. It holds a single HTTP method, so an endpoint that answers both GET and
// POST, as the one under "/dev/" does, needs two rows.
struct Route
{
    QByteArray method;
    QString path; // exact, or every path below it when it ends in "/"
    Access access;
    Endpoint endpoint;
};

// Turns a member function into a plain callable, so that endpoints of different classes fit in one
// table. The api pointer is captured without ownership, so the object must live as long as the
// callable can be invoked.
template <class Api>
Endpoint bind(Api* api, void (Api::*method)(const HttpRequest&, qint64, const HttpConnection::Reply&))
{
    return [api, method](const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply) {
        (api->*method)(request, userId, reply);
    };
}

} // namespace

ServiceApi::ServiceApi(const ApiContext& context)
    : m_context(context), m_userApi(std::make_unique<UserApi>(context)),
      m_deviceApi(std::make_unique<DeviceApi>(context)),
      m_deviceActionApi(std::make_unique<DeviceActionApi>(context)),
      m_groupApi(std::make_unique<GroupApi>(context)), m_keymapApi(std::make_unique<KeymapApi>(context)),
      m_macroApi(std::make_unique<MacroApi>(context)), m_releaseApi(std::make_unique<ReleaseApi>(context)),
      m_devApi(std::make_unique<DevApi>(context)), m_webStreamApi(std::make_unique<WebStreamApi>(context))
{
    registerRoutes();
}

// Defined here, where the endpoint classes are complete; the header only declares them, and
// unique_ptr needs the full type to delete its object.
ServiceApi::~ServiceApi() = default;

void ServiceApi::handle(const HttpRequest& request, const HttpConnection::Reply& reply) const
{
    m_router.dispatch(request, reply);
}

void ServiceApi::registerRoutes()
{
    UserApi* user = m_userApi.get();
    DeviceApi* device = m_deviceApi.get();
    DeviceActionApi* action = m_deviceActionApi.get();
    GroupApi* group = m_groupApi.get();
    KeymapApi* keymap = m_keymapApi.get();
    MacroApi* macro = m_macroApi.get();
    ReleaseApi* release = m_releaseApi.get();
    DevApi* dev = m_devApi.get();
    WebStreamApi* webStream = m_webStreamApi.get();

    // clang-format off
    const Route routes[] = {
        {"POST", QStringLiteral("/apiv1/user/login"),                  Access::Public, bind(user, &UserApi::login)},
        {"POST", QStringLiteral("/apiv1/user/logout"),                 Access::Token,  bind(user, &UserApi::logout)},
        {"GET",  QStringLiteral("/apiv1/device/deviceList"),           Access::Token,  bind(device, &DeviceApi::deviceList)},
        {"POST", QStringLiteral("/apiv1/device/renameDevice"),         Access::Token,  bind(device, &DeviceApi::renameDevice)},
        {"POST", QStringLiteral("/apiv1/device/renewDevice"),          Access::Token,  bind(device, &DeviceApi::renewDevice)},
        {"POST", QStringLiteral("/apiv1/device/actionDevice"),         Access::Token,  bind(action, &DeviceActionApi::actionDevice)},
        {"POST", QStringLiteral("/apiv1/device/batchActionDevice"),    Access::Token,  bind(action, &DeviceActionApi::batchActionDevice)},
        {"POST", QStringLiteral("/apiv1/device/webStream"),            Access::Token,  bind(webStream, &WebStreamApi::webStream)},
        {"GET",  QStringLiteral("/apiv1/device/ccGroupList"),          Access::Token,  bind(group, &GroupApi::groupList)},
        {"POST", QStringLiteral("/apiv1/device/actionCcGroup"),        Access::Token,  bind(group, &GroupApi::actionGroup)},
        {"GET",  QStringLiteral("/apiv1/keyboard_map/mapConfigList"),  Access::Token,  bind(keymap, &KeymapApi::mapConfigList)},
        {"POST", QStringLiteral("/apiv1/keyboard_map/createMapConfig"), Access::Token, bind(keymap, &KeymapApi::createMapConfig)},
        {"POST", QStringLiteral("/apiv1/keyboard_map/actionMapConfig"), Access::Token, bind(keymap, &KeymapApi::actionMapConfig)},
        {"POST", QStringLiteral("/apiv1/keyboard_map/shareMapConfig"), Access::Token,  bind(keymap, &KeymapApi::shareMapConfig)},
        {"GET",  QStringLiteral("/apiv1/keyboard_map/guide"),          Access::Token,  bind(keymap, &KeymapApi::guide)},
        {"GET",  QStringLiteral("/apiv1/macro/list"),                  Access::Token,  bind(macro, &MacroApi::list)},
        {"POST", QStringLiteral("/apiv1/macro/save"),                  Access::Token,  bind(macro, &MacroApi::save)},
        {"POST", QStringLiteral("/apiv1/macro/delete"),                Access::Token,  bind(macro, &MacroApi::remove)},
        {"GET",  QStringLiteral("/apiv1/app/release"),                 Access::Public, bind(release, &ReleaseApi::announcement)},
        {"GET",  QStringLiteral("/release/"),                          Access::Public, bind(release, &ReleaseApi::releaseFile)},
        {"GET",  QStringLiteral("/guide/keymap.html"),                 Access::Public, bind(release, &ReleaseApi::guidePage)},
        {"GET",  QStringLiteral("/dev/"),                              Access::Public, bind(dev, &DevApi::handle)},
        {"POST", QStringLiteral("/dev/"),                              Access::Public, bind(dev, &DevApi::handle)},
    };
    // clang-format on

    const AuthGate gate(m_context.users);
    for (const Route& route : routes) {
        if (route.access == Access::Token) {
            m_router.add(route.method, route.path, gate.wrap(route.endpoint));
            continue;
        }
        const Endpoint endpoint = route.endpoint;
        m_router.add(route.method, route.path,
                     [endpoint](const HttpRequest& request, const HttpConnection::Reply& reply) {
                         endpoint(request, 0, reply);
                     });
    }
}
