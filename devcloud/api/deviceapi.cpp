/*
 * Lists the caller's devices and changes their alias or expiry time. A change is checked, written
 * to the store and then repeated on the local copy of the device, so the reply shows the new state
 * without a second read. Records are built by DeviceJson, which gets the current time from here.
 */
#include "api/deviceapi.h"

#include "api/apilog.h"
#include "api/apimessages.h"
#include "api/apireply.h"
#include "api/devicejson.h"
#include "api/requestargs.h"

#include <QDateTime>
#include <QJsonArray>

#include "devices/devicehub.h"

void DeviceApi::deviceList(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    // Read once, so that the remaining times in one list refer to the same moment.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray list;
    for (const DeviceStore::Device& device : m_context.devices->listForUser(userId)) {
        list.append(DeviceJson::record(device, m_context.sessions, now));
    }
    reply(ApiReply::ok(list, QString::fromUtf8(request.header("lang"))));
}

void DeviceApi::renameDevice(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    const QString serviceId = args.string(QStringLiteral("service_id"), 64);
    const QString alias = args.string(QStringLiteral("alias_name"), MaxAliasLength);
    // A name made of spaces passes as a string but would be empty once trimmed, so it is refused
    // here. The test is skipped if reading the arguments has already failed.
    if (args.ok() && alias.trimmed().isEmpty()) {
        args.fail(ApiCode::InvalidValue, QStringLiteral("alias_name"));
    }
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    std::optional<DeviceStore::Device> device = m_context.devices->find(userId, serviceId);
    if (!device) {
        reply(ApiReply::error(ApiCode::DeviceNotFound, args.lang(), serviceId));
        return;
    }
    if (!m_context.devices->rename(device->id, alias.trimmed())) {
        reply(ApiReply::error(ApiCode::InternalError, args.lang()));
        return;
    }
    device->aliasName = alias.trimmed();
    // Passes the new alias to the hub with the same call that added the device at start. It
    // follows the store write, so a failed write leaves the hub's name unchanged.
    if (m_context.hub) {
        m_context.hub->addDevice(device->padCode, device->aliasName);
    }
    reply(ApiReply::ok(DeviceJson::record(*device, m_context.sessions, QDateTime::currentSecsSinceEpoch()),
                       args.lang()));
}

void DeviceApi::renewDevice(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    const QString serviceId = args.string(QStringLiteral("service_id"), 64);
    const int days = args.integer(QStringLiteral("days"), 1, MaxRenewDays);
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    std::optional<DeviceStore::Device> device = m_context.devices->find(userId, serviceId);
    if (!device) {
        reply(ApiReply::error(ApiCode::DeviceNotFound, args.lang(), serviceId));
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Adds to the time left, or counts from now if the device has expired. With now 1000 and 2
    // days (172800 seconds), an expiry of 5000 becomes 177800 and one of 500 becomes 173800.
    const qint64 expireAt = qMax(now, device->expireAt) + qint64(days) * 24 * 3600;
    if (!m_context.devices->setExpireAt(device->id, expireAt)) {
        reply(ApiReply::error(ApiCode::InternalError, args.lang()));
        return;
    }
    device->expireAt = expireAt;
    qCInfo(lcApi).noquote() << "renewed" << serviceId << "by" << days << "days";
    reply(ApiReply::ok(DeviceJson::record(*device, m_context.sessions, now), args.lang()));
}
