#include "support/devdevice.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QUrl>

namespace {

// Sends one request and waits (up to 30 s) for its reply; the body of the answer, empty without one.
QByteArray send(QNetworkAccessManager& manager, const QByteArray& method, const QUrl& url,
                const QByteArray& body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = method == "GET" ? manager.get(request) : manager.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) {
        finished.wait(30000);
    }
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

} // namespace

QMap<QString, QString> DevDevice::padCodes(const QString& root)
{
    QNetworkAccessManager manager;
    const QByteArray list = send(manager, "GET", QUrl(root + QStringLiteral("/dev/devices")), QByteArray());
    QMap<QString, QString> codes;
    for (const QJsonValue& value : QJsonDocument::fromJson(list).array()) {
        codes.insert(value.toObject().value(QStringLiteral("service_id")).toString(),
                     value.toObject().value(QStringLiteral("pad_code")).toString());
    }
    return codes;
}

QByteArray DevDevice::request(const QByteArray& method, const QString& path, const QByteArray& body)
{
    return send(m_manager, method, QUrl(m_root + QStringLiteral("/dev/devices/") + m_padCode + path), body);
}

QJsonArray DevDevice::events()
{
    return QJsonDocument::fromJson(request("GET", QStringLiteral("/events"))).array();
}

void DevDevice::clearEvents()
{
    // Sends the default body "{}" and drops the answer, so the caller does not learn whether the
    // clearing worked.
    request("POST", QStringLiteral("/events/clear"));
}

QJsonObject DevDevice::stats()
{
    return QJsonDocument::fromJson(request("GET", QStringLiteral("/stats"))).object();
}

QString DevDevice::notesText()
{
    return QJsonDocument::fromJson(request("GET", QStringLiteral("/notes")))
        .object()
        .value("text")
        .toString();
}

QImage DevDevice::screen()
{
    return QImage::fromData(request("GET", QStringLiteral("/screen.png")), "PNG");
}

QJsonArray DevDevice::downloads()
{
    return QJsonDocument::fromJson(request("GET", QStringLiteral("/downloads"))).array();
}

bool DevDevice::rotate()
{
    return QJsonDocument::fromJson(request("POST", QStringLiteral("/rotate"))).object().value("ok").toBool();
}

bool DevDevice::camera(bool on)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("on"), on}}).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(request("POST", QStringLiteral("/camera"), body))
        .object()
        .value("ok")
        .toBool();
}
