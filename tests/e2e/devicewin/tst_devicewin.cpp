#include "support/apiclient.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/deviceevents.h"
#include "support/framecompare.h"
#include "support/logcapture.h"
#include "support/mainpage.h"
#include "support/uskeyboard.h"
#include "support/webtest.h"

#include "group/groupcontroller.h"
#include "net/httphelper.h"
#include "session/deviceclipboard.h"
#include "session/keyforwarder.h"
#include "session/menubar.h"
#include "session/screencapture.h"
#include "session/singlecontroller.h"
#include "session/standbywidget.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasource.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/swplayer.h"
#include "web/context.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "widgets/kacombobox.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"
#include "widgets/menubutton.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>
#include <QWebEnginePage>

#include <atomic>
#include <cmath>
#include <memory>

using deviceevents::hasKey;
using deviceevents::hasText;
using deviceevents::hasTouch;
using framecompare::isTouchMarker;
using framecompare::meanDifference;
using webtest::evalJs;

namespace {

constexpr int kWaitMs = 30000;
const QString kServiceId = QStringLiteral("100001");
const QString kAlias = QStringLiteral("Game phone A");

// Records the connection states a data source reports; called on the library's network thread.
class StateListener : public SWDataSourceListener
{
public:
    void onConnectionStateChanged(int state, int reason) override
    {
        if (state == StateConnected) {
            connected = true;
        }
        if (state == StateReconnecting && reason >= 0x200) {
            refused = true;
        }
    }
    std::atomic<bool> connected{false};
    std::atomic<bool> refused{false};
};

} // namespace

// One device window opened from the real web application, shared by the tests below. Each test that
// works on the window starts from init(): the window open, streaming and painted, in portrait, not
// maximised and not in standby; so any one of them can run alone.
class DeviceWinTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void openFromPageAppliesAndStreams();
    void clickArrivesAsTouchAndIsPainted();
    void keysAndTextArrive();
    void typedTextArrivesExactly_data();
    void typedTextArrivesExactly();
    void pasteSendsClipboard();
    void phoneCopyReachesPcClipboardWithoutLoop();
    void qualityChangesStreamSize();
    void screenshotSavesTheStreamAsShown();
    void deviceRotationTurnsWindow();
    void rotateButtonAndMaximize();
    void maximiseButtonKeepsAspect();
    void fullScreenCentresThePicture_data();
    void fullScreenCentresThePicture();
    void viewKeepsAspectThroughMaximiseAndRotation_data();
    void viewKeepsAspectThroughMaximiseAndRotation();
    void standbyStopsVideoAndResumeBringsItBack();
    void closeUnbindsDevice_data();
    void closeUnbindsDevice();
    void standbyCommandAndLogoutKeepTheDeviceBound();
    void loginParamsFallBackToLocalStorage();
    void signOutReleasesOpenDevicesFirst();

private:
    QVariant js(const QString& script) { return evalJs(m_container->webView()->page(), script); }
    bool openRowPresent();
    void clickOpen();
    QPoint viewPointFor(double fx, double fy) const;

    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<DevDevice> m_device;
    std::unique_ptr<LogCapture> m_log;
    QString m_token;
    QString m_loginId;
    QString m_padCode;
    KaWebContainer* m_container = nullptr;
    QPointer<KaMainWindowJsApi> m_bridge;
    QPointer<SingleController> m_window;
};

