// The device page's WebCodecs path in a real browser engine that has VideoDecoder: Debian's
// headless Chromium, driven over its DevTools protocol, shows the web application's device page
// (served from the client's own resources) against a kavio-devcloud process and its web stream.
// The page must decode the device's H.264 with WebCodecs and draw it, a tap must reach the device
// and come back as a picture, and a decoder that fails must give way to a path that shows the
// screen. Skips when no Chromium is installed.

#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/framecompare.h"
#include "support/testhttpserver.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <memory>

#include <unistd.h>

using framecompare::meanDifference;

namespace {

constexpr int kWaitMs = 30000;
const QString kServiceId = QStringLiteral("100001");

// A headless Chromium with one page, driven over the DevTools protocol. GUI thread; each call
// waits for its answer.
class Browser
{
public:
    ~Browser()
    {
        m_socket.close();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    // The browser's program, or empty when none is installed.
    static QString program()
    {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!found.isEmpty()) {
                return found;
            }
        }
        return {};
    }

    // Starts the browser on a blank page and connects to that page; the error, or empty.
    QString start()
    {
        if (!m_profile.isValid()) {
            return QStringLiteral("no profile folder");
        }
        // Pages served from the test's own port call the service API on the cloud's port, as the
        // client's pages call it from their resources. Nothing in the background reaches out.
        QStringList arguments{QStringLiteral("--headless"),
                              QStringLiteral("--user-data-dir=") + m_profile.path(),
                              QStringLiteral("--remote-debugging-port=0"),
                              QStringLiteral("--disable-web-security"),
                              QStringLiteral("--window-size=480,900"),
                              QStringLiteral("--no-first-run"),
                              QStringLiteral("--no-default-browser-check"),
                              QStringLiteral("--disable-background-networking"),
                              QStringLiteral("--disable-component-update"),
                              QStringLiteral("--disable-sync"),
                              QStringLiteral("--disable-extensions"),
                              QStringLiteral("--no-pings"),
                              QStringLiteral("--mute-audio"),
                              QStringLiteral("about:blank")};
        if (geteuid() == 0) {
            arguments.prepend(QStringLiteral("--no-sandbox"));
        }
        // The browser's own complaints (no system bus and the like) are no part of the test.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program(), arguments);
        if (!m_process.waitForStarted(kWaitMs)) {
            return QStringLiteral("the browser did not start");
        }
        // The browser writes its DevTools port into the profile once it listens.
        QFile portFile(m_profile.filePath(QStringLiteral("DevToolsActivePort")));
        if (!QTest::qWaitFor([&] { return portFile.exists() && portFile.size() > 0; }, kWaitMs) ||
            !portFile.open(QIODevice::ReadOnly)) {
            return QStringLiteral("the browser did not open its DevTools port");
        }
        const int port = portFile.readLine().trimmed().toInt();
        const QJsonArray targets =
            QJsonDocument::fromJson(get(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))).array();
        QString pageUrl;
        for (const QJsonValue& target : targets) {
            if (target.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page")) {
                pageUrl = target.toObject().value(QStringLiteral("webSocketDebuggerUrl")).toString();
                break;
            }
        }
        if (pageUrl.isEmpty()) {
            return QStringLiteral("the browser has no page");
        }
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains(QStringLiteral("id"))) {
                m_answers.insert(message.value(QStringLiteral("id")).toInt(), message);
            }
        });
        m_socket.open(QUrl(pageUrl));
        if (!QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                             kWaitMs)) {
            return QStringLiteral("the page's DevTools connection did not open");
        }
        return {};
    }

    // Calls a DevTools method on the page; its result, or an empty object after kWaitMs.
    QJsonObject call(const QString& method, const QJsonObject& params = {})
    {
        const int id = ++m_lastId;
        m_socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}})
                                  .toJson(QJsonDocument::Compact)));
        if (!QTest::qWaitFor([&] { return m_answers.contains(id); }, kWaitMs)) {
            return {};
        }
        return m_answers.take(id).value(QStringLiteral("result")).toObject();
    }

    // The value of a script in the page (null when it threw or did not answer).
    QVariant js(const QString& script)
    {
        const QJsonObject result =
            call(QStringLiteral("Runtime.evaluate"), {{"expression", script}, {"returnByValue", true}});
        return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toVariant();
    }

    // A press ("mousePressed") or release ("mouseReleased") of the left button at pos of the page.
    void mouse(const char* type, const QPointF& pos)
    {
        call(QStringLiteral("Input.dispatchMouseEvent"),
             {{"type", QString::fromLatin1(type)},
              {"x", pos.x()},
              {"y", pos.y()},
              {"button", "left"},
              {"buttons", QLatin1String(type) == "mousePressed" ? 1 : 0},
              {"clickCount", 1}});
    }

