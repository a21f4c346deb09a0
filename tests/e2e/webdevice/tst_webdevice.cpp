// Camera forwarding and the web device window end to end: the real client classes, the real web
// application and a kavio-devcloud process on free ports. The camera is the test picture
// (KAVIO_CAMERA=test), which travels through the real capture, encoder and send path.

#include "support/apiclient.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/deviceevents.h"
#include "support/framecompare.h"
#include "support/mainpage.h"
#include "support/webtest.h"

#include "net/httphelper.h"
#include "session/multimediamgr.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "web/websinglecontroller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

using deviceevents::hasKey;
using framecompare::meanDifference;
using webtest::evalJs;

namespace {

constexpr int kWaitMs = 30000;
const QString kServiceId = QStringLiteral("100002");
// Keys the phone ignores (F13, F14), clicked as markers in the stream of input.
constexpr int kMarkerKeyA = 183;
constexpr int kMarkerKeyB = 184;

// Keeps the order of the input, so first() and last() on the result are the earliest and latest
// entries of the array. An entry that is not an object has no type and is left out.
QList<QJsonObject> eventsOfType(const QJsonArray& events, const QString& type)
{
    QList<QJsonObject> found;
    for (const QJsonValue& value : events) {
        if (value.toObject().value(QStringLiteral("type")).toString() == type) {
            found.append(value.toObject());
        }
    }
    return found;
}

// Share of the pixels of `image` close to the test picture's blue field.
double blueShare(const QImage& image)
{
    // 32 bits a pixel, so that a scan line can be read as an array of QRgb.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int blue = 0;
    // Every fourth row and column is enough for a share: a 720 x 1280 screen gives 180 x 320 =
    // 57600 samples.
    for (int y = 0; y < rgb.height(); y += 4) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += 4) {
            // A match has red below 50, green from 31 to 89 and blue from 166 to 234. The margins
            // leave room for the colour shifts of lossy video coding.
            blue += (qAbs(qRed(line[x]) - 20) < 30 && qAbs(qGreen(line[x]) - 60) < 30 &&
                     qAbs(qBlue(line[x]) - 200) < 35)
                        ? 1
                        : 0;
        }
    }
    // A null image gives 0.0 / 0.0, which is not a number and compares false with any limit, so a
    // caller that polls for "greater than" goes on waiting.
    return double(blue) / double((rgb.width() / 4) * (rgb.height() / 4));
}

// Whether a touch pointer ({"x", "y"}) lies within tolerance device pixels of (x, y).
bool near(const QJsonObject& pointer, int x, int y, int tolerance)
{
    // Missing coordinates read as 0, so without the test for an empty object a touch that never
    // came would pass as one near (0, 0). The tolerance itself is included.
    return !pointer.isEmpty() && qAbs(pointer.value(QStringLiteral("x")).toInt() - x) <= tolerance &&
           qAbs(pointer.value(QStringLiteral("y")).toInt() - y) <= tolerance;
}

// Joins the text events in order, so "hello" is recognised whether it came as one event or letter
// by letter.
QString textOf(const QJsonArray& events)
{
    QString text;
    for (const QJsonObject& event : eventsOfType(events, QStringLiteral("text"))) {
        text += event.value(QStringLiteral("text")).toString();
    }
    return text;
}

