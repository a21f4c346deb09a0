/*
 * Hands out streaming sessions, ends them and restarts devices, for one device or a list. Both
 * endpoints read the arguments, check the action, look the devices up among the caller's own and
 * then share the same three helpers. The session registry and the hub each hold part of a device's
 * state, so releasing and restarting tell both. The hub may be null; the registry is then still
 * updated.
 */
#include "api/deviceactionapi.h"

#include "api/apilog.h"
#include "api/apimessages.h"
#include "api/apireply.h"
#include "api/requestargs.h"
#include "store/sessionregistry.h"

#include <QDateTime>
#include <QJsonArray>

#include "devices/devicehub.h"

namespace {

const QString kApply = QStringLiteral("device_apply");
const QString kUnbind = QStringLiteral("device_unbind");
const QString kReboot = QStringLiteral("reboot");

// The expiry second itself counts as expired: with expireAt 1000 the device is usable at 999 and
// refused at 1000. The hub's session validator and the device record draw the line at the same
// second.
bool isExpired(const DeviceStore::Device& device)
{
    return device.expireAt <= QDateTime::currentSecsSinceEpoch();
}

// Gives the client the address on which its own request arrived, so the control connection goes to
// an interface it can already reach. An IPv4-mapped IPv6 address is reduced to the plain IPv4
// form; other IPv6 addresses stay as they are.
QString controlHost(const HttpRequest& request)
{
    bool isV4 = false;
    const quint32 v4 = request.localAddress.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : request.localAddress.toString();
}

} // namespace

// Asks the registry for a session on each call, so it is not a mere getter. Callers check the
// expiry first. Without a hub, controlPort is 0.
QJsonObject DeviceActionApi::applySession(const DeviceStore::Device& device, qint64 userId,
                                          const HttpRequest& request)
{
    const QString sessionId = m_context.sessions->issue(device.padCode, userId);
    QJsonObject control;
    control.insert(QStringLiteral("controlIp"), controlHost(request));
    control.insert(QStringLiteral("controlPort"), m_context.hub ? int(m_context.hub->port()) : 0);
    QJsonObject controlEntry;
    controlEntry.insert(QStringLiteral("controlInfoList"), QJsonArray{control});

    QJsonObject info;
    info.insert(QStringLiteral("padCode"), device.padCode);
    info.insert(QStringLiteral("instanceCode"), device.padCode);
    info.insert(QStringLiteral("serviceId"), device.serviceId);
    info.insert(QStringLiteral("userId"), double(userId));
    info.insert(QStringLiteral("sessionId"), sessionId);
    info.insert(QStringLiteral("controlList"), QJsonArray{controlEntry});
    qCInfo(lcApi).noquote() << "session issued for" << device.serviceId;
    return info;
}

// The registry comes first, because the hub's session validator asks it: a client cut off by the
// hub should not get back in with the old session.
void DeviceActionApi::unbind(const DeviceStore::Device& device)
{
    m_context.sessions->endSessions(device.padCode);
    if (m_context.hub) {
        m_context.hub->endSessions(device.padCode);
    }
    qCInfo(lcApi).noquote() << "released" << device.serviceId;
}

// The device is marked before the hub restarts it, so its record already reads "offline" while the
// restart is under way.
void DeviceActionApi::reboot(const DeviceStore::Device& device)
{
    m_context.sessions->markRestarting(device.padCode);
    if (m_context.hub) {
        m_context.hub->rebootDevice(device.padCode);
    }
    qCInfo(lcApi).noquote() << "restarting" << device.serviceId;
}

void DeviceActionApi::actionDevice(const HttpRequest& request, qint64 userId,
                                   const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    const QString serviceId = args.string(QStringLiteral("service_id"), 64);
    const QString action = args.string(QStringLiteral("action_type"), 64);
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    if (action != kApply && action != kUnbind && action != kReboot) {
        reply(ApiReply::error(ApiCode::UnknownAction, args.lang(), action));
        return;
    }
    // The lookup includes the user id, so a device of another user gets the same reply as one that
    // does not exist.
    const std::optional<DeviceStore::Device> device = m_context.devices->find(userId, serviceId);
    if (!device) {
        reply(ApiReply::error(ApiCode::DeviceNotFound, args.lang(), serviceId));
        return;
    }
    // Handled before the expiry check, so that an expired device can still be released.
    if (action == kUnbind) {
        unbind(*device);
        reply(ApiReply::ok(QJsonValue::Null, args.lang()));
        return;
    }
    if (isExpired(*device)) {
        reply(ApiReply::error(ApiCode::DeviceExpired, args.lang(), serviceId));
        return;
    }
    if (action == kReboot) {
        reboot(*device);
        reply(ApiReply::ok(QJsonValue::Null, args.lang()));
        return;
    }
    const QJsonObject info = applySession(*device, userId, request);
    QJsonObject data;
    data.insert(QStringLiteral("padCode"), device->padCode);
    data.insert(QStringLiteral("serviceId"), device->serviceId);
    data.insert(QStringLiteral("resultInfo"), info);
    reply(ApiReply::ok(data, args.lang()));
}

void DeviceActionApi::batchActionDevice(const HttpRequest& request, qint64 userId,
                                        const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    const QStringList serviceIds = args.stringList(QStringLiteral("service_ids"));
    const QString action = args.string(QStringLiteral("action_type"), 64);
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    if (action != kApply && action != kUnbind && action != kReboot) {
        reply(ApiReply::error(ApiCode::UnknownAction, args.lang(), action));
        return;
    }
    // The first pass only looks devices up and the second one acts. Merging them would leave a
    // batch half done when a later id is unknown.
    QList<DeviceStore::Device> devices;
    for (const QString& serviceId : serviceIds) {
        const std::optional<DeviceStore::Device> device = m_context.devices->find(userId, serviceId);
        if (!device) {
            reply(ApiReply::error(ApiCode::DeviceNotFound, args.lang(), serviceId));
            return;
        }
        devices.append(*device);
    }
    // Expired members are left out (of the apply data, and not restarted); the caller
    // treats a missing member as a device without a stream.
    QJsonObject data;
    QJsonArray skipped;
    for (const DeviceStore::Device& device : devices) {
        if (action == kUnbind) {
            unbind(device);
        } else if (isExpired(device)) {
            skipped.append(device.serviceId);
        } else if (action == kReboot) {
            reboot(device);
        } else {
            // Keyed by service id, so an id that is listed twice ends up with one entry, the later
            // session.
            data.insert(device.serviceId, applySession(device, userId, request));
        }
    }
    // For "device_unbind" the "expired" list is always empty, since that branch does not look at
    // the expiry.
    if (action != kApply) {
        QJsonObject result;
        result.insert(QStringLiteral("expired"), skipped);
        reply(ApiReply::ok(result, args.lang()));
        return;
    }
    reply(ApiReply::ok(data, args.lang()));
}
