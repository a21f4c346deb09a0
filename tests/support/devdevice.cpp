/*
 * Queries and controls one simulated device over HTTP. The public methods each pass a sub-path to
 * request, which blocks until the reply is there, and then decode the returned bytes as JSON or
 * PNG. The HTTP status is not looked at, so an answer that cannot be decoded appears as an empty
 * array, object or text, a null image, or false.
 */
#include "support/devdevice.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QUrl>

QByteArray DevDevice::request(const QByteArray& method, const QString& path, const QByteArray& body)
{
    // For pad code "P1" and path "/stats" the URL ends in "/dev/devices/P1/stats".
    QNetworkRequest request(QUrl(m_root + QStringLiteral("/dev/devices/") + m_padCode + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = method == "GET" ? m_manager.get(request) : m_manager.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Skips the wait for a finished reply, whose signal would not come again.
    if (!reply->isFinished()) {
        finished.wait(30000);
    }
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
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
