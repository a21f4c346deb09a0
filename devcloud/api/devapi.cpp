#include "api/devapi.h"

#include "api/apilog.h"
#include "http/jsonshape.h"
#include "store/devicestore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "devices/devicehub.h"

namespace {

HttpResponse jsonError(int status, const QString& message)
{
    return HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}), status);
}

} // namespace

void DevApi::handle(const HttpRequest& request, qint64, const HttpConnection::Reply& reply)
{
    if (!request.isLoopbackPeer()) {
        qCWarning(lcApi).noquote() << "developer endpoint refused to" << request.peerAddress.toString();
        reply(jsonError(403, QStringLiteral("developer endpoints answer only on this machine")));
        return;
    }
    const bool get = request.method == "GET";
    const QStringList parts = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts); // dev, devices, ...
    if (parts.size() == 2 && parts[1] == QLatin1String("devices") && get) {
        QJsonArray list;
        for (const DeviceStore::Device& device : m_context.devices->all()) {
            list.append(QJsonObject{{QStringLiteral("pad_code"), device.padCode},
                                    {QStringLiteral("service_id"), device.serviceId}});
        }
        reply(HttpResponse::json(QJsonDocument(list)));
        return;
    }
    if (parts.size() < 4 || parts[1] != QLatin1String("devices")) {
        reply(jsonError(404, QStringLiteral("no such developer endpoint")));
        return;
    }
    const QString padCode = parts[2];
    const QString what = parts.mid(3).join(QLatin1Char('/'));
    DeviceHub* hub = m_context.hub;
    if (!hub || !hub->hasDevice(padCode)) {
        reply(jsonError(404, QStringLiteral("unknown device")));
        return;
    }
    // What a device holds is fetched from its thread and answered when it arrives, so that the API
    // never waits for a busy device (or for a digest, a PNG).
    const auto json = [reply](const auto& value) { reply(HttpResponse::json(QJsonDocument(value))); };
    if (get && what == QLatin1String("events")) {
        hub->receivedEvents(padCode, std::function<void(const QJsonArray&)>(json));
    } else if (!get && what == QLatin1String("events/clear")) {
        hub->clearEvents(padCode);
        reply(HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}})));
    } else if (get && what == QLatin1String("notes")) {
        hub->notesText(padCode, [reply](const QString& text) {
            reply(HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("text"), text}})));
        });
    } else if (get && what == QLatin1String("screen.png")) {
        hub->currentScreenPng(
            padCode, [reply](const QByteArray& png) { reply(HttpResponse::bytes(png, "image/png")); });
    } else if (!get && what == QLatin1String("camera")) {
        const QJsonObject body = JsonShape::readable(request.body, 1)
                                     ? QJsonDocument::fromJson(request.body).object()
                                     : QJsonObject();
        if (!body.value(QStringLiteral("on")).isBool()) {
            reply(jsonError(400, QStringLiteral("body must be {\"on\": true|false}")));
            return;
        }
        const bool ok = hub->requestCamera(padCode, body.value(QStringLiteral("on")).toBool());
        reply(HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("ok"), ok}})));
    } else if (!get && what == QLatin1String("rotate")) {
        const bool ok = hub->rotate(padCode);
        reply(HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("ok"), ok}})));
    } else if (get && what == QLatin1String("downloads")) {
        hub->downloads(padCode, std::function<void(const QJsonArray&)>(json));
    } else if (get && what == QLatin1String("stats")) {
        hub->stats(padCode, std::function<void(const QJsonObject&)>(json));
    } else {
        reply(jsonError(404, QStringLiteral("no such developer endpoint")));
    }
}
