#include "net/httphelper.h"

#include "kavioconfig.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

Q_LOGGING_CATEGORY(lcNet, "kavio.net")

QString HttpHelper::s_accessToken;
QString HttpHelper::s_loginId;
QString HttpHelper::s_lang = QStringLiteral("en");

namespace {

// A header value as sent on the wire: UTF-8, never null (Qt drops headers with a null value, and the
// service expects empty login values as empty headers). Line breaks and NUL would end the header
// line early and let a value add headers of its own, so they are removed.
QByteArray headerValue(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', QByteArray()).replace('\n', QByteArray()).replace('\0', QByteArray());
    if (bytes.isNull()) {
        bytes = QByteArray("");
    }
    return bytes;
}

// The URL as it may appear in the log: no user info, no query, no fragment.
QString loggableUrl(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

HttpHelper::HttpHelper(QObject* parent) : QObject(parent) {}

HttpHelper::~HttpHelper()
{
    for (const QPointer<QNetworkReply>& reply : qAsConst(m_replies)) {
        if (reply && reply->isRunning()) {
            // Disconnected first: abort() reports finished at once, and no handler may run now.
            disconnect(reply, nullptr, this, nullptr);
            reply->abort();
            reply->deleteLater();
        }
    }
}

QNetworkReply* HttpHelper::get(const QString& url, SuccessCallback onSuccess, FailureCallback onFailure)
{
    return get(url, {}, std::move(onSuccess), std::move(onFailure));
}

QNetworkReply* HttpHelper::get(const QString& url, const QList<QPair<QByteArray, QByteArray>>& extraHeaders,
                               SuccessCallback onSuccess, FailureCallback onFailure)
{
    QNetworkRequest request = buildRequest(url);
    for (const auto& header : extraHeaders) {
        request.setRawHeader(header.first, headerValue(QString::fromLatin1(header.second)));
    }
    QNetworkReply* reply = sharedManager()->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpHelper::sigDownloadProgress);
    watchReply(reply, std::move(onSuccess), std::move(onFailure));
    return reply;
}

QNetworkReply* HttpHelper::post(const QString& url, const QString& body, SuccessCallback onSuccess,
                                FailureCallback onFailure)
{
    QNetworkReply* reply = sharedManager()->post(buildRequest(url), body.toUtf8());
    watchReply(reply, std::move(onSuccess), std::move(onFailure));
    return reply;
}

ResponseData HttpHelper::parseResponse(const QString& text)
{
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    ResponseData response;
    if (object.contains(QLatin1String("code"))) {
        response.code = object.value(QLatin1String("code")).toInt(0);
    }
    const QJsonValue msg = object.value(QLatin1String("msg"));
    if (msg.isString()) {
        response.msg = msg.toString();
    }
    if (object.contains(QLatin1String("data"))) {
        response.data = object.value(QLatin1String("data"));
    }
    return response;
}

QString HttpHelper::baseUrl()
{
    const QString fromEnvironment = qEnvironmentVariable("KAVIO_API_BASE_URL");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return QStringLiteral(KAVIO_API_BASE_URL_DEFAULT);
}

QString HttpHelper::accessToken()
{
    return s_accessToken;
}

QString HttpHelper::loginId()
{
    return s_loginId;
}

QString HttpHelper::lang()
{
    return s_lang;
}

void HttpHelper::setAccessToken(const QString& accessToken)
{
    s_accessToken = accessToken;
}

void HttpHelper::setLoginId(const QString& loginId)
{
    s_loginId = loginId;
}

void HttpHelper::setLang(const QString& lang)
{
    s_lang = lang;
}

void HttpHelper::setLoginParams(const QString& accessToken, const QString& loginId)
{
    s_accessToken = accessToken;
    s_loginId = loginId;
}

QNetworkAccessManager* HttpHelper::sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return manager;
}

QNetworkRequest HttpHelper::buildRequest(const QString& url)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("access-token", headerValue(s_accessToken));
    request.setRawHeader("login-id", headerValue(s_loginId));
    request.setRawHeader("lang", headerValue(s_lang));
    request.setRawHeader("terminal", "cluster_control");
    request.setRawHeader("pc-version", "1130");
    return request;
}

void HttpHelper::watchReply(QNetworkReply* reply, SuccessCallback onSuccess, FailureCallback onFailure)
{
    m_replies.removeAll(QPointer<QNetworkReply>());
    m_replies.append(reply);
    // The helper is the context object: once it is destroyed, a reply finishing later reaches no
    // handler.
    connect(reply, &QNetworkReply::finished, this,
            [reply, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)]() {
                finishReply(reply, onSuccess, onFailure);
            });
}

void HttpHelper::finishReply(QNetworkReply* reply, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure)
{
    // Scheduled first, so that a callback that destroys the caller (and with it the reply) leaves
    // nothing to touch afterwards.
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        const ResponseData response = parseResponse(QString::fromUtf8(reply->readAll()));
        if (onSuccess) {
            onSuccess(response);
        }
        return;
    }
    const QString error = reply->errorString();
    qCWarning(lcNet).noquote() << "request failed:" << loggableUrl(reply->url()) << error;
    if (onFailure) {
        onFailure(error);
    }
}
