#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A kavio-devcloud process started for a test: free ports, the given data folder, waits for the
// readiness line and reads the ports from it. Stops the process (SIGTERM, then kill) when destroyed.
class DevCloudProcess
{
public:
    DevCloudProcess() = default;
    ~DevCloudProcess();

    // Starts the executable from KAVIO_BIN_DIR; false (with a QWARN of its output) on failure.
    bool start(const QString& dataDir, const QStringList& extraArguments = {});
    // Sends SIGTERM and waits for a clean exit; true when it exited with code 0.
    bool stop();

    quint16 apiPort() const { return m_apiPort; }
    quint16 devicePort() const { return m_devicePort; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_apiPort); }
    QByteArray standardError() const { return m_stderr; }

    static QString executable();

private:
    QProcess m_process;
    QByteArray m_stderr;
    quint16 m_apiPort = 0;
    quint16 m_devicePort = 0;
};