void DeviceWinTest::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    QVERIFY(m_data.isValid());
    const cloudsignin::Session login =
        cloudsignin::start(m_cloud, cloudsignin::Client::PointedAt, m_data.path());
    QVERIFY2(login.ok(), qPrintable(login.error));
    m_token = login.accessToken;
    m_loginId = login.loginId;

    m_api = std::make_unique<ApiClient>(m_cloud.baseUrl());

    m_padCode = DevDevice::padCodes(m_cloud.baseUrl()).value(kServiceId);
    QVERIFY(!m_padCode.isEmpty());
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_padCode);

    // The page signs in from its stored session, as after a restart of the client.
    const mainpage::Shown shown = mainpage::show(QSize(1000, 720));
    m_container = shown.container;
    m_bridge = shown.bridge;
    const QString stored = mainpage::signInFromStoredSession(
        m_container, login, {{QStringLiteral("standbyTime"), QStringLiteral("7")}}, kWaitMs);
    QVERIFY2(stored.isEmpty(), qPrintable(stored));
    QTRY_VERIFY_WITH_TIMEOUT(openRowPresent(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(HttpHelper::accessToken(), m_token, kWaitMs);
}

void DeviceWinTest::cleanupTestCase()
{
    delete m_window;
    delete m_container;
    m_log.reset();
}

void DeviceWinTest::init()
{
    static const QList<QByteArray> withoutWindow{
        "openFromPageAppliesAndStreams", "standbyCommandAndLogoutKeepTheDeviceBound",
        "loginParamsFallBackToLocalStorage", "signOutReleasesOpenDevicesFirst"};
    if (withoutWindow.contains(QTest::currentTestFunction())) {
        return;
    }
    if (!m_window) {
        clickOpen();
        QTRY_VERIFY_WITH_TIMEOUT(m_bridge->deviceWindow(kServiceId), kWaitMs);
        m_window = m_bridge->deviceWindow(kServiceId);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isStreaming(), kWaitMs);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->videoView()->lastFrame().isNull(), kWaitMs);
    if (m_window->isStandbyShown()) {
        m_window->onResumeBtnClicked();
    }
    if (m_window->isWindowFullScreen()) {
        m_window->onFullScreenShortcutActivated();
    }
    if (m_window->isWindowMaximized()) {
        m_window->onMaximizeShortcutActivated();
    }
    if (m_window->orientation() == Landscape) {
        m_window->onScreenRotateBtnClicked();
    }
    if (m_window->qualityBox()->currentIndex() != 0) {
        m_window->qualityBox()->setCurrentIndex(0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_window->videoView()->size(), QSize(340, 600), kWaitMs);
}

bool DeviceWinTest::openRowPresent()
{
    return js(QStringLiteral("!!document.querySelector('tr[data-service-id=\"%1\"] [data-action=open]')")
                  .arg(kServiceId))
        .toBool();
}

void DeviceWinTest::clickOpen()
{
    QVERIFY(js(QStringLiteral("(function(){var e=document.querySelector('tr[data-service-id=\"%1\"] "
                              "[data-action=open]'); if(!e) return false; e.click(); return true;})()")
                   .arg(kServiceId))
                .toBool());
}

QPoint DeviceWinTest::viewPointFor(double fx, double fy) const
{
    const QSize s = m_window->videoView()->size();
    return QPoint(int(s.width() * fx), int(s.height() * fy));
}

void DeviceWinTest::openFromPageAppliesAndStreams()
{
    clickOpen();
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->deviceWindow(kServiceId), kWaitMs);
    m_window = m_bridge->deviceWindow(kServiceId);
    QCOMPARE(m_window->title(), kAlias);
    QCOMPARE(m_window->windowTitle(), kAlias);

    // The apply reply filled the connection values; the device accepted the session it names.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isStreaming(), kWaitMs);
    QCOMPARE(m_window->serviceId(), kServiceId);
    QCOMPARE(m_window->device().padCode, m_padCode);
    QVERIFY(!m_window->device().sessionId.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("connections")).toInt(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->standbyTime(), 7, kWaitMs);

    // Painted frames show the device's screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->videoView()->lastFrame().isNull(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        meanDifference(m_window->videoView()->lastFrame().convertToFormat(QImage::Format_RGB32),
                       m_device->screen().convertToFormat(QImage::Format_RGB32)) < 12.0,
        kWaitMs);

    // A second request for the same device brings the open window forward.
    const int calls = m_log->count(QStringLiteral("openSingleControlWnd called"));
    clickOpen();
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("openSingleControlWnd called")), calls + 1,
                              kWaitMs);
    QCOMPARE(m_bridge->deviceWindowCount(), 1);
    QCOMPARE(m_bridge->deviceWindow(kServiceId), m_window.data());
    QCOMPARE(m_device->stats().value(QStringLiteral("connections")).toInt(), 1);
}