private:
    QByteArray get(const QString& url)
    {
        QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(url)));
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs);
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

    QTemporaryDir m_profile;
    QProcess m_process;
    QNetworkAccessManager m_network;
    QWebSocket m_socket;
    int m_lastId = 0;
    QHash<int, QJsonObject> m_answers;
};

// text as a script's string literal.
QString jsString(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

QList<QJsonObject> touchesOf(const QJsonArray& events)
{
    QList<QJsonObject> touches;
    for (const QJsonValue& value : events) {
        if (value.toObject().value(QStringLiteral("type")).toString() == QLatin1String("touch")) {
            touches.append(value.toObject());
        }
    }
    return touches;
}

} // namespace

class DevicePageChromiumTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void webCodecsShowsTheScreen_data();
    void webCodecsShowsTheScreen();
    void tapReachesTheDeviceAndComesBack();
    void badFragmentStartsANewTrack();
    void failingDecoderGivesWayToAnotherPath();

private:
    // Opens the device page with `query` as the address's query (see initTestCase), and waits for
    // its first picture; empty, or what the page says when none came.
    QString openPage(const QString& query);
    QImage shownPicture();
    // The page's point over device pixel (x, y) of the (portrait) picture shown.
    QPointF pagePointForDevice(int x, int y);
    bool shownIsMark(int x, int y);

    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    cloudsignin::Session m_session;
    TestHttpServer m_pages;
    std::unique_ptr<DevDevice> m_device;
    std::unique_ptr<Browser> m_browser;
};

void DevicePageChromiumTest::initTestCase()
{
    if (Browser::program().isEmpty()) {
        QSKIP("Chromium is not installed (Debian's package chromium): the device page's WebCodecs path "
              "is not tested here");
    }
    QVERIFY(m_data.isValid());
    m_session = cloudsignin::start(m_cloud, cloudsignin::Client::Untouched, m_data.path());
    QVERIFY2(m_session.ok(), qPrintable(m_session.error));
    const QString padCode = DevDevice::padCodes(m_cloud.baseUrl()).value(kServiceId);
    QVERIFY(!padCode.isEmpty());
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), padCode);

    // The web application as the client carries it in its resources.
    const QString root = QStringLiteral(":/html/kavio");
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    int served = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray type = path.endsWith(QLatin1String(".html"))  ? "text/html; charset=utf-8"
                                : path.endsWith(QLatin1String(".js"))  ? "text/javascript; charset=utf-8"
                                : path.endsWith(QLatin1String(".css")) ? "text/css; charset=utf-8"
                                : path.endsWith(QLatin1String(".svg")) ? "image/svg+xml"
                                                                       : "application/octet-stream";
        m_pages.serve(path.mid(root.size()).toUtf8(), type, file.readAll());
        ++served;
    }
    QVERIFY(served > 0);
    QVERIFY(m_pages.listen());

    m_browser = std::make_unique<Browser>();
    const QString started = m_browser->start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Before the page's own scripts, as the client's page sets them: the service's address and the
    // signed-in session; with "?brokenDecoder" in the address, a VideoDecoder whose every picture
    // fails, as a decoder that cannot play the stream does; with "?noVideoTrack", an engine without
    // MediaStreamTrackGenerator.
    const QString setUp =
        QStringLiteral("window.kavioConfig = {apiBaseUrl: %1};"
                       "localStorage.setItem('accessToken', %2); localStorage.setItem('loginId', %3);"
                       "if (location.search.indexOf('noVideoTrack') >= 0) {"
                       "  delete window.MediaStreamTrackGenerator;"
                       "}"
                       "if (location.search.indexOf('brokenDecoder') >= 0 && window.VideoDecoder) {"
                       "  var Real = window.VideoDecoder;"
                       "  window.VideoDecoder = function (init) {"
                       "    var decoder = new Real(init);"
                       "    decoder.decode = function () { setTimeout(function () {"
                       "      init.error(new DOMException('broken', 'EncodingError')); }, 0); };"
                       "    return decoder;"
                       "  };"
                       "}")
            .arg(jsString(m_cloud.apiBaseUrl()), jsString(m_session.accessToken),
                 jsString(m_session.loginId));
    // Scripts for new documents run only once the page's domain is on.
    m_browser->call(QStringLiteral("Page.enable"));
    QVERIFY(!m_browser->call(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"), {{"source", setUp}})
                 .isEmpty());
}

