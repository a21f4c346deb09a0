/*
 * Runs the cloud service as a child process and talks to it over HTTP on the loopback address.
 * start() must succeed first, because it reads the API port from the service's readiness line and
 * every later URL is built from that port. call() blocks in a local event loop until the reply is
 * finished or its time is up, and login() is one such call reduced to its data part. The
 * destructor ends the process.
 */
#include "devcloudprocess.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>
#include <QUrl>

DevCloudProcess::DevCloudProcess(QObject* parent)
    : QObject(parent), m_process(new QProcess(this)), m_network(new QNetworkAccessManager(this))
{
}

DevCloudProcess::~DevCloudProcess()
{
    // A polite request comes first so that the service can shut down by itself. It is killed only
    // after ten seconds without an exit.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

bool DevCloudProcess::start(QString* error)
{
    const QString binDir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KAVIO_BIN_DIR"));
    const QString program = binDir + QStringLiteral("/kavio-devcloud");
    if (!m_dataDir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Error output goes straight to the test's own, while standard output stays readable for the
    // readiness line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system choose a free port, so the actual number is known only from the
    // readiness line.
    m_process->start(program, {QStringLiteral("--data"), m_dataDir.path(), QStringLiteral("--api-port"),
                               QStringLiteral("0"), QStringLiteral("--device-port"), QStringLiteral("0")});
    if (!m_process->waitForStarted(10000)) {
        *error = QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString());
        return false;
    }
    const QRegularExpression ready(QStringLiteral("^kavio-devcloud ready api=(\\d+) devices=(\\d+)"));
    QElapsedTimer timer;
    timer.start();
    QByteArray output;
    while (timer.elapsed() < 30000) {
        // Buffered lines are looked at first, because waitForReadyRead() reports only data that
        // arrives after the call.
        if (m_process->canReadLine() || m_process->waitForReadyRead(500)) {
            while (m_process->canReadLine()) {
                const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
                const QRegularExpressionMatch match = ready.match(line);
                if (match.hasMatch()) {
                    m_apiPort = quint16(match.captured(1).toUInt());
                    return true;
                }
            }
        }
        // A process that has already exited can never become ready, so the wait ends early.
        if (m_process->state() == QProcess::NotRunning) {
            break;
        }
    }
    *error = QStringLiteral("kavio-devcloud did not report readiness");
    return false;
}

QString DevCloudProcess::apiBaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_apiPort);
}

QJsonObject DevCloudProcess::call(const QByteArray& method, const QString& path, const QJsonObject& body,
                                  const QString& token, const QString& loginId)
{
    QNetworkRequest request(QUrl(apiBaseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("access-token", token.toUtf8());
    request.setRawHeader("login-id", loginId.toUtf8());
    request.setRawHeader("lang", "en");
    // A GET carries no payload, so the body argument is ignored for it.
    const QByteArray payload =
        method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = m_network->sendCustomRequest(request, method, payload);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that has already finished will not signal again, and waiting for it would use up the
    // full 15 seconds.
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
    return reply.value(QStringLiteral("data")).toObject();
}