// Notes when the page of the next web container added to a window has loaded.
class PageLoadWatcher : public QObject
{
public:
    explicit PageLoadWatcher(QWidget* window) { window->installEventFilter(this); }
    bool finished = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A child is added from inside its constructor: it is looked at once that has returned,
        // which is before its page can have loaded (both wait for the event loop, the check first).
        if (event->type() == QEvent::ChildAdded) {
            QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
            QMetaObject::invokeMethod(
                this,
                [this, child] {
                    if (auto* container = qobject_cast<KaWebContainer*>(child.data())) {
                        connect(container->webView(), &QWebEngineView::loadFinished, this,
                                [this] { finished = true; });
                    }
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class WebDeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // The web window tests start with the web device window open and showing pictures (opened from
    // the page when it is not), so any one of them can run alone.
    void init();
    void cameraPicturesReachThePhone();
    void webWindowShowsTheScreen();
    void webWindowInput();
    void webWindowScreenshotGoesWhereChosen();
    void webWindowTurnsWithTheDevice();
    void webWindowReopensWithItsPage();
    void webWindowPlaysH264_data();
    void webWindowPlaysH264();

private:
    // The first pointer of the first touch the device received (empty when none came in kWaitMs).
    QJsonObject firstTouchPointer();
    QVariant mainJs(const QString& script) { return evalJs(m_container->webView()->page(), script); }
    QVariant deviceJs(const QString& script)
    {
        return evalJs(m_webWindow->webContainer()->webView()->page(), script);
    }
    // The picture the device page shows now.
    QImage shownPicture();
    void closeWebWindow();
    // Closes the web device window and opens it again with the page asked to show the screen the
    // `path` way (empty: the page's own choice), and waits for its first picture.
    void reopenWebWindow(const QString& path);
    // The point of the web view at device pixel (x, y) of the picture shown (portrait pixels; in
    // landscape the picture is shown a quarter turn anticlockwise).
    QPoint viewPointForDevice(int x, int y);
    void clickOpenWeb();

    // Declared before m_cloud and so destroyed after it: the cloud object is gone before its data
    // directory is removed.
    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<DevDevice> m_device;
    QString m_padCode;
    // Created in initTestCase() and deleted in cleanupTestCase(), as a widget needs a running
    // application and this object is built before there is one.
    KaWebContainer* m_container = nullptr;
    QPointer<KaMainWindowJsApi> m_bridge;
    // Becomes null by itself if the window is deleted elsewhere, so the checks at the start of the
    // later functions and the delete in cleanupTestCase() hold in that case too.
    QPointer<WebSingleController> m_webWindow;
};

void WebDeviceTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    // The test picture stands in for a camera also when the test runs outside ctest.
    if (qEnvironmentVariableIsEmpty("KAVIO_CAMERA")) {
        qputenv("KAVIO_CAMERA", "test");
    }
    // The page's session; the API client below signs in on its own.
    const cloudsignin::Session login =
        cloudsignin::start(m_cloud, cloudsignin::Client::PointedAt, m_data.path());
    QVERIFY2(login.ok(), qPrintable(login.error));
    m_api = std::make_unique<ApiClient>(m_cloud.baseUrl());
    QVERIFY(!m_api->login(QStringLiteral("demo"), QStringLiteral("demo1234")).isEmpty());
    m_padCode = DevDevice::padCodes(m_cloud.baseUrl()).value(kServiceId);
    QVERIFY(!m_padCode.isEmpty());
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_padCode);

    // The main page signed in from a stored session, as after a restart of the client.
    const mainpage::Shown shown = mainpage::show(QSize(1200, 760));
    m_container = shown.container;
    m_bridge = shown.bridge;
    const QString stored = mainpage::signInFromStoredSession(m_container, login, {}, kWaitMs);
    QVERIFY2(stored.isEmpty(), qPrintable(stored));
    QTRY_VERIFY_WITH_TIMEOUT(
        mainJs(QStringLiteral("!!document.querySelector('tr[data-service-id=\"%1\"] [data-action=open-web]')")
                   .arg(kServiceId))
            .toBool(),
        kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!HttpHelper::accessToken().isEmpty(), kWaitMs);
}

void WebDeviceTest::cleanupTestCase()
{
    // Deleting a null QPointer does nothing, so this also works when no web window was ever
    // opened.
    delete m_webWindow;
    delete m_container;
}

void WebDeviceTest::init()
{
    static const QList<QByteArray> ownStart{"cameraPicturesReachThePhone", "webWindowShowsTheScreen"};
    if (ownStart.contains(QTest::currentTestFunction())) {
        return;
    }
    if (!m_webWindow || !m_webWindow->isVisible()) {
        clickOpenWeb();
        QTRY_VERIFY_WITH_TIMEOUT(m_bridge->webDeviceWindow(kServiceId), kWaitMs);
        m_webWindow = m_bridge->webDeviceWindow(kServiceId);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_webWindow->isVisible() && m_webWindow->webContainer(), kWaitMs);
    QVERIFY(QTest::qWaitForWindowExposed(m_webWindow));
    QTRY_VERIFY_WITH_TIMEOUT(
        deviceJs(QStringLiteral("!!window.Kavio && Kavio.devicePage.stats.frames > 0")).toBool(), kWaitMs);
}

void WebDeviceTest::cameraPicturesReachThePhone()
{
    auto* window = new SingleController;
    QPointer<SingleController> guard(window);
    window->applyDevice(kServiceId);
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(window->isStreaming(), kWaitMs);
    m_device->clearEvents();

    // The phone's camera app asks for the camera: the test picture arrives, 1280 x 720, and shows.
    QVERIFY(m_device->camera(true));
    QTRY_VERIFY_WITH_TIMEOUT(eventsOfType(m_device->events(), QStringLiteral("picture")).size() >= 3,
                             kWaitMs);
    const QJsonObject picture = eventsOfType(m_device->events(), QStringLiteral("picture")).last();
    QCOMPARE(picture.value(QStringLiteral("valid")).toBool(), true);
    QCOMPARE(picture.value(QStringLiteral("width")).toInt(), 1280);
    QCOMPARE(picture.value(QStringLiteral("height")).toInt(), 720);
    QTRY_VERIFY_WITH_TIMEOUT(blueShare(m_device->screen()) > 0.05, kWaitMs);

    // Turning the camera off on the phone stops the pictures. Once capture has stopped the session
    // sends none; those sent before arrive ahead of a key click sent after (one ordered
    // connection), and none may follow a second click.
    QVERIFY(m_device->camera(false));
    QTRY_VERIFY_WITH_TIMEOUT(!MultimediaMgr::instance()->isCapturing(), kWaitMs);
    const auto markerArrives = [&](int code) {
        window->streamController()->onFunctionBtnClicked(code);
        return QTest::qWaitFor([&] { return hasKey(m_device->events(), 3, code); }, kWaitMs);
    };
    QVERIFY(markerArrives(kMarkerKeyA));
    const int sent = eventsOfType(m_device->events(), QStringLiteral("picture")).size();
    QVERIFY(markerArrives(kMarkerKeyB));
    QCOMPARE(eventsOfType(m_device->events(), QStringLiteral("picture")).size(), sent);
    delete guard;
}

void WebDeviceTest::clickOpenWeb()
{
    // The script returns false when the row or its button is missing, so that is reported here and
    // not as a later timeout. A failed QVERIFY leaves this helper, not its caller; the running
    // test is marked as failed all the same.
    QVERIFY(
        mainJs(QStringLiteral("(function(){var e=document.querySelector('tr[data-service-id=\"%1\"] "
                              "[data-action=open-web]'); if(!e) return false; e.click(); return true;})()")
                   .arg(kServiceId))
            .toBool());
}

QJsonObject WebDeviceTest::firstTouchPointer()
{
    (void)QTest::qWaitFor(
        [this] { return !eventsOfType(m_device->events(), QStringLiteral("touch")).isEmpty(); }, kWaitMs);
    const QList<QJsonObject> touches = eventsOfType(m_device->events(), QStringLiteral("touch"));
    return touches.isEmpty() ? QJsonObject()
                             : touches.first().value(QStringLiteral("pointers")).toArray().at(0).toObject();
}

QImage WebDeviceTest::shownPicture()
{
    const QString url = deviceJs(QStringLiteral("Kavio.devicePage.snapshot('image/png')")).toString();
    // The snapshot is a data URL, whose Base64 part follows the first comma. If the script gives
    // no text, indexOf() returns -1, the whole empty string is decoded and the result is a null
    // image.
    const int comma = url.indexOf(QLatin1Char(','));
    return QImage::fromData(QByteArray::fromBase64(url.mid(comma + 1).toLatin1()), "PNG");
}

QPoint WebDeviceTest::viewPointForDevice(int x, int y)
{
    // Position and size come from the page at the moment of the call, so the point must be asked
    // for again after the window or the picture has changed.
    const QVariantMap rect =
        deviceJs(QStringLiteral(
                     "(function(){var r=document.getElementById('device-screen').getBoundingClientRect();"
                     "var s=Kavio.devicePage.stats;"
                     "return {l:r.left,t:r.top,w:r.width,h:r.height,cw:s.width,ch:s.height,"
                     "turned:s.rotation%2===1};})()"))
            .toMap();
    // Share of the shown rectangle across and down.
    const double across = rect.value("turned").toBool() ? (y + 0.5) / rect.value("ch").toDouble()
                                                        : (x + 0.5) / rect.value("cw").toDouble();
    // Half a pixel is added to aim at the pixel's centre. Upright, (360, 1000) of 720 x 1280 lies
    // 0.501 across and 0.782 down. Turned, y runs across and x runs upwards: (500, 300) lies 300.5
    // / 1280 = 0.235 across and 1 - 500.5 / 720 = 0.305 down.
    const double down = rect.value("turned").toBool() ? 1.0 - (x + 0.5) / rect.value("cw").toDouble()
                                                      : (y + 0.5) / rect.value("ch").toDouble();
    // Cutting to whole view pixels loses precision when the picture is shown smaller than the
    // device. At half size, view pixel 180 stands for device pixels 360 and 361, hence the
    // tolerance of a few pixels in the tests.
    return QPoint(int(rect.value("l").toDouble() + across * rect.value("w").toDouble()),
                  int(rect.value("t").toDouble() + down * rect.value("h").toDouble()));
}

void WebDeviceTest::webWindowShowsTheScreen()
{
    clickOpenWeb();
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->webDeviceWindow(kServiceId), kWaitMs);
    m_webWindow = m_bridge->webDeviceWindow(kServiceId);
    QVERIFY(QTest::qWaitForWindowExposed(m_webWindow));
    QCOMPARE(m_webWindow->size(), QSize(WebSingleController::kWidth, WebSingleController::kHeight));
    QTRY_VERIFY_WITH_TIMEOUT(
        deviceJs(QStringLiteral("!!window.Kavio && Kavio.devicePage.stats.frames > 0")).toBool(), kWaitMs);
    // The page's first choice: the device's H.264 decoded with WebCodecs where the engine has
    // VideoDecoder, else JPEG pictures on a canvas.
    const bool webCodecs = deviceJs(QStringLiteral("typeof VideoDecoder === 'function'")).toBool();
    QCOMPARE(deviceJs(QStringLiteral("Kavio.devicePage.stats.path")).toString(),
             webCodecs ? QStringLiteral("webcodecs") : QStringLiteral("jpeg"));
    if (!webCodecs) {
        QCOMPARE(deviceJs(QStringLiteral("document.getElementById('device-screen').tagName")).toString(),
                 QStringLiteral("CANVAS"));
    }
    QCOMPARE(deviceJs(QStringLiteral("Kavio.devicePage.stats.fragments")).toInt() > 0, webCodecs);
    QTRY_VERIFY_WITH_TIMEOUT(meanDifference(shownPicture().convertToFormat(QImage::Format_RGB32),
                                            m_device->screen().convertToFormat(QImage::Format_RGB32)) < 12.0,
                             kWaitMs);
    // A second request for the same device shows the same window.
    clickOpenWeb();
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->webDeviceWindow(kServiceId), m_webWindow.data(), kWaitMs);
}

