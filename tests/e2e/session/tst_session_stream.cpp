/*
 * Runs a stream controller and its video view against a device hub living in the same process, and
 * checks both directions: frames that reach the view, and touches, keys, text and pictures that
 * reach the device. The hub is created once and shared by the tests, while init() builds a new
 * view and controller, wires them together and starts a session before each one. Input goes in
 * through the widgets or their signals, and its result is read back from the hub's list of
 * received events. Since delivery is asynchronous, the tests wait with QTRY macros for an event or
 * a frame before they check its details.
 */
#include "devices/devicehub.h"
#include "session/fileprogresspanel.h"
#include "session/filesendcontrol.h"
#include "session/menubar.h"
#include "session/multimediamgr.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "widgets/menubutton.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

namespace {

// initTestCase() accepts a session only for this pair, and device() fills in the same two values.
constexpr const char* kPad = "PAD-SESSION";
constexpr const char* kSession = "session-e2e";

// Mean absolute channel difference between the painted view and the device's screen, sampled on a
// grid; small when the view shows the device's current screen.
double screenDifference(const QImage& painted, const QImage& screen)
{
    // Stretched to the painted size, ignoring aspect ratio, so that one point addresses the same
    // spot in both images.
    const QImage scaled = screen.scaled(painted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    int samples = 0;
    // The grid has 17 by 31 inner points. On a 360 by 640 image they lie 20 pixels apart, from
    // (20, 20) to (340, 620), so the borders are never sampled.
    for (int gy = 1; gy < 32; ++gy) {
        for (int gx = 1; gx < 18; ++gx) {
            const QPoint p(painted.width() * gx / 18, painted.height() * gy / 32);
            const QRgb a = painted.pixel(p);
            const QRgb b = scaled.pixel(p);
            sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            samples += 3;
        }
    }
    return sum / samples;
}

// The colour spread of an image on the same grid: a white view has none.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int gy = 1; gy < 32; ++gy) {
        for (int gx = 1; gx < 18; ++gx) {
            // The mask drops alpha and the low four bits of each channel, so slight shade
            // differences mostly count as one colour: 0xFFF3F1 and 0xFFFFFF both become 0xF0F0F0.
            colours.insert(image.pixel(image.width() * gx / 18, image.height() * gy / 32) & 0xF0F0F0);
        }
    }
    return colours.size();
}

} // namespace

// A stream controller with its view against the simulated devices, through the real library and codec.
class TestSessionStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void viewShowsTheDeviceScreen();
    void pressArrivesAsDeviceTouch();
    void keysTextAndPictures();
    void viewGoesFirstWhileStreaming();
    void filesNeedAConnectedDeviceThatTakesThem();

private:
    StreamingData device() const;
    QJsonArray events() const { return m_hub->receivedEvents(kPad); }
    QJsonObject lastEventOfType(const QString& type) const;
    void send(QEvent::Type type, const QPoint& pos);

    DeviceHub* m_hub = nullptr;
    // Members are destroyed in reverse order, so the controller goes before the view it points to,
    // as in cleanup().
    std::unique_ptr<VideoView> m_view;
    std::unique_ptr<StreamController> m_controller;
};

void TestSessionStream::initTestCase()
{
    m_hub = new DeviceHub(this);
    m_hub->setSessionValidator(
        [](const QString& padCode, const QString& sessionId, const QString&, QString* reason) {
            if (padCode == kPad && sessionId == kSession) {
                return true;
            }
            *reason = "unknown session";
            return false;
        });
    // Port 0 lets the system pick a free port; device() reads the chosen one back, so the hub must
    // be listening before a session starts.
    QVERIFY(m_hub->listen(QHostAddress::LocalHost, 0));
    m_hub->addDevice(kPad, "session test");
}

void TestSessionStream::init()
{
    m_view = std::make_unique<VideoView>();
    m_view->resize(360, 640);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_controller = std::make_unique<StreamController>();
    m_view->setStreamController(m_controller.get());
    m_controller->setVideoView(m_view.get());
    connect(m_view.get(), &VideoView::touchEvent, m_controller.get(), &StreamController::onTouchEvent);
    connect(m_view.get(), &VideoView::inputEvent, m_controller.get(), &StreamController::onInputEvent);

    m_controller->startSession(device(), Interactive);
    // The hub outlives each test, so an event kept from an earlier one could satisfy a wait for
    // "touch" or "key" too early.
    m_hub->clearEvents(kPad);
}

StreamingData TestSessionStream::device() const
{
    StreamingData device;
    device.controlIp = "127.0.0.1";
    device.controlPort = m_hub->port();
    device.userId = 42;
    device.sessionId = kSession;
    device.padCode = kPad;
    return device;
}