void DeviceWinTest::clickArrivesAsTouchAndIsPainted()
{
    QVERIFY(m_window);
    VideoView* view = m_window->videoView();
    m_device->clearEvents();
    const QSize stream = m_window->streamController()->videoSize();
    QCOMPARE(stream, QSize(720, 1280));
    // A blank part of the home screen's wallpaper, so the tap opens nothing.
    const QPoint p = viewPointFor(0.5, 0.78);
    const int x = int(float(stream.width()) * float(double(p.x()) / view->width()));
    const int y = int(float(stream.height()) * float(double(p.y()) / view->height()));

    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, p);
    QTRY_VERIFY_WITH_TIMEOUT(hasTouch(m_device->events(), 0, x, y), kWaitMs);
    // The device marks the pressed point; the painted frame shows the mark there.
    QTRY_VERIFY_WITH_TIMEOUT(isTouchMarker(view->lastFrame().pixelColor(x, y)), kWaitMs);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, p);
    QTRY_VERIFY_WITH_TIMEOUT(hasTouch(m_device->events(), 1, -1, -1), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!isTouchMarker(view->lastFrame().pixelColor(x, y)), kWaitMs);
}

void DeviceWinTest::keysAndTextArrive()
{
    QVERIFY(m_window);
    VideoView* view = m_window->videoView();
    m_device->clearEvents();
    // A digit travels as a key code (KEY_5 = 6), lower-case letters as text; only pressed key codes
    // are released.
    QTest::keyClick(view, Qt::Key_5);
    QTest::keyClicks(view, QStringLiteral("hi"));
    QTRY_VERIFY_WITH_TIMEOUT(hasKey(m_device->events(), 1, 6) && hasKey(m_device->events(), 2, 6), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(hasText(m_device->events(), QStringLiteral("h")) &&
                                 hasText(m_device->events(), QStringLiteral("i")),
                             kWaitMs);
    QVERIFY(!hasKey(m_device->events(), 2, 35)); // KEY_H: its press went as text

    // The bar's first button is the home key, sent as one click.
    auto* home = m_window->menuBar()->buttons().at(0);
    QVERIFY(home);
    QTest::mouseClick(home, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(hasKey(m_device->events(), 3, MenuBar::kKeyHome), kWaitMs);
    QVERIFY(!hasKey(m_device->events(), 1, MenuBar::kKeyHome));
}

void DeviceWinTest::typedTextArrivesExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("sentence") << QStringLiteral("Hello Kavio 42");
    QTest::newRow("mixed line") << QStringLiteral("Grüße, KAVIO! (x+y)=42 ~ 你好 \"ok\"; a_b\\c? 9%");
}

// What a US keyboard types arrives in the notes app character for character: Shift-letters and
// digits as key codes with the Shift state, the rest as text.
void DeviceWinTest::typedTextArrivesExactly()
{
    QFETCH(QString, text);
    QVERIFY(m_window);
    const QString before = m_device->notesText();
    UsKeyboard::type(m_window->videoView(), text);
    QTRY_COMPARE_WITH_TIMEOUT(m_device->notesText(), before + text, kWaitMs);
    QVERIFY(m_window->keyForwarder()->heldKeys().isEmpty());
}

void DeviceWinTest::pasteSendsClipboard()
{
    QVERIFY(m_window);
    m_device->clearEvents();
    const QString text = QStringLiteral("Grüße aus 42");
    QGuiApplication::clipboard()->setText(text);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), text, kWaitMs);
    // The shortcut needs the window active. The test has an X server of its own, so nothing else
    // takes the activation or the clipboard away: one press has to deliver the text.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window, kWaitMs));
    QTest::keyClick(m_window->videoView(), Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(hasText(m_device->events(), text), kWaitMs);
}

