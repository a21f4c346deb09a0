#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;
class QTemporaryDir;

// A kavio-devcloud process started for a test on free loopback ports: waits for the readiness line
// and reads both ports from it. The process's standard error is collected (standardError()). Stops
// the process (SIGTERM, then kill) when destroyed. GUI thread only.
class DevCloudProcess
{
public:
    DevCloudProcess();
    ~DevCloudProcess();

    // Starts the executable with the data folder `dataDir`, or with a temporary folder of its own
    // (removed with this object) when `dataDir` is empty. False on failure, with errorString() set
    // and a warning that carries the process's error output.
    bool start(const QString& dataDir = QString(), const QStringList& extraArguments = {});
    // Sends SIGTERM and waits for a clean exit; true when it exited with code 0.
    bool stop();
    // Starts the process again after stop(), with the same data folder, arguments and ports.
    bool restart();

    quint16 apiPort() const { return m_apiPort; }
    quint16 devicePort() const { return m_devicePort; }
    qint64 processId() const { return m_process.processId(); }
    // "http://127.0.0.1:<api port>", the server root.
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_apiPort); }
    // The API base URL below the root, as the client is configured: "<baseUrl()>/api".
    QString apiBaseUrl() const { return baseUrl() + QStringLiteral("/api"); }
    QByteArray standardError() const { return m_stderr; }
    QString errorString() const { return m_error; }

    // KAVIO_BIN_DIR's kavio-devcloud, or the one in the build's bin folder beside this executable's.
    static QString executable();

    // One API call below apiBaseUrl(); waits for the reply. Returns the envelope ({"code", "msg",
    // "data"}); an empty object when there was no readable reply.
    QJsonObject call(const QByteArray& method, const QString& path, const QJsonObject& body = QJsonObject(),
                     const QString& token = QString(), const QString& loginId = QString());
    // Signs a user in (the demo user by default); returns the login data ({"access_token",
    // "login_id", ...}).
    QJsonObject login(const QString& user = QStringLiteral("demo"),
                      const QString& password = QStringLiteral("demo1234"));

private:
    bool fail(const QString& error);

    QProcess m_process;
    QString m_dataDir;
    QStringList m_extraArguments;
    std::unique_ptr<QTemporaryDir> m_ownDataDir;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QByteArray m_stderr;
    QString m_error;
    quint16 m_apiPort = 0;
    quint16 m_devicePort = 0;
};
