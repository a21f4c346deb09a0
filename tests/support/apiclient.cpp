/*
 * Turns API calls into blocking HTTP requests: the public calls form a URL and body, and send does
 * the network work and parses the reply. login stores the token that later requests carry in a
 * header, so it has to come before calls that need a signed-in user. Failures are not thrown; they
 * show up as status 0, an empty envelope or default fields in the result.
 */
#include "support/apiclient.h"

#include <QJsonArray>

#include <QNetworkReply>
#include <QSignalSpy>

ApiClient::Result ApiClient::send(const QByteArray& method, const QString& url, const QByteArray& body)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("access-token", m_token.toUtf8());
    request.setRawHeader("login-id", "1");
    request.setRawHeader("lang", m_lang.toUtf8());
    request.setRawHeader("terminal", "cluster_control");
    request.setRawHeader("pc-version", "1130");
    QNetworkReply* reply = method == "GET" ? m_manager.get(request) : m_manager.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The finished signal is not emitted a second time, so waiting on a reply that is already done
    // would last the full 30 seconds.
    if (!reply->isFinished()) {
        finished.wait(30000);
    }
    Result result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // A body that is not a JSON object gives an empty envelope, for which Result::code() returns
    // -1.
    result.envelope = QJsonDocument::fromJson(result.body).object();
    reply->deleteLater();
    return result;
}

ApiClient::Result ApiClient::get(const QString& path)
{
    return send("GET", m_baseUrl + QStringLiteral("/api") + path, QByteArray());
}

ApiClient::Result ApiClient::post(const QString& path, const QJsonObject& body)
{
    return send("POST", m_baseUrl + QStringLiteral("/api") + path, QJsonDocument(body).toJson());
}

ApiClient::Result ApiClient::postRaw(const QString& path, const QByteArray& body)
{
    return send("POST", m_baseUrl + QStringLiteral("/api") + path, body);
}

ApiClient::Result ApiClient::fetch(const QString& url)
{
    // An absolute URL is used as it is; "/release/latest.yml" gets m_baseUrl in front, without the
    // "/api" that get and post add.
    return send("GET", url.startsWith(QLatin1String("http")) ? url : m_baseUrl + url, QByteArray());
}

QString ApiClient::login(const QString& user, const QString& password)
{
    const Result result =
        post(QStringLiteral("/apiv1/user/login"),
             QJsonObject{{QStringLiteral("user_name"), user}, {QStringLiteral("password"), password}});
    // A reply without an access_token gives an empty string, which also replaces the token of an
    // earlier login.
    m_token = result.data().toObject().value(QStringLiteral("access_token")).toString();
    return m_token;
}

ApiClient::AppliedDevice ApiClient::applyDevice(const QString& serviceId)
{
    const QJsonObject data =
        post(QStringLiteral("/apiv1/device/actionDevice"),
             QJsonObject{{QStringLiteral("service_id"), serviceId},
                         {QStringLiteral("action_type"), QStringLiteral("device_apply")}})
            .data()
            .toObject();
    const QJsonObject info = data.value(QStringLiteral("resultInfo")).toObject();
    // Takes the first entry of the first control list. A missing level reads as an undefined value
    // or an empty container, so the chain ends in an empty object, and controlIp and controlPort
    // become empty and 0.
    const QJsonObject control = info.value(QStringLiteral("controlList"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("controlInfoList"))
                                    .toArray()
                                    .at(0)
                                    .toObject();
    AppliedDevice device;
    device.padCode = data.value(QStringLiteral("padCode")).toString();
    device.sessionId = info.value(QStringLiteral("sessionId")).toString();
    device.userId = info.value(QStringLiteral("userId")).toInt();
    device.controlIp = control.value(QStringLiteral("controlIp")).toString();
    device.controlPort = quint16(control.value(QStringLiteral("controlPort")).toInt());
    return device;
}

ApiClient::AppliedDevice ApiClient::signInAndApply(const QString& user, const QString& password,
                                                   const QString& serviceId)
{
    if (login(user, password).isEmpty()) {
        return {};
    }
    return applyDevice(serviceId);
}