// Copy on the phone (its notes app's button, clicked through the window) puts the notes' text on
// the PC's clipboard once; pasting it types it into the phone once and does not come back.
void DeviceWinTest::phoneCopyReachesPcClipboardWithoutLoop()
{
    QVERIFY(m_window);
    VideoView* view = m_window->videoView();
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* home = m_window->menuBar()->buttons().at(0);
    QVERIFY(home);
    // Device pixels of the home screen's notes icon and of the copy button in the notes title bar.
    const QPoint notesIcon = viewPointFor(360.0 / 720, 495.0 / 1280);
    const QPoint copyButton = viewPointFor(603.0 / 720, 100.0 / 1280);

    QTest::mouseClick(home, Qt::LeftButton);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, notesIcon);
    const QString marker = QStringLiteral(" copied on the phone 7");
    UsKeyboard::type(view, marker);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->notesText().endsWith(marker), kWaitMs);
    const QString notes = m_device->notesText();

    QSignalSpy changes(clipboard, &QClipboard::dataChanged);
    const int taken = m_window->deviceClipboard()->taken();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, copyButton);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), notes, kWaitMs);
    QCOMPARE(m_window->deviceClipboard()->taken(), taken + 1);
    if (clipboard->supportsSelection()) {
        QCOMPARE(clipboard->text(QClipboard::Selection), notes);
    }

    // Pasting types the text into the phone, once; its clipboard stays as it was.
    m_device->clearEvents();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window, kWaitMs));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(m_device->notesText(), notes + notes, kWaitMs);
    int pasted = 0;
    for (const QJsonValue& event : m_device->events()) {
        pasted += event.toObject().value(QStringLiteral("text")).toString() == notes ? 1 : 0;
    }
    QCOMPARE(pasted, 1);

    // A second copy travels behind anything the paste could have sent back: only it arrives.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, copyButton);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), notes + notes, kWaitMs);
    QCOMPARE(m_window->deviceClipboard()->taken(), taken + 2);
    QCOMPARE(changes.count(), 2);

    // Copying the same text again leaves the PC's clipboard alone; the next new text is set.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, copyButton);
    UsKeyboard::type(view, QStringLiteral("!"));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, copyButton);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), notes + notes + QStringLiteral("!"), kWaitMs);
    QCOMPARE(m_window->deviceClipboard()->taken(), taken + 3);
    QCOMPARE(changes.count(), 3);
    QTest::mouseClick(home, Qt::LeftButton);
}

void DeviceWinTest::qualityChangesStreamSize()
{
    QVERIFY(m_window);
    KaComboBox* box = m_window->qualityBox();
    StreamController* controller = m_window->streamController();
    QCOMPARE(box->itemText(5), QStringLiteral("240P"));
    box->setCurrentIndex(5);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("width")).toInt() == 240 &&
                                 m_device->stats().value(QStringLiteral("height")).toInt() == 424,
                             kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(controller->videoSize(), QSize(240, 424), kWaitMs);

    // A smaller stream does not move touches: they stay in the device's screen pixels.
    QCOMPARE(controller->touchSize(), QSize(720, 1280));
    VideoView* view = m_window->videoView();
    m_device->clearEvents();
    const QPoint p = viewPointFor(0.5, 0.78);
    const int x = int(720.0f * float(double(p.x()) / view->width()));
    const int y = int(1280.0f * float(double(p.y()) / view->height()));
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, p);
    QTRY_VERIFY_WITH_TIMEOUT(hasTouch(m_device->events(), 0, x, y), kWaitMs);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, p);
    QTRY_VERIFY_WITH_TIMEOUT(hasTouch(m_device->events(), 1, -1, -1), kWaitMs);

    box->setCurrentIndex(1);
    QTRY_COMPARE_WITH_TIMEOUT(controller->videoSize(), QSize(720, 1280), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("height")).toInt(), 1280, kWaitMs);
}