void WebDeviceTest::webWindowInput()
{
    QVERIFY(m_webWindow);
    m_device->clearEvents();
    QWidget* target = m_webWindow->webContainer()->webView()->focusProxy();
    QVERIFY(target);
    // A blank part of the home screen's wallpaper, so the tap opens nothing.
    const int x = 360;
    const int y = 1000;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, viewPointForDevice(x, y));
    QTRY_VERIFY_WITH_TIMEOUT(!eventsOfType(m_device->events(), QStringLiteral("touch")).isEmpty(), kWaitMs);
    const QJsonObject down = eventsOfType(m_device->events(), QStringLiteral("touch")).first();
    QCOMPARE(down.value(QStringLiteral("action")).toInt(), 0);
    const QJsonObject pointer = down.value(QStringLiteral("pointers")).toArray().at(0).toObject();
    QVERIFY2(qAbs(pointer.value(QStringLiteral("x")).toInt() - x) <= 2 &&
                 qAbs(pointer.value(QStringLiteral("y")).toInt() - y) <= 2,
             qPrintable(QJsonDocument(pointer).toJson(QJsonDocument::Compact)));
    QTRY_VERIFY_WITH_TIMEOUT(eventsOfType(m_device->events(), QStringLiteral("touch")).size() >= 2, kWaitMs);

    QTest::keyClicks(target, QStringLiteral("hello"));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(m_device->events()), QStringLiteral("hello"), kWaitMs);

    // Ctrl+V types the PC's clipboard into the phone, once.
    const QString pasted = QStringLiteral("Grüße 42");
    QGuiApplication::clipboard()->setText(pasted);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), pasted, kWaitMs);
    // The shortcut is the window's: it needs the window active.
    m_webWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_webWindow, kWaitMs));
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(textOf(m_device->events()), QStringLiteral("hello") + pasted, kWaitMs);
}

