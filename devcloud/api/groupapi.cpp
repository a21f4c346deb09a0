#include "api/groupapi.h"

#include "api/apilog.h"
#include "api/apimessages.h"
#include "api/apireply.h"
#include "api/requestargs.h"
#include "store/devicestore.h"
#include "store/groupstore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The id is sent as a string, which keeps a 64-bit value exact in clients that read JSON numbers
// as doubles; "delete" takes it back as text.
QJsonObject groupJson(qint64 id, const QString& name, const QStringList& serviceIds)
{
    QJsonObject object;
    object.insert(QStringLiteral("group_id"), QString::number(id));
    object.insert(QStringLiteral("cc_group_name"), name);
    object.insert(QStringLiteral("service_ids"), QJsonArray::fromStringList(serviceIds));
    return object;
}

} // namespace

void GroupApi::groupList(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    QJsonArray list;
    for (const GroupStore::Group& group : m_context.groups->listForUser(userId)) {
        list.append(groupJson(group.id, group.name, group.serviceIds));
    }
    reply(ApiReply::ok(list, QString::fromUtf8(request.header("lang"))));
}

void GroupApi::actionGroup(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    const QString action = args.string(QStringLiteral("action_type"), 64);
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    if (action == QLatin1String("create")) {
        const QString name = args.string(QStringLiteral("cc_group_name"), MaxNameLength).trimmed();
        const QStringList serviceIds = args.stringList(QStringLiteral("service_ids"));
        if (args.ok() && name.isEmpty()) {
            args.fail(ApiCode::BlankName, QStringLiteral("cc_group_name"));
        }
        if (args.ok() && serviceIds.isEmpty()) {
            args.fail(ApiCode::InvalidValue, QStringLiteral("service_ids"));
        }
        if (!args.ok()) {
            reply(args.errorReply());
            return;
        }
        for (const QString& serviceId : serviceIds) {
            if (!m_context.devices->find(userId, serviceId)) {
                reply(ApiReply::error(ApiCode::DeviceNotFound, args.lang(), serviceId));
                return;
            }
        }
        const qint64 id = m_context.groups->create(userId, name, serviceIds);
        if (id == 0) {
            reply(ApiReply::error(ApiCode::InternalError, args.lang()));
            return;
        }
        qCInfo(lcApi).noquote() << "group" << id << "saved with" << serviceIds.size() << "devices";
        reply(ApiReply::ok(groupJson(id, name, serviceIds), args.lang()));
        return;
    }
    if (action == QLatin1String("delete")) {
        const QString groupId = args.string(QStringLiteral("group_id"), 32);
        if (!args.ok()) {
            reply(args.errorReply());
            return;
        }
        bool numeric = false;
        const qint64 id = groupId.toLongLong(&numeric);
        if (!numeric || !m_context.groups->remove(userId, id)) {
            reply(ApiReply::error(ApiCode::GroupNotFound, args.lang()));
            return;
        }
        reply(ApiReply::ok(QJsonValue::Null, args.lang()));
        return;
    }
    reply(ApiReply::error(ApiCode::UnknownAction, args.lang(), action));
}