QString DevicePageChromiumTest::openPage(const QString& query)
{
    const QString url = m_pages.url(QStringLiteral("/index.html")) +
                        (query.isEmpty() ? QString() : QStringLiteral("?") + query) +
                        QStringLiteral("#/deviceWin/?serviceId=%1&aliasName=web").arg(kServiceId);
    m_browser->call(QStringLiteral("Page.navigate"), {{"url", url}});
    if (QTest::qWaitFor(
            [this] {
                return m_browser->js(QStringLiteral("!!window.Kavio && Kavio.devicePage.stats.frames > 0"))
                    .toBool();
            },
            kWaitMs)) {
        return {};
    }
    return QStringLiteral("no picture; the page's state: ") +
           m_browser
               ->js(QStringLiteral("JSON.stringify(window.Kavio ? Kavio.devicePage.stats : 'no script')"))
               .toString();
}

QImage DevicePageChromiumTest::shownPicture()
{
    const QString url = m_browser->js(QStringLiteral("Kavio.devicePage.snapshot('image/png')")).toString();
    return QImage::fromData(QByteArray::fromBase64(url.mid(url.indexOf(QLatin1Char(',')) + 1).toLatin1()),
                            "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

QPointF DevicePageChromiumTest::pagePointForDevice(int x, int y)
{
    const QVariantMap r =
        m_browser
            ->js(QStringLiteral(
                "(function(){var r=document.getElementById('device-screen').getBoundingClientRect();"
                "var s=Kavio.devicePage.stats; return {l:r.left,t:r.top,w:r.width,h:r.height,"
                "cw:s.width,ch:s.height};})()"))
            .toMap();
    return QPointF(r.value("l").toDouble() + (x + 0.5) / r.value("cw").toDouble() * r.value("w").toDouble(),
                   r.value("t").toDouble() + (y + 0.5) / r.value("ch").toDouble() * r.value("h").toDouble());
}

bool DevicePageChromiumTest::shownIsMark(int x, int y)
{
    const QImage shown = shownPicture();
    return !shown.isNull() && framecompare::isTouchMarker(shown.pixelColor(x, y));
}

void DevicePageChromiumTest::webCodecsShowsTheScreen_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("element");
    QTest::newRow("drawn on a canvas") << "noVideoTrack"
                                       << "CANVAS";
    QTest::newRow("handed to a video track") << ""
                                             << "VIDEO";
}

void DevicePageChromiumTest::webCodecsShowsTheScreen()
{
    QFETCH(QString, query);
    QFETCH(QString, element);
    const QString opened = openPage(query);
    QVERIFY2(opened.isEmpty(), qPrintable(opened));
    QCOMPARE(m_browser->js(QStringLiteral("Kavio.devicePage.stats.path")).toString(),
             QStringLiteral("webcodecs"));
    QCOMPARE(m_browser->js(QStringLiteral("Kavio.devicePage.stats.video")).toString(),
             QStringLiteral("h264"));
    QCOMPARE(m_browser->js(QStringLiteral("document.getElementById('device-screen').tagName")).toString(),
             element);
    QTRY_VERIFY_WITH_TIMEOUT(
        meanDifference(shownPicture(), m_device->screen().convertToFormat(QImage::Format_RGB32)) < 12.0,
        kWaitMs);
    // New pictures keep coming: a press shows its mark.
    const QPointF at = pagePointForDevice(600, 1000);
    m_browser->mouse("mousePressed", at);
    QTRY_VERIFY_WITH_TIMEOUT(shownIsMark(600, 1000), kWaitMs);
    m_browser->mouse("mouseReleased", at);
    QTRY_VERIFY_WITH_TIMEOUT(!shownIsMark(600, 1000), kWaitMs);
    QCOMPARE(m_browser->js(QStringLiteral("Kavio.devicePage.stats.fallbacks")).toInt(), 0);
}

void DevicePageChromiumTest::tapReachesTheDeviceAndComesBack()
{
    // Blank wallpaper of the home screen, so the tap opens nothing.
    const int x = 360;
    const int y = 1000;
    m_device->clearEvents();
    const QPointF at = pagePointForDevice(x, y);
    m_browser->mouse("mousePressed", at);
    QTRY_VERIFY_WITH_TIMEOUT(!touchesOf(m_device->events()).isEmpty(), kWaitMs);
    const QJsonObject down = touchesOf(m_device->events()).first();
    QCOMPARE(down.value(QStringLiteral("action")).toInt(), 0);
    const QJsonObject pointer = down.value(QStringLiteral("pointers")).toArray().at(0).toObject();
    QVERIFY2(qAbs(pointer.value(QStringLiteral("x")).toInt() - x) <= 2 &&
                 qAbs(pointer.value(QStringLiteral("y")).toInt() - y) <= 2,
             qPrintable(QJsonDocument(pointer).toJson(QJsonDocument::Compact)));
    // The device draws its touch mark under the finger; the decoded picture shows it, and its
    // absence once the finger is up.
    QTRY_VERIFY_WITH_TIMEOUT(shownIsMark(x, y), kWaitMs);
    m_browser->mouse("mouseReleased", at);
    QTRY_VERIFY_WITH_TIMEOUT(touchesOf(m_device->events()).size() >= 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!shownIsMark(x, y), kWaitMs);
}

void DevicePageChromiumTest::badFragmentStartsANewTrack()
{
    const int resets = m_browser->js(QStringLiteral("Kavio.devicePage.stats.resets")).toInt();
    QVERIFY(m_browser
                ->js(QStringLiteral("Kavio.devicePage.player().append(new Uint8Array("
                                    "[0,0,0,16,109,111,111,102,1,2,3,4,5,6,7,8]).buffer); true"))
                .toBool());
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->js(QStringLiteral("Kavio.devicePage.stats.resets")).toInt(),
                              resets + 1, kWaitMs);
    // The new track plays on the same path: a press shows its mark again.
    const QPointF at = pagePointForDevice(200, 1000);
    m_browser->mouse("mousePressed", at);
    QTRY_VERIFY_WITH_TIMEOUT(shownIsMark(200, 1000), kWaitMs);
    m_browser->mouse("mouseReleased", at);
    QCOMPARE(m_browser->js(QStringLiteral("Kavio.devicePage.stats.path")).toString(),
             QStringLiteral("webcodecs"));
    QCOMPARE(m_browser->js(QStringLiteral("Kavio.devicePage.stats.fallbacks")).toInt(), 0);
}