void TestSessionStream::cleanup()
{
    // The controller holds a raw pointer to the view, so it goes first. After
    // viewGoesFirstWhileStreaming() the view is already null and its reset does nothing.
    m_controller.reset();
    m_view.reset();
}

// Searches backwards for the newest match. With no match it returns an empty object, whose toInt()
// values read as 0, so callers that expect 0 must first wait for a non-empty result.
QJsonObject TestSessionStream::lastEventOfType(const QString& type) const
{
    const QJsonArray all = events();
    for (int i = all.size() - 1; i >= 0; --i) {
        if (all[i].toObject().value("type").toString() == type) {
            return all[i].toObject();
        }
    }
    return QJsonObject();
}

void TestSessionStream::send(QEvent::Type type, const QPoint& pos)
{
    // Qt reports the buttons still down after the event, hence none on release.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, m_view->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &event);
}

void TestSessionStream::viewShowsTheDeviceScreen()
{
    // White until the first frame.
    QCOMPARE(distinctColours(m_view->grab().toImage()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->lastFrame().isNull(), 30000);
    QCOMPARE(m_controller->videoSize(), QSize(720, 1280));
    // The device re-renders on its own clock; compare until one paint matches its current screen.
    QTRY_VERIFY_WITH_TIMEOUT(screenDifference(m_view->grab().toImage(), m_hub->currentScreen(kPad)) < 12.0,
                             30000);
    // Two blank images would also match each other, so the picture must show several colours as
    // well.
    QVERIFY(distinctColours(m_view->grab().toImage()) > 3);
}

void TestSessionStream::pressArrivesAsDeviceTouch()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->lastFrame().isNull(), 30000);
    // The view is 360 by 640 and the video 720 by 1280, so positions double: (90, 480) arrives as
    // (180, 960).
    send(QEvent::MouseButtonPress, QPoint(90, 480));
    QTRY_VERIFY_WITH_TIMEOUT(!lastEventOfType("touch").isEmpty(), 10000);
    QJsonObject touch = lastEventOfType("touch");
    QCOMPARE(touch.value("action").toInt(), 0);
    QJsonArray pointers = touch.value("pointers").toArray();
    QCOMPARE(pointers.size(), 1);
    QCOMPARE(pointers[0].toObject().value("x").toInt(), 180);
    QCOMPARE(pointers[0].toObject().value("y").toInt(), 960);

    send(QEvent::MouseButtonRelease, QPoint(90, 480));
    // The press stays the newest touch until the release arrives, so this retries on the action
    // instead of waiting for any touch.
    QTRY_COMPARE_WITH_TIMEOUT(lastEventOfType("touch").value("action").toInt(), 1, 10000);
    pointers = lastEventOfType("touch").value("pointers").toArray();
    QCOMPARE(pointers.size(), 1);
    // A release carries -1 for both coordinates, not the place where the button was let go.
    QCOMPARE(pointers[0].toObject().value("x").toInt(), -1);
    QCOMPARE(pointers[0].toObject().value("y").toInt(), -1);
}