// The bar's capture button at 240P: the dialog proposes a dated name, a name typed without a
// suffix is written as JPEG, at the stream's size, showing the device's screen; the toast says
// where the file went.
void DeviceWinTest::screenshotSavesTheStreamAsShown()
{
    QVERIFY(m_window);
    m_window->qualityBox()->setCurrentIndex(5);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->streamController()->videoSize(), QSize(240, 424), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->videoView()->lastFrame().size(), QSize(720, 1280), kWaitMs);
    QTemporaryDir dir;
    webtest::answerFileDialog(dir.filePath(QStringLiteral("phone")));
    auto* capture = m_window->menuBar()->buttons().at(3);
    QVERIFY(capture);
    QTest::mouseClick(capture, Qt::LeftButton);
    QVERIFY(m_window->screenCapture()->dialog());
    QVERIFY(QFileInfo(m_window->screenCapture()->dialog()->selectedFiles().value(0))
                .fileName()
                .contains(QRegularExpression(
                    QStringLiteral("^Screenshot \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.jpg$"))));
    const QString path = dir.filePath(QStringLiteral("phone.jpg"));
    QTRY_VERIFY_WITH_TIMEOUT(!QImage(path).isNull(), kWaitMs);
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(240, 424));
    const QImage screen =
        m_device->screen().scaled(saved.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(meanDifference(saved.convertToFormat(QImage::Format_RGB32),
                           screen.convertToFormat(QImage::Format_RGB32)) < 12.0);
    QStringList toasts;
    for (KaToast* toast : m_window->findChildren<KaToast*>()) {
        for (QLabel* label : toast->findChildren<QLabel*>()) {
            toasts << label->text();
        }
    }
    QVERIFY2(toasts.contains(QStringLiteral("Screenshot saved: ") + QDir::toNativeSeparators(path)),
             qPrintable(toasts.join(QLatin1Char('|'))));
}

void DeviceWinTest::deviceRotationTurnsWindow()
{
    QVERIFY(m_window);
    QCOMPARE(m_window->orientation(), Portrait);
    QVERIFY(m_device->rotate());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Landscape, kWaitMs);
    QCOMPARE(m_window->videoView()->screenOrientation(), Landscape);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->contentSize().width() > m_window->contentSize().height(), kWaitMs);
    QCOMPARE(m_window->aspectRatio(), SingleController::kLandscapeRatio);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->videoView()->width() > m_window->videoView()->height(), kWaitMs);

    QVERIFY(m_device->rotate());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Portrait, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->contentSize(), QSize(390, 640), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->videoView()->size(), QSize(340, 600), kWaitMs);
}

void DeviceWinTest::rotateButtonAndMaximize()
{
    QVERIFY(m_window);
    // The bar's fifth button turns the shown screen.
    auto* rotate = m_window->menuBar()->buttons().at(4);
    QVERIFY(rotate);
    QTest::mouseClick(rotate, Qt::LeftButton);
    QCOMPARE(m_window->orientation(), Landscape);
    QCOMPARE(m_window->contentSize(), QSize(650, 380));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->videoView()->size(), QSize(600, 340), kWaitMs);

    m_window->onMaximizeShortcutActivated();
    QVERIFY(m_window->isWindowMaximized());
    QVERIFY(m_window->isSizeLocked());
    QVERIFY(m_window->contentSize().width() <= SingleController::kMaxLandscapeWidth);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->videoView()->width() > 600, kWaitMs);
    m_window->onScreenRotateBtnClicked();
    QCOMPARE(m_window->orientation(), Portrait);
    QVERIFY(m_window->isWindowMaximized());
    QVERIFY(m_window->contentSize().height() > m_window->contentSize().width());

    // The normal size was saved in landscape (650 x 380, a 600 x 340 view); restored in portrait the
    // view comes back turned (340 x 600) beside the same bars.
    m_window->onMaximizeShortcutActivated();
    QVERIFY(!m_window->isWindowMaximized());
    QVERIFY(!m_window->isSizeLocked());
    QCOMPARE(m_window->contentSize(), QSize(390, 640));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->videoView()->size(), QSize(340, 600), kWaitMs);
}

// The title bar offers maximise; it keeps the device's aspect and restore brings the window back.
void DeviceWinTest::maximiseButtonKeepsAspect()
{
    QVERIFY(m_window);
    auto* maximize = m_window->titleBar()->findChild<QPushButton*>(QStringLiteral("btnMax"));
    auto* restore = m_window->titleBar()->findChild<QPushButton*>(QStringLiteral("btnRestore"));
    QVERIFY(maximize && restore);
    QVERIFY(maximize->isVisible());
    QTest::mouseClick(maximize, Qt::LeftButton);
    QVERIFY(m_window->isWindowMaximized());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->videoView()->height() > 600, kWaitMs);
    const QSize view = m_window->videoView()->size();
    QVERIFY2(std::abs(double(view.width()) / view.height() / (720.0 / 1280.0) - 1.0) < 0.012,
             qPrintable(QStringLiteral("%1 x %2").arg(view.width()).arg(view.height())));
    QVERIFY(restore->isVisible() && !maximize->isVisible());
    QTest::mouseClick(restore, Qt::LeftButton);
    QVERIFY(!m_window->isWindowMaximized());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->videoView()->size(), QSize(340, 600), kWaitMs);
    QVERIFY(maximize->isVisible());
}

