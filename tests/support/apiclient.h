#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QString>

// Sends service requests as the client does (indented JSON bodies, the client's headers) and
// waits for each reply with QSignalSpy. For tests only.
class ApiClient
{
public:
    struct Result
    {
        int httpStatus = 0;
        QByteArray body;
        QJsonObject envelope;
        int code() const { return envelope.value(QStringLiteral("code")).toInt(-1); }
        QString msg() const { return envelope.value(QStringLiteral("msg")).toString(); }
        QJsonValue data() const { return envelope.value(QStringLiteral("data")); }
    };

    // The connection values of a "device_apply" reply; invalid when the apply failed.
    struct AppliedDevice
    {
        QString padCode;
        QString sessionId;
        int userId = 0;
        QString controlIp;
        quint16 controlPort = 0;
        bool isValid() const { return !sessionId.isEmpty(); }
    };

    explicit ApiClient(const QString& baseUrl) : m_baseUrl(baseUrl) {}

    void setToken(const QString& token) { m_token = token; }
    QString token() const { return m_token; }
    void setLang(const QString& lang) { m_lang = lang; }

    // `path` below the API base ("/apiv1/..."); a body of the JSON value's indented text.
    Result get(const QString& path);
    Result post(const QString& path, const QJsonObject& body);
    Result postRaw(const QString& path, const QByteArray& body);
    // A file below the server root ("/release/latest.yml").
    Result fetch(const QString& url);

    // Signs in and keeps the token; the token, or empty on failure.
    QString login(const QString& user, const QString& password);
    // Applies for one of the signed-in user's devices (action "device_apply").
    AppliedDevice applyDevice(const QString& serviceId);
    // Signs in, then applies for the device: what a client does before it streams.
    AppliedDevice signInAndApply(const QString& user, const QString& password, const QString& serviceId);

private:
    Result send(const QByteArray& method, const QString& url, const QByteArray& body);

    QNetworkAccessManager m_manager;
    QString m_baseUrl;
    QString m_token;
    QString m_lang = QStringLiteral("en");
};
