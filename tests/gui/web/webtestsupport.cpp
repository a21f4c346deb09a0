#include "webtestsupport.h"

#include "web/webengineflags.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>

#include <memory>
#include <unistd.h>
#include <vector>

namespace webtest {

namespace {

QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.append(message);
    }
    if (g_previous) {
        g_previous(type, context, message);
    }
}

} // namespace

int runWebTest(int argc, char** argv, QObject* test)
{
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    WebEngineFlags::preserveInEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::vector<char*> args(argv, argv + argc);
    char webEngineArgs[] = "--webEngineArgs";
    char disableWebSecurity[] = "--disable-web-security";
    args.push_back(webEngineArgs);
    args.push_back(disableWebSecurity);
    args.push_back(nullptr);
    int appArgc = argc + 2;
    QApplication app(appArgc, args.data());
    QLoggingCategory::setFilterRules(QStringLiteral("kavio.*=true"));
    return QTest::qExec(test, argc, argv);
}

QUrl fixtureUrl(const QString& name)
{
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/res/html/kavio/webtest/") + name);
}

QVariant evalJs(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    struct State
    {
        bool done = false;
        QVariant result;
    };
    auto state = std::make_shared<State>();
    page->runJavaScript(script, [state](const QVariant& result) {
        state->result = result;
        state->done = true;
    });
    if (!QTest::qWaitFor([&] { return state->done; }, timeoutMs)) {
        qWarning() << "script timed out:" << script;
    }
    return state->result;
}

bool loadAndWait(QWebEnginePage* page, const QUrl& url)
{
    QSignalSpy spy(page, &QWebEnginePage::loadFinished);
    page->setUrl(url);
    if (!spy.wait(30000)) {
        return false;
    }
    return spy.constLast().value(0).toBool();
}

LogCapture::LogCapture()
{
    clear();
    g_previous = qInstallMessageHandler(captureHandler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

void LogCapture::clear()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QStringList LogCapture::linesContaining(const QString& text) const
{
    return lines().filter(text);
}

MiniHttpServer::MiniHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &MiniHttpServer::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

void MiniHttpServer::serve(const QString& path, const QByteArray& contentType, const QByteArray& body)
{
    m_resources.insert(path, {contentType, body});
}

QUrl MiniHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void MiniHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("answered").toBool()) {
                socket->readAll();
                return;
            }
            if (!socket->canReadLine()) {
                return;
            }
            socket->setProperty("answered", true);
            const QList<QByteArray> requestLine = socket->readLine().trimmed().split(' ');
            const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
            m_requests.append(path);
            const auto it = m_resources.constFind(path);
            QByteArray reply;
            if (it == m_resources.constEnd()) {
                reply = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                reply = "HTTP/1.0 200 OK\r\nContent-Type: " + it->contentType +
                        "\r\nContent-Length: " + QByteArray::number(it->body.size()) +
                        "\r\nConnection: close\r\n\r\n" + it->body;
            }
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }
}

} // namespace webtest