void WebDeviceTest::webWindowScreenshotGoesWhereChosen()
{
    QVERIFY(m_webWindow);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("phone.png"));
    webtest::answerFileDialog(path);
    QVERIFY(deviceJs(QStringLiteral("document.querySelector('[data-action=screenshot]').click(); true"))
                .toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!QImage(path).isNull(), kWaitMs);
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(720, 1280));
    QVERIFY(meanDifference(saved.convertToFormat(QImage::Format_RGB32),
                           m_device->screen().convertToFormat(QImage::Format_RGB32)) < 12.0);
    // The page's toast says where the file went.
    QTRY_VERIFY_WITH_TIMEOUT(
        deviceJs(QStringLiteral("Array.prototype.some.call(document.querySelectorAll('.toast'),"
                                "function(e){return e.textContent.indexOf(%1) >= 0;})")
                     .arg(QString::fromUtf8(QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact))
                              .mid(1)
                              .chopped(1)))
            .toBool(),
        kWaitMs);
}

void WebDeviceTest::webWindowTurnsWithTheDevice()
{
    QVERIFY(m_webWindow);
    QVERIFY(m_device->rotate());
    QTRY_COMPARE_WITH_TIMEOUT(deviceJs(QStringLiteral("Kavio.devicePage.stats.rotation")).toInt(), 1,
                              kWaitMs);
    // The page learns the turn before it shows the turned picture and lays it out: each is waited
    // for on its own.
    QTRY_VERIFY_WITH_TIMEOUT(
        deviceJs(QStringLiteral("(function(){var r=document.getElementById('device-screen')"
                                ".getBoundingClientRect(); return r.width > r.height;})()"))
            .toBool(),
        kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture().size(), QSize(1280, 720), kWaitMs);

    // A tap on the turned picture lands on the device pixel under it.
    m_device->clearEvents();
    QWidget* target = m_webWindow->webContainer()->webView()->focusProxy();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, viewPointForDevice(500, 300));
    const QJsonObject pointer = firstTouchPointer();
    QVERIFY2(near(pointer, 500, 300, 3), qPrintable(QJsonDocument(pointer).toJson(QJsonDocument::Compact)));

    QVERIFY(m_device->rotate());
    QTRY_COMPARE_WITH_TIMEOUT(deviceJs(QStringLiteral("Kavio.devicePage.stats.rotation")).toInt(), 0,
                              kWaitMs);
}

