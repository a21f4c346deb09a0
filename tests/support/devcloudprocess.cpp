/*
 * Runs the cloud executable as a child process and talks to its HTTP API. start launches it with
 * port 0 for both listeners and reads standard output until the readiness line gives the real
 * ports; call and login build their URLs from these, so start has to succeed first. start also
 * keeps the folder and arguments that restart reuses after stop. Standard error gathers in
 * m_stderr for failure warnings and for the sanitizer check in the destructor.
 */
#include "support/devcloudprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

DevCloudProcess::DevCloudProcess()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_stderr += m_process.readAllStandardError(); });
}

DevCloudProcess::~DevCloudProcess()
{
    // The process is ended here, before the members are destroyed, so that the temporary folder is
    // not removed under a running cloud. A process that stop() has already ended goes straight to
    // the sanitizer check.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            // A killed process has no exit code of its own to judge, so this path returns before
            // the sanitizer check.
            m_process.kill();
            m_process.waitForFinished(5000);
            return;
        }
    }
    m_stderr += m_process.readAllStandardError();
    // A sanitizer report (a leak found at exit, an address or undefined-behaviour error) ends the
    // cloud with a non-zero code; the test fails with the report instead of passing over it.
    if (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() != 0 &&
        m_stderr.contains("Sanitizer")) {
        // qFatal aborts the whole test program, so later tests in it do not run.
        qFatal("kavio-devcloud ended with a sanitizer report:\n%s", m_stderr.constData());
    }
}

QString DevCloudProcess::executable()
{
    const QString binDir = qEnvironmentVariable("KAVIO_BIN_DIR");
    if (!binDir.isEmpty()) {
        return binDir + QStringLiteral("/kavio-devcloud");
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/kavio-devcloud");
}

bool DevCloudProcess::fail(const QString& error)
{
    // Picks up output still waiting in the pipe, so the warning is complete up to this moment.
    m_stderr += m_process.readAllStandardError();
    m_error = error;
    qWarning("%s: %s", qPrintable(error), m_stderr.constData());
    return false;
}

bool DevCloudProcess::start(const QString& dataDir, const QStringList& extraArguments)
{
    QString data = dataDir;
    if (data.isEmpty()) {
        // Replacing the pointer also removes the folder of an earlier start. restart() does not
        // get here, because it passes the stored path, which is not empty.
        m_ownDataDir = std::make_unique<QTemporaryDir>();
        if (!m_ownDataDir->isValid()) {
            return fail(QStringLiteral("no temporary folder"));
        }
        data = m_ownDataDir->path();
    }
    m_dataDir = data;
    m_extraArguments = extraArguments;
    if (qEnvironmentVariableIsSet("LSAN_OPTIONS")) {
        // A sanitizer build: the cloud runs no web engine, so it checks for leaks even when the
        // test process itself does not.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces an inherited ASAN_OPTIONS value; the other variables pass through unchanged.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           QStringLiteral("detect_leaks=1:fast_unwind_on_malloc=0"));
        m_process.setProcessEnvironment(environment);
    }
    m_process.setProgram(executable());
    // extraArguments come last, so a port option among them overrides the 0 given here; restart()
    // relies on this order.
    m_process.setArguments(QStringList{QStringLiteral("--data"), data, QStringLiteral("--api-port"),
                                       QStringLiteral("0"), QStringLiteral("--device-port"),
                                       QStringLiteral("0")} +
                           extraArguments);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        return fail(QStringLiteral("cannot start %1: %2").arg(executable(), m_process.errorString()));
    }
    QByteArray out;
    const QRegularExpression ready(QStringLiteral("kavio-devcloud ready api=(\\d+) devices=(\\d+)"));
    QElapsedTimer timer;
    timer.start();
    // The state check ends the loop soon after the cloud exits early, instead of waiting out the
    // full minute.
    while (timer.elapsed() < 60000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(1000);
        out += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = ready.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            // For "api=41001 devices=41002" the API port becomes 41001 and the device port 41002.
            m_apiPort = quint16(match.captured(1).toUInt());
            m_devicePort = quint16(match.captured(2).toUInt());
            if (m_apiPort == 0 || m_devicePort == 0) {
                return fail(QStringLiteral("kavio-devcloud reported no ports"));
            }
            return true;
        }
    }
    return fail(QStringLiteral("kavio-devcloud did not get ready"));
}

// Call it only after a successful start, since it reuses the ports read there. start() stores the
// extended argument list, so each further restart appends the same port options again, with
// unchanged values.
bool DevCloudProcess::restart()
{
    // The later of two port options wins, so the ports of the first start are kept.
    return start(m_dataDir, m_extraArguments +
                                QStringList{QStringLiteral("--api-port"), QString::number(m_apiPort),
                                            QStringLiteral("--device-port"), QString::number(m_devicePort)});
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
    // The exit code is only meaningful after a normal exit, so a crash has to be ruled out first.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QJsonObject DevCloudProcess::call(const QByteArray& method, const QString& path, const QJsonObject& body,
                                  const QString& token, const QString& loginId)
{
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
    }
    QNetworkRequest request(QUrl(apiBaseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("access-token", token.toUtf8());
    request.setRawHeader("login-id", loginId.toUtf8());
    request.setRawHeader("lang", "en");
    // GET ignores `body`; other methods send it as compact JSON, so the default empty object goes
    // out as "{}".
    const QByteArray payload =
        method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = m_network->sendCustomRequest(request, method, payload);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that is already finished would not emit the signal again, and the wait would take
    // its full 15 seconds.
    if (!reply->isFinished()) {
        finished.wait(15000);
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return document.isObject() ? document.object() : QJsonObject();
}

QJsonObject DevCloudProcess::login(const QString& user, const QString& password)
{
    const QJsonObject reply =
        call("POST", QStringLiteral("/apiv1/user/login"),
             QJsonObject{{QStringLiteral("user_name"), user}, {QStringLiteral("password"), password}});
    // The token is not kept in this object; callers take it from the result and pass it to call().
    return reply.value(QStringLiteral("data")).toObject();
}