void DeviceWinTest::fullScreenCentresThePicture_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("portrait") << false << false;
    QTest::newRow("landscape") << true << false;
    QTest::newRow("from maximised") << false << true;
}

// F11 puts the window into the window system's full-screen state with the picture as large as the
// screen allows, centred with the function bar beside it; F11 again brings back the window it was.
void DeviceWinTest::fullScreenCentresThePicture()
{
    QFETCH(bool, landscape);
    QFETCH(bool, maximised);
    QVERIFY(m_window);
    SingleController* window = m_window;
    if (landscape) {
        window->onScreenRotateBtnClicked();
    }
    if (maximised) {
        window->onMaximizeShortcutActivated();
    }
    QTRY_VERIFY_WITH_TIMEOUT(window->videoView()->width() > 0, kWaitMs);
    QTest::qWait(50);
    const QSize before = window->videoView()->size();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window, kWaitMs));
    QTest::keyClick(window->videoView(), Qt::Key_F11);
    QVERIFY(window->isWindowFullScreen());
    QTRY_VERIFY_WITH_TIMEOUT(window->windowState() & Qt::WindowFullScreen, kWaitMs);
    const QRect screen = window->screen()->geometry();
    QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), screen, kWaitMs);
    QVERIFY(!window->titleBar()->isVisible());
    QVERIFY(window->menuBar()->isVisible());
    const auto centred = [window] {
        const QRect view(window->videoView()->mapTo(window, QPoint(0, 0)), window->videoView()->size());
        const int right = window->width() - view.right() - 1 - window->menuBar()->width();
        const int bottom = window->height() - view.bottom() - 1;
        return std::abs(view.left() - right) <= 1 && std::abs(view.top() - bottom) <= 1 &&
               (view.left() <= 1 || view.top() <= 1);
    };
    QTRY_VERIFY_WITH_TIMEOUT(centred(), kWaitMs);
    const QSize view = window->videoView()->size();
    const double device = landscape ? 1280.0 / 720.0 : 720.0 / 1280.0;
    QVERIFY(std::abs(double(view.width()) / view.height() / device - 1.0) < 0.012);

    QTest::keyClick(window->videoView(), Qt::Key_F11);
    QVERIFY(!window->isWindowFullScreen());
    QTRY_VERIFY_WITH_TIMEOUT(!(window->windowState() & Qt::WindowFullScreen), kWaitMs);
    QCOMPARE(window->isWindowMaximized(), maximised);
    QVERIFY(window->titleBar()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(window->videoView()->size(), before, kWaitMs);
}

// "M" toggles maximise (the title bar's button), "R" the rotate button; after every step the view shows the
// device's screen without stretching it (within the rounding of the window's sizes).
void DeviceWinTest::viewKeepsAspectThroughMaximiseAndRotation_data()
{
    QTest::addColumn<QString>("steps");
    QTest::newRow("F11, rotate, F11, rotate") << "MRMR";
    QTest::newRow("rotate, F11, rotate, F11") << "RMRM";
    QTest::newRow("long walk") << "MRRMRMMRMRRM";
}