void WebDeviceTest::closeWebWindow()
{
    // Clicked after the script returns: the close releases the page that runs it.
    QVERIFY(
        deviceJs(
            QStringLiteral(
                "setTimeout(function(){document.querySelector('[data-action=close]').click();}, 0); true"))
            .toBool());
    // Closing hides the window and releases its page, but the window object stays, so m_webWindow
    // remains valid for reopening.
    QTRY_VERIFY_WITH_TIMEOUT(!m_webWindow->isVisible(), kWaitMs);
    QVERIFY(m_webWindow->isPageReleased());
}

void WebDeviceTest::webWindowReopensWithItsPage()
{
    QVERIFY(m_webWindow);
    closeWebWindow();
    clickOpenWeb();
    // The same window object must come back with a container; deviceJs() below goes through it, so
    // it may not be called earlier.
    QTRY_VERIFY_WITH_TIMEOUT(m_webWindow->isVisible() && m_webWindow->webContainer(), kWaitMs);
    // The earlier page was released on closing, so these frames were counted by the new one.
    QTRY_VERIFY_WITH_TIMEOUT(
        deviceJs(QStringLiteral("!!window.Kavio && Kavio.devicePage.stats.frames > 0")).toBool(), kWaitMs);
}

void WebDeviceTest::reopenWebWindow(const QString& path)
{
    QVERIFY(m_webWindow);
    mainJs(QStringLiteral("localStorage.setItem('devicePageVideo', %1); true")
               .arg(QString::fromUtf8(QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact))
                        .mid(1)
                        .chopped(1)));
    closeWebWindow();
    // No script runs in the new page before its document is there: a script run into the empty
    // document that precedes it leaves Qt 6's engine without VideoDecoder in the page. The window
    // makes a new container for the page; its load is watched from the moment it is added.
    PageLoadWatcher loaded(m_webWindow);
    clickOpenWeb();
    QTRY_VERIFY_WITH_TIMEOUT(loaded.finished, kWaitMs);
    QVERIFY(m_webWindow->isVisible() && m_webWindow->webContainer());
    QTRY_VERIFY_WITH_TIMEOUT(
        deviceJs(QStringLiteral("!!window.Kavio && Kavio.devicePage.stats.frames > 0")).toBool(), kWaitMs);
    mainJs(QStringLiteral("localStorage.removeItem('devicePageVideo'); true"));
}

