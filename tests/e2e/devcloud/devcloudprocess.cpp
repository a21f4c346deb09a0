/*
 * Runs the service as a child process and follows it from launch to exit. start launches it and
 * polls stdout until the readiness line names both ports; stop asks for an orderly end and reports
 * whether it got one. Stderr is gathered along the way so that tests can search it.
 */
#include "devcloudprocess.h"

#include <QRegularExpression>
#include <QTest>

DevCloudProcess::~DevCloudProcess()
{
    // Once stop has ended the process the state is NotRunning, and nothing is left to do here.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString DevCloudProcess::executable()
{
    return qEnvironmentVariable("KAVIO_BIN_DIR") + QStringLiteral("/kavio-devcloud");
}

bool DevCloudProcess::start(const QString& dataDir, const QStringList& extraArguments)
{
    m_process.setProgram(executable());
    // Port 0 asks for free ports; the real numbers are known only after the readiness line has
    // been matched below.
    m_process.setArguments(QStringList{QStringLiteral("--data"), dataDir, QStringLiteral("--api-port"),
                                       QStringLiteral("0"), QStringLiteral("--device-port"),
                                       QStringLiteral("0")} +
                           extraArguments);
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_stderr += m_process.readAllStandardError(); });
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        qWarning("cannot start %s", qPrintable(executable()));
        return false;
    }
    QByteArray out;
    const QRegularExpression ready(QStringLiteral("kavio-devcloud ready api=(\\d+) devices=(\\d+)"));
    QElapsedTimer timer;
    timer.start();
    // Ends early when the process dies, so a crash during startup is reported without waiting out
    // the 60 seconds.
    while (timer.elapsed() < 60000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(1000);
        out += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = ready.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_apiPort = quint16(match.captured(1).toUInt());
            m_devicePort = quint16(match.captured(2).toUInt());
            return m_apiPort != 0 && m_devicePort != 0;
        }
    }
    m_stderr += m_process.readAllStandardError();
    qWarning("kavio-devcloud did not get ready: %s", m_stderr.constData());
    return false;
}

bool DevCloudProcess::stop()
{
    m_process.terminate();
    if (!m_process.waitForFinished(20000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    m_stderr += m_process.readAllStandardError();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}
