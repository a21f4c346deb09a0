#pragma once

#include "net/responsedata.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Sends the client's requests to the service (and the updater's downloads) with the login headers,
// parses the JSON envelope and reports through two callbacks.
//
// Each calling object owns its own HttpHelper as a child. Every helper of the process sends through one
// shared network manager (one connection pool, however many windows and tiles call the service). The
// helper tracks the replies it started: destroying the caller aborts its own pending requests (and
// no others), and no callback runs afterwards. All use, including the static login values, is on the
// GUI thread; callbacks run from the event loop on that thread.
class HttpHelper : public QObject
{
    Q_OBJECT

public:
    using SuccessCallback = std::function<void(const ResponseData&)>;
    using FailureCallback = std::function<void(const QString&)>;

    // Creates no network objects; the shared manager is created by the process's first request.
    explicit HttpHelper(QObject* parent = nullptr);
    // Aborts the requests still pending; their callbacks do not run.
    ~HttpHelper() override;

    // Sends a GET to `url` (used unchanged, any host). Download progress is forwarded through
    // sigDownloadProgress. The reply belongs to the shared manager and deletes itself after completion;
    // callers that keep it hold it through a QPointer.
    QNetworkReply* get(const QString& url, SuccessCallback onSuccess, FailureCallback onFailure);
    // The same with `extraHeaders` (raw names and values, e.g. a "Range" of a resumed download)
    // added to the request.
    QNetworkReply* get(const QString& url, const QList<QPair<QByteArray, QByteArray>>& extraHeaders,
                       SuccessCallback onSuccess, FailureCallback onFailure);

    // Sends a POST to `url` whose body is `body` encoded as UTF-8. No progress is forwarded.
    QNetworkReply* post(const QString& url, const QString& body, SuccessCallback onSuccess,
                        FailureCallback onFailure);

    // Parses a reply body: "code" as an integer (0 when missing or not a number), "msg" when it is a
    // string, "data" unchanged. A body that is not a JSON object gives the defaults.
    static ResponseData parseResponse(const QString& text);

    // The process's one network manager, a child of the application object (created on first use).
    static QNetworkAccessManager* sharedManager();

    // The service base URL (ending in "/api"): the build setting, or the environment variable
    // KAVIO_API_BASE_URL when that is set and not empty.
    static QString baseUrl();

    // Process-wide login values sent with every request that is started after they change.
    static QString accessToken();
    static QString loginId();
    static QString lang();
    static void setAccessToken(const QString& accessToken);
    static void setLoginId(const QString& loginId);
    static void setLang(const QString& lang);
    static void setLoginParams(const QString& accessToken, const QString& loginId);

signals:
    // Forwarded downloadProgress of every GET reply.
    void sigDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    // Part of the signal table for downloaders; the helper itself never emits them.
    void sigDownloadSuccess();
    void sigDownloadFailed(QString error);

private:
    static QNetworkRequest buildRequest(const QString& url);
    void watchReply(QNetworkReply* reply, SuccessCallback onSuccess, FailureCallback onFailure);
    static void finishReply(QNetworkReply* reply, const SuccessCallback& onSuccess,
                            const FailureCallback& onFailure);

    QList<QPointer<QNetworkReply>> m_replies;

    static QString s_accessToken;
    static QString s_loginId;
    static QString s_lang;
};