void DevicePageChromiumTest::failingDecoderGivesWayToAnotherPath()
{
    const QString opened = openPage(QStringLiteral("brokenDecoder"));
    QVERIFY2(opened.isEmpty(), qPrintable(opened));
    QCOMPARE(m_browser->js(QStringLiteral("Kavio.devicePage.stats.fallbacks")).toInt(), 1);
    QVERIFY(m_browser->js(QStringLiteral("Kavio.devicePage.stats.path")).toString() !=
            QLatin1String("webcodecs"));
    QCOMPARE(m_browser->js(QStringLiteral("Kavio.devicePage.stats.state")).toString(),
             QStringLiteral("streaming"));
    QTRY_VERIFY_WITH_TIMEOUT(
        meanDifference(shownPicture(), m_device->screen().convertToFormat(QImage::Format_RGB32)) < 12.0,
        kWaitMs);
    m_device->clearEvents();
    m_browser->mouse("mousePressed", pagePointForDevice(500, 1000));
    QTRY_VERIFY_WITH_TIMEOUT(shownIsMark(500, 1000), kWaitMs);
    m_browser->mouse("mouseReleased", pagePointForDevice(500, 1000));
    QVERIFY(!touchesOf(m_device->events()).isEmpty());
}

QTEST_GUILESS_MAIN(DevicePageChromiumTest)

#include "tst_devicepagechromium.moc"