void WebDeviceTest::webWindowPlaysH264_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("engineHas");
    QTest::newRow("Media Source Extensions")
        << "mse"
        << "VIDEO"
        << "MediaSource.isTypeSupported('video/mp4; codecs=\"avc1.42c01f\"')";
    // A video fed by a generated track, or a canvas where the engine has no such track.
    QTest::newRow("WebCodecs") << "webcodecs"
                               << ""
                               << "typeof VideoDecoder === 'function'";
}

void WebDeviceTest::webWindowPlaysH264()
{
    QFETCH(QString, path);
    QFETCH(QString, element);
    QFETCH(QString, engineHas);
    // The page is asked for the path; it takes the device's stream as fragmented MP4.
    reopenWebWindow(path);
    if (!deviceJs(engineHas).toBool()) {
        QSKIP("this web engine does not have that way of playing H.264");
    }
    QCOMPARE(deviceJs(QStringLiteral("Kavio.devicePage.stats.path")).toString(), path);
    if (!element.isEmpty()) {
        QCOMPARE(deviceJs(QStringLiteral("document.getElementById('device-screen').tagName")).toString(),
                 element);
    }
    // A first picture may come before the first fragment is counted: the count is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(deviceJs(QStringLiteral("Kavio.devicePage.stats.fragments")).toInt() > 0,
                             kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(meanDifference(shownPicture().convertToFormat(QImage::Format_RGB32),
                                            m_device->screen().convertToFormat(QImage::Format_RGB32)) < 12.0,
                             kWaitMs);
    m_device->clearEvents();
    QWidget* target = m_webWindow->webContainer()->webView()->focusProxy();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, viewPointForDevice(200, 1000));
    const QJsonObject pointer = firstTouchPointer();
    QVERIFY2(near(pointer, 200, 1000, 2), qPrintable(QJsonDocument(pointer).toJson(QJsonDocument::Compact)));

    // A fragment the player cannot read: it starts anew with a new track from the cloud, on the
    // same path, and shows the screen again.
    const int resets = deviceJs(QStringLiteral("Kavio.devicePage.stats.resets")).toInt();
    QVERIFY(deviceJs(QStringLiteral("Kavio.devicePage.player().append(new Uint8Array("
                                    "[0,0,0,16,109,111,111,102,1,2,3,4,5,6,7,8]).buffer); true"))
                .toBool());
    QTRY_COMPARE_WITH_TIMEOUT(deviceJs(QStringLiteral("Kavio.devicePage.stats.resets")).toInt(), resets + 1,
                              kWaitMs);
    const int frames = deviceJs(QStringLiteral("Kavio.devicePage.stats.frames")).toInt();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, viewPointForDevice(360, 1000));
    QTRY_VERIFY_WITH_TIMEOUT(deviceJs(QStringLiteral("Kavio.devicePage.stats.frames")).toInt() > frames,
                             kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(meanDifference(shownPicture().convertToFormat(QImage::Format_RGB32),
                                            m_device->screen().convertToFormat(QImage::Format_RGB32)) < 12.0,
                             kWaitMs);
    QCOMPARE(deviceJs(QStringLiteral("Kavio.devicePage.stats.resets")).toInt(), resets + 1);
    QCOMPARE(deviceJs(QStringLiteral("Kavio.devicePage.stats.path")).toString(), path);
}

int main(int argc, char** argv)
{
    // Built before the application exists, so its constructor creates no widgets; those are made
    // in initTestCase(), which runs inside runWebTest().
    WebDeviceTest test;
    return webtest::runWebTest(argc, argv, &test);
}

#include "tst_webdevice.moc"