void DeviceWinTest::viewKeepsAspectThroughMaximiseAndRotation()
{
    QFETCH(QString, steps);
    QVERIFY(m_window);
    QPointer<SingleController>& window = m_window;
    QVERIFY(!window->isWindowMaximized());
    const auto stretch = [&] {
        const QSize view = window->videoView()->size();
        const double device = window->orientation() == Landscape ? 1280.0 / 720.0 : 720.0 / 1280.0;
        return std::abs(double(view.width()) / view.height() / device - 1.0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(stretch() < 0.012, kWaitMs);
    QString walked;
    for (const QChar step : steps) {
        walked += step;
        if (step == QLatin1Char('M')) {
            window->onMaximizeShortcutActivated();
        } else {
            window->onScreenRotateBtnClicked();
        }
        QTRY_VERIFY2_WITH_TIMEOUT(stretch() < 0.012,
                                  qPrintable(QStringLiteral("after %1: view %2 x %3")
                                                 .arg(walked)
                                                 .arg(window->videoView()->width())
                                                 .arg(window->videoView()->height())),
                                  kWaitMs);
    }
    if (window->isWindowMaximized()) {
        window->onMaximizeShortcutActivated();
    }
    if (window->orientation() == Landscape) {
        window->onScreenRotateBtnClicked();
    }
}

void DeviceWinTest::standbyStopsVideoAndResumeBringsItBack()
{
    QVERIFY(m_window);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("streaming")).toBool(), kWaitMs);
    QVERIFY(m_window->standbyTimerId() > 0);
    QTimerEvent tick(m_window->standbyTimerId());
    QCoreApplication::sendEvent(m_window, &tick);
    QVERIFY(m_window->isStandbyShown());
    QVERIFY(m_window->standbyWidget()->isVisible());
    QCOMPARE(m_window->standbyWidget()->size(), m_window->videoView()->size());

    QTRY_VERIFY_WITH_TIMEOUT(!m_device->stats().value(QStringLiteral("streaming")).toBool(), kWaitMs);
    // Two further play-information rounds (about a second each) bring no video bytes.
    const double bytes = m_device->stats().value(QStringLiteral("videoBytes")).toDouble();
    QSignalSpy playInfo(m_window->streamController(), &StreamController::sigPlayInfo);
    QTRY_VERIFY_WITH_TIMEOUT(playInfo.count() >= 2, kWaitMs);
    QCOMPARE(m_device->stats().value(QStringLiteral("videoBytes")).toDouble(), bytes);

    QPushButton* resume = nullptr;
    for (QPushButton* button : m_window->standbyWidget()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Resume use")) {
            resume = button;
        }
    }
    QVERIFY(resume);
    QTest::mouseClick(resume, Qt::LeftButton);
    QVERIFY(!m_window->isStandbyShown());
    QTRY_VERIFY_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("videoBytes")).toDouble() > bytes,
                             kWaitMs);
    QVERIFY(m_device->stats().value(QStringLiteral("streaming")).toBool());
}

void DeviceWinTest::closeUnbindsDevice_data()
{
    QTest::addColumn<bool>("fromStandby");
    QTest::newRow("close button") << false;
    QTest::newRow("Exit device on the standby overlay") << true;
}

// Leaving the device, by the close button or by "Exit device" in standby, releases it at the
// service.
void DeviceWinTest::closeUnbindsDevice()
{
    QFETCH(bool, fromStandby);
    QVERIFY(m_window);
    const StreamingData device = m_window->device();
    const int released = m_log->count(QStringLiteral("unbind devices success!"));
    QPushButton* close = nullptr;
    if (fromStandby) {
        QTimerEvent tick(m_window->standbyTimerId());
        QCoreApplication::sendEvent(m_window, &tick);
        QVERIFY(m_window->isStandbyShown());
        for (QPushButton* button : m_window->standbyWidget()->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Exit device")) {
                close = button;
            }
        }
    } else {
        close = m_window->titleBar()->findChild<QPushButton*>(QStringLiteral("btnClose"));
    }
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("unbind devices success!")), released + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("connections")).toInt(), 0, kWaitMs);
    QCOMPARE(m_bridge->deviceWindowCount(), 0);

    // The window's session was released: the device refuses a login with it.
    StateListener listener;
    auto player = std::make_shared<SWPlayer>();
    auto source = std::make_shared<SWDataSource>(player->getId(), &listener);
    source->setLoginParams(device.controlIp.toUtf8().constData(), device.controlPort, device.userId,
                           device.sessionId.toUtf8().constData(), device.padCode.toUtf8().constData(), 0);
    player->setDataSource(source);
    player->start();
    QTRY_VERIFY_WITH_TIMEOUT(listener.refused.load(), kWaitMs);
    QVERIFY(!listener.connected.load());
    player->stop();
    source->stop();
}

