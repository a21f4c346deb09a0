/*
 * Turns a stored device into the JSON record sent to clients, working out the status from the
 * expiry time and the session registry.
 */
#include "api/devicejson.h"

#include "store/sessionregistry.h"

#include <QDateTime>

// The text is in the machine's local time and carries no zone, so clients in another zone should
// rely on "remaining_seconds".
QString DeviceJson::formatTime(qint64 secsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QJsonObject DeviceJson::record(const DeviceStore::Device& device, const SessionRegistry* sessions,
                               qint64 nowSecs)
{
    // Clamped at 0, so a device past its expiry reports no negative time: expiry 900 at time 1000
    // gives 0 and "expired".
    const qint64 remaining = qMax<qint64>(0, device.expireAt - nowSecs);
    QString status = QStringLiteral("online");
    // Expiry wins over a restart. Without a registry a device is never "offline".
    if (remaining == 0) {
        status = QStringLiteral("expired");
    } else if (sessions && sessions->isRestarting(device.padCode)) {
        status = QStringLiteral("offline");
    }
    QJsonObject object;
    object.insert(QStringLiteral("service_id"), device.serviceId);
    object.insert(QStringLiteral("device_id"), device.deviceId);
    object.insert(QStringLiteral("pad_code"), device.padCode);
    object.insert(QStringLiteral("alias_name"), device.aliasName);
    object.insert(QStringLiteral("pay_mode"), device.payMode);
    object.insert(QStringLiteral("expire_time"), formatTime(device.expireAt));
    object.insert(QStringLiteral("remaining_seconds"), double(remaining));
    object.insert(QStringLiteral("network_time"), formatTime(device.networkAt));
    object.insert(QStringLiteral("status"), status);
    return object;
}