void TestSessionStream::keysTextAndPictures()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->lastFrame().isNull(), 30000);
    MenuBar bar;
    connect(&bar, &MenuBar::functionBtnClicked, m_controller.get(), &StreamController::onFunctionBtnClicked);
    // "Volume down", the third button, sends one click of its key code.
    QTest::mouseClick(bar.buttons().at(2), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!lastEventOfType("key").isEmpty(), 10000);
    QCOMPARE(lastEventOfType("key").value("action").toInt(), 3);
    QCOMPARE(lastEventOfType("key").value("code").toInt(), 114);
    // A click is a single event with action 3, so a separate press and release would raise this
    // count.
    int keys = 0;
    const QJsonArray received = events();
    for (const QJsonValue& event : received) {
        keys += event.toObject().value("type").toString() == "key" ? 1 : 0;
    }
    QCOMPARE(keys, 1);

    // Characters of one, two and three UTF-8 bytes, to show that text survives the trip unchanged.
    const QString text = QString::fromUtf8("h\xc3\xa9llo \xe4\xbd\xa0");
    emit m_view->inputEvent(text);
    QTRY_COMPARE_WITH_TIMEOUT(lastEventOfType("text").value("text").toString(), text, 10000);

    // The device asks for the camera twice; one picture from the camera manager arrives once.
    QVERIFY(m_hub->requestCamera(kPad, true));
    // Each request is waited for before the next, so the capture really goes on, off and on again.
    // A second start that added another delivery path would show up as two pictures below.
    QTRY_VERIFY_WITH_TIMEOUT(MultimediaMgr::instance()->isCapturing(), 10000);
    QVERIFY(m_hub->requestCamera(kPad, false));
    QTRY_VERIFY_WITH_TIMEOUT(!MultimediaMgr::instance()->isCapturing(), 10000);
    QVERIFY(m_hub->requestCamera(kPad, true));
    QTRY_VERIFY_WITH_TIMEOUT(MultimediaMgr::instance()->isCapturing(), 10000);

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "JPG"));
    // Emitting the manager's signal directly supplies a known 64 by 48 picture without depending
    // on what a camera captures.
    emit MultimediaMgr::instance()->sigSendPicture(jpeg);
    QTRY_VERIFY_WITH_TIMEOUT(!lastEventOfType("picture").isEmpty(), 10000);
    QCOMPARE(lastEventOfType("picture").value("valid").toBool(), true);
    QCOMPARE(lastEventOfType("picture").value("width").toInt(), 64);
    // Input on one connection arrives in order: once this text is there, a duplicate would be too.
    emit m_view->inputEvent("end");
    QTRY_COMPARE_WITH_TIMEOUT(lastEventOfType("text").value("text").toString(), QString("end"), 10000);
    int pictures = 0;
    const QJsonArray all = events();
    for (const QJsonValue& event : all) {
        pictures += event.toObject().value("type").toString() == "picture" ? 1 : 0;
    }
    QCOMPARE(pictures, 1);
}

void TestSessionStream::viewGoesFirstWhileStreaming()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->lastFrame().isNull(), 30000);
    // Taken while the view still exists; a higher count later shows that the device kept streaming
    // after the view was destroyed.
    const double framesBefore = m_hub->stats(kPad).value("framesSent").toDouble();
    m_view.reset();
    // The session keeps running without a display: input still arrives and new frames are dropped.
    QVector<int> xs{100};
    QVector<int> ys{200};
    // Called directly, since the view whose signal normally leads here is gone.
    m_controller->onTouchEvent(0, xs, ys);
    QTRY_VERIFY_WITH_TIMEOUT(!lastEventOfType("touch").isEmpty(), 10000);
    xs = {-1};
    ys = {-1};
    m_controller->onTouchEvent(1, xs, ys);
    QTRY_VERIFY_WITH_TIMEOUT(m_hub->stats(kPad).value("framesSent").toDouble() > framesBefore, 30000);
    QCOMPARE(m_controller->videoSize(), QSize(720, 1280));
}

// This hub's device keeps no downloads, so its accept announces no file transfer: a file is not
// sent, and the user is told why; so too without a connection.
void TestSessionStream::filesNeedAConnectedDeviceThatTakesThem()
{
    // init() has already started a session, so it is stopped to reach the unconnected case.
    m_controller->stopSession();
    // A local object, so it is gone before cleanup() destroys the view and controller it was
    // given.
    FileSendControl files(m_view.get(), m_view.get(), m_controller.get());
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(QByteArray(1000, 'x'));
    // Closing flushes the content but leaves the file on disk until the QTemporaryFile object is
    // destroyed.
    file.close();
    const QString name = QFileInfo(file.fileName()).fileName();

    files.sendFiles({file.fileName()});
    QCOMPARE(files.lastMessage(), QStringLiteral("The phone is not connected; %1 was not sent").arg(name));
    QVERIFY(!files.isSending());

    // Set up before the session starts so that no state change is missed; the last recorded state
    // is the current one.
    QSignalSpy states(m_controller.get(), &StreamController::sigConnectionStateChanged);
    m_controller->startSession(device(), Interactive);
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last().at(0).toInt() == 2, 30000);
    files.sendFiles({file.fileName(), file.fileName()});
    QCOMPARE(files.lastMessage(), QStringLiteral("This phone does not take files; nothing was sent"));
    QVERIFY(!files.isSending());
    QVERIFY(files.panel()->isHidden());
    // Nothing went out: a file message would have been a protocol error that ends the connection.
    send(QEvent::MouseButtonPress, QPoint(180, 500));
    send(QEvent::MouseButtonRelease, QPoint(180, 500));
    // This test sent no touch earlier, so any touch found here came over the connection after the
    // refused files.
    QTRY_VERIFY_WITH_TIMEOUT(!lastEventOfType("touch").isEmpty(), 30000);
    QCOMPARE(states.last().at(0).toInt(), 2);
}

QTEST_MAIN(TestSessionStream)
#include "tst_session_stream.moc"
