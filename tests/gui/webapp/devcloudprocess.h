#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

class QNetworkAccessManager;
class QProcess;

// A kavio-devcloud process on free loopback ports with its own temporary data folder, and a few
// direct API calls that tests use to prepare or inspect the service. GUI thread only.
class DevCloudProcess : public QObject
{
    Q_OBJECT

public:
    explicit DevCloudProcess(QObject* parent = nullptr);
    ~DevCloudProcess() override;

    // Starts the process and waits for its readiness line. Returns false with `error` set.
    bool start(QString* error);
    // The API base URL, e.g. "http://127.0.0.1:40123/api".
    QString apiBaseUrl() const;

    // One API call; waits for the reply. Returns the envelope ({"code", "msg", "data"}); an
    // empty object when there was no readable reply.
    QJsonObject call(const QByteArray& method, const QString& path, const QJsonObject& body = QJsonObject(),
                     const QString& token = QString(), const QString& loginId = QString());
    // Signs the demo user in; returns the login data ({"access_token", "login_id", ...}).
    QJsonObject login(const QString& user = QStringLiteral("demo"),
                      const QString& password = QStringLiteral("demo1234"));

private:
    QTemporaryDir m_dataDir;
    QProcess* m_process = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    quint16 m_apiPort = 0;
};
