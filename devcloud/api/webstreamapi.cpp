/*
 * Checks that the device belongs to the caller, then builds a WebSocket URL from the address the
 * request arrived on and the web stream's port.
 */
#include "api/webstreamapi.h"

#include "api/apimessages.h"
#include "api/apireply.h"
#include "api/requestargs.h"
#include "http/httprequest.h"
#include "store/devicestore.h"

#include <QHostAddress>
#include <QJsonObject>

void WebStreamApi::webStream(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    const QString serviceId = args.string(QStringLiteral("service_id"), 64);
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    if (!m_context.devices->find(userId, serviceId)) {
        reply(ApiReply::error(ApiCode::DeviceNotFound, args.lang(), serviceId));
        return;
    }
    if (m_context.webStreamPort == 0) {
        reply(ApiReply::error(ApiCode::InternalError, args.lang()));
        return;
    }
    // A dual-stack socket reports an IPv4 peer's local address as IPv4-mapped IPv6, which this
    // turns back into dotted form. A real IPv6 address needs brackets to keep its colons apart
    // from the port.
    bool isV4 = false;
    const quint32 v4 = request.localAddress.toIPv4Address(&isV4);
    const QString host =
        isV4 ? QHostAddress(v4).toString() : QStringLiteral("[%1]").arg(request.localAddress.toString());
    const QString url = QStringLiteral("ws://%1:%2/").arg(host).arg(m_context.webStreamPort);
    reply(ApiReply::ok(QJsonObject{{QStringLiteral("url"), url}}, args.lang()));
}
