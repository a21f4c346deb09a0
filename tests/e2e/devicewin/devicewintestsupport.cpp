/*
 * Starts a web engine test application, evaluates script in a page, compares images, calls a
 * device's HTTP endpoints and captures log lines. Script and HTTP calls look synchronous but run
 * the event loop while they wait, so other events are delivered meanwhile. The captured lines and
 * the previous message handler are file-level state, shared by LogCapture and the handler it
 * installs.
 */
#include "devicewintestsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <unistd.h>

#include <memory>
#include <vector>

namespace devicewintest {

int runTest(int argc, char** argv, QObject* test)
{
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // Flags already set in the environment take precedence over this default.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    // Has to be set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // QApplication gets its own list with two more arguments and a closing null: argc 1 gives
    // appArgc 3. It refers to appArgc and the array for its whole life, so both are declared
    // before it. QtTest gets the original arguments, as it would reject the added options.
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

QVariant evalJs(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    // Shared with the callback, which may still run after a time-out has ended this function and
    // its locals.
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    page->runJavaScript(script, [result, done](const QVariant& value) {
        *result = value;
        *done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!*done && timer.elapsed() < timeoutMs) {
        QTest::qWait(10);
    }
    return *result;
}

bool isTouchMarker(const QColor& c)
{
    return c.red() > 200 && c.green() < 90 && c.blue() > 200;
}

double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) {
        // The largest difference a channel can have, so images that can't be compared count as
        // wholly different.
        return 255.0;
    }
    double sum = 0;
    int samples = 0;
    // Takes every sixteenth pixel each way: a 36x20 image gives x 4 and 20 at y 4, so 6 samples.
    // If each channel differs by 10, the sum is 60 and the result 10.
    for (int y = 4; y < a.height(); y += 16) {
        for (int x = 4; x < a.width(); x += 16) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue());
            samples += 3;
        }
    }
    return sum / samples;
}

QByteArray DevDevice::request(const QByteArray& method, const QString& path)
{
    QNetworkRequest request(QUrl(m_root + QStringLiteral("/dev/devices/") + m_padCode + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply =
        method == "GET" ? m_manager.get(request) : m_manager.post(request, QByteArray("{}"));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that has already finished won't signal again, so waiting would use up the whole 30
    // seconds. An empty body makes the callers return an empty array or object, a null image or
    // false.
    if (!reply->isFinished()) {
        finished.wait(30000);
    }
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

QJsonArray DevDevice::events()
{
    return QJsonDocument::fromJson(request("GET", QStringLiteral("/events"))).array();
}

void DevDevice::clearEvents()
{
    request("POST", QStringLiteral("/events/clear"));
}

QJsonObject DevDevice::stats()
{
    return QJsonDocument::fromJson(request("GET", QStringLiteral("/stats"))).object();
}

QImage DevDevice::screen()
{
    return QImage::fromData(request("GET", QStringLiteral("/screen.png")), "PNG");
}

bool DevDevice::rotate()
{
    return QJsonDocument::fromJson(request("POST", QStringLiteral("/rotate"))).object().value("ok").toBool();
}

namespace {

QMutex g_logMutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The lock covers only the append, so output by the previous handler doesn't hold up other
        // threads.
        QMutexLocker lock(&g_logMutex);
        g_lines.append(message);
    }
    if (g_previous) {
        g_previous(type, context, message);
    }
}

} // namespace

LogCapture::LogCapture()
{
    g_previous = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    // The handler is put back before the lines are cleared, so the next capture starts empty.
    qInstallMessageHandler(g_previous);
    QMutexLocker lock(&g_logMutex);
    g_lines.clear();
}

bool LogCapture::contains(const QString& text) const
{
    return count(text) > 0;
}

int LogCapture::count(const QString& text) const
{
    QMutexLocker lock(&g_logMutex);
    // Counts lines, not occurrences: a line holding the text twice adds one.
    int n = 0;
    for (const QString& line : qAsConst(g_lines)) {
        if (line.contains(text)) {
            ++n;
        }
    }
    return n;
}

} // namespace devicewintest