void DeviceWinTest::standbyCommandAndLogoutKeepTheDeviceBound()
{
    const QString serviceId = QStringLiteral("100002");
    // Without a stored standby time a new window stands by after 5 minutes.
    js(QStringLiteral("localStorage.removeItem('standbyTime')"));
    m_bridge->onOpenSingleController(serviceId, QStringLiteral("Second"));
    QPointer<SingleController> window = m_bridge->deviceWindow(serviceId);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isStreaming(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window->standbyTime(), 5, kWaitMs);
    m_bridge->setStandbyTime(Context(QJsonObject{{QStringLiteral("standbyTime"), 2}}));
    QCOMPARE(window->standbyTime(), 2);

    // Logout closes the window without releasing the device: its session stays usable.
    const StreamingData device = window->device();
    const int unbinds = m_log->count(QStringLiteral("unbind devices"));
    QSignalSpy logout(m_bridge.data(), &KaMainWindowJsApi::sigLogout);
    m_bridge->logout(Context(QJsonObject{}));
    QCOMPARE(logout.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
    QCOMPARE(m_bridge->deviceWindowCount(), 0);

    StateListener listener;
    auto player = std::make_shared<SWPlayer>();
    auto source = std::make_shared<SWDataSource>(player->getId(), &listener);
    source->setLoginParams(device.controlIp.toUtf8().constData(), device.controlPort, device.userId,
                           device.sessionId.toUtf8().constData(), device.padCode.toUtf8().constData(), 0);
    player->setDataSource(source);
    player->start();
    QTRY_VERIFY_WITH_TIMEOUT(listener.connected.load(), kWaitMs);
    player->stop();
    source->stop();
    QCOMPARE(m_log->count(QStringLiteral("unbind devices")), unbinds);
}

void DeviceWinTest::loginParamsFallBackToLocalStorage()
{
    // The page's own calls carried both values, so none of them read the local storage.
    QVERIFY(m_log->contains(QStringLiteral("setLoginParams called")));
    QVERIFY(!m_log->contains(QStringLiteral("from local storage")));
    HttpHelper::setLoginParams(QString(), QString());
    m_bridge->setLoginParams(Context(QJsonObject{}));
    QTRY_COMPARE_WITH_TIMEOUT(HttpHelper::accessToken(), m_token, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(HttpHelper::loginId(), m_loginId, kWaitMs);
    QVERIFY(m_log->contains(QStringLiteral("get access-token from local storage")));
    // Nothing in this whole run wrote the token to the log.
    QVERIFY(!m_log->contains(m_token));
}

// Signing out in the page closes the open device windows and releases their devices while the
// token is still valid; only then is the token revoked.
void DeviceWinTest::signOutReleasesOpenDevicesFirst()
{
    const QString serviceId = QStringLiteral("100004");
    m_bridge->onOpenSingleController(serviceId, QStringLiteral("Fourth"));
    QPointer<SingleController> window = m_bridge->deviceWindow(serviceId);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isStreaming(), kWaitMs);
    const StreamingData device = window->device();
    QVERIFY(
        js(QStringLiteral("(function(){var b=document.getElementById('logout-button'); if(!b) return false;"
                          " b.click(); return true;})()"))
            .toBool());
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(js(QStringLiteral("!!document.getElementById('login-submit')")).toBool(),
                             kWaitMs);
    QVERIFY(m_log->contains(QStringLiteral("releaseDevices called")));

    // The device refuses the window's session: it was released.
    StateListener listener;
    auto player = std::make_shared<SWPlayer>();
    auto source = std::make_shared<SWDataSource>(player->getId(), &listener);
    source->setLoginParams(device.controlIp.toUtf8().constData(), device.controlPort, device.userId,
                           device.sessionId.toUtf8().constData(), device.padCode.toUtf8().constData(), 0);
    player->setDataSource(source);
    player->start();
    QTRY_VERIFY_WITH_TIMEOUT(listener.refused.load(), kWaitMs);
    QVERIFY(!listener.connected.load());
    player->stop();
    source->stop();

    // And the token was revoked afterwards.
    m_api->setToken(m_token);
    QTRY_COMPARE_WITH_TIMEOUT(m_api->get(QStringLiteral("/apiv1/device/deviceList")).code(), 401, kWaitMs);
}

int main(int argc, char* argv[])
{
    DeviceWinTest test;
    return webtest::runWebTest(argc, argv, &test);
}

#include "tst_devicewin.moc"
