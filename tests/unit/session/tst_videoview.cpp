/*
 * Drives a VideoView with synthetic mouse, wheel, key and input method events and checks what it
 * emits and paints. Every test gets a fresh view, half the size of the 720 x 1280 stream, tied to
 * a controller with a running session. The touches the view emits land in m_touches, which the
 * input tests compare with expected device points, while the fractions meant for a mirrored group
 * are watched through a signal spy. Input helpers deliver their events synchronously; coalesced
 * moves, gesture steps, frames and rotation notices come later, so those tests wait on the event
 * loop. Pictures and rotation notices are handed to the view from a short-lived second thread.
 */
#include "recordingdatasource.h"

#include "keymap/keytouchsource.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "support/windowpixels.h"
#include "testpattern.h"
#include "testpicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// One emission of touchEvent. xs and ys run in parallel, one entry for each finger, and points()
// relies on their having the same length.
struct TouchRecord
{
    // 0 is a press, 1 a release and 2 a move, as the tests below check.
    int action;
    QVector<int> xs;
    QVector<int> ys;
};

// Whether a painted pixel shows colour, within the rounding of the YUV pictures the tests present.
bool near(QRgb pixel, const QColor& colour)
{
    // Each channel may be off by at most 15: a red of 240 still matches 255, 239 does not.
    return std::abs(qRed(pixel) - colour.red()) < 16 && std::abs(qGreen(pixel) - colour.green()) < 16 &&
           std::abs(qBlue(pixel) - colour.blue()) < 16;
}

// Zips the two lists into points, so that a test can compare a whole touch at once. The length is
// taken from xs alone.
QVector<QPoint> points(const TouchRecord& r)
{
    QVector<QPoint> result;
    for (int i = 0; i < r.xs.size(); ++i) {
        result.append(QPoint(r.xs[i], r.ys[i]));
    }
    return result;
}

// Two mapped keys held down at fixed device points.
class HeldKeys : public KeyTouchSource
{
public:
    // Read at each appendTouches call, so a test can press or lift both keys between two events.
    bool down = false;
    // Adds the points (10, 30) and (20, 40) behind whatever the lists already hold. The size is
    // ignored, so the expected points do not depend on the view or its orientation.
    void appendTouches(QVector<int>& xs, QVector<int>& ys, const QSize&) const override
    {
        if (down) {
            xs << 10 << 20;
            ys << 30 << 40;
        }
    }
    // Plays the part of a key map editor that starts or stops recording; the view hears of it
    // through the signal.
    void setRecording(bool on) { emit sigRecordingStatusChanged(on); }
};

} // namespace

class TestVideoView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so no state of a
    // view carries over from one row to the next.
    void init();
    void cleanup();

    void pressMapping_data();
    void pressMapping();
    void releaseWithoutPointers();
    void mappedKeysComeFirst();
    void dragMovesAreCoalescedNotDropped();
    void mirroredMovesKeepTheirSpacing();
    void wheelGesture_data();
    void wheelGesture();
    void wheelDuringGestureStartsNothing();
    void gestureLiftsWhenTheStreamEnds();
    void withoutControllerNothingIsSent();
    void ignoredInput_data();
    void ignoredInput();
    void inputMethodText();
    void editOverlayCoversTheView();
    void paintsFrameBuffer_data();
    void paintsFrameBuffer();
    void everyNewFrameIsPainted();
    void rotationNotice();

private:
    void press(const QPoint& pos);
    void move(const QPoint& pos);
    void release(const QPoint& pos);
    void wheel(const QPoint& pos, const QPoint& angle, const QPoint& pixels = QPoint());
    void publishTestFrame();
    void publishSolidFrame(const QColor& colour);

    // Declared before the view, so that the view would also go first if the members were destroyed
    // without cleanup().
    std::unique_ptr<StreamController> m_controller;
    std::unique_ptr<VideoView> m_view;
    // The touches emitted since init(), oldest first. Tests index it from the front when the count
    // is certain and from the back when timing decides how many moves were sent.
    QVector<TouchRecord> m_touches;
};

void TestVideoView::init()
{
    m_controller = std::make_unique<StreamController>();
    // Set before startSession, so that the session is given the recording data source.
    m_controller->setDataSourceFactory([](int playerId, SWDataSourceListener* listener) {
        return std::make_shared<RecordingDataSource>(playerId, listener);
    });
    m_view = std::make_unique<VideoView>();
    // Exactly half the stream in both directions, so in portrait a view position doubles into a
    // device point: (90, 160) becomes (180, 320).
    m_view->resize(360, 640);
    m_view->setStreamController(m_controller.get());
    m_controller->setVideoView(m_view.get());
    StreamingData data;
    data.controlIp = "127.0.0.1";
    data.controlPort = 9;
    data.padCode = "PAD";
    // The view takes input only while a session runs; the "no stream" row of ignoredInput shows
    // the other case.
    m_controller->startSession(data, Interactive);
    // The test object outlives the single test, so the records of the previous one have to go.
    m_touches.clear();
    // The signal hands over its lists by reference; the record keeps copies, so later changes to
    // the view's lists cannot alter what was recorded.
    connect(m_view.get(), &VideoView::touchEvent, this,
            [this](int action, QVector<int>& xs, QVector<int>& ys) {
                m_touches.append({action, xs, ys});
            });
}

// The view goes before the controller it points to. In withoutControllerNothingIsSent the
// controller is already gone, and resetting an empty pointer does nothing.
void TestVideoView::cleanup()
{
    m_view.reset();
    m_controller.reset();
}

void TestVideoView::press(const QPoint& pos)
{
    // sendEvent returns only after the view has handled the event, so a touch sent directly is
    // already in m_touches when the helper returns.
    QMouseEvent event(QEvent::MouseButtonPress, pos, m_view->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &event);
}

void TestVideoView::move(const QPoint& pos)
{
    // The left button is reported as held even when no press went before. The first move in
    // dragMovesAreCoalescedNotDropped thus shows that the view goes by the press it saw, not by
    // the event's buttons.
    QMouseEvent event(QEvent::MouseMove, pos, m_view->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &event);
}

void TestVideoView::release(const QPoint& pos)
{
    QMouseEvent event(QEvent::MouseButtonRelease, pos, m_view->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &event);
}

void TestVideoView::wheel(const QPoint& pos, const QPoint& angle, const QPoint& pixels)
{
    // Qt counts the angle in eighths of a degree, so 120 is one notch of a common wheel. A null
    // pixel delta, the default, leaves the view only the angle to go by.
    QWheelEvent event(QPointF(pos), QPointF(m_view->mapToGlobal(pos)), pixels, angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view.get(), &event);
}

void TestVideoView::pressMapping_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPoint>("pos");
    // The fractions belong to the device's upright picture, not to the view, so in landscape they
    // swap axes.
    QTest::addColumn<float>("percentX");
    QTest::addColumn<float>("percentY");
    QTest::addColumn<QPoint>("device");
    // Portrait view 360 x 640; landscape view 640 x 360; stream 720 x 1280.
    QTest::newRow("portrait top-left") << int(Portrait) << QPoint(0, 0) << 0.0f << 0.0f << QPoint(0, 0);
    QTest::newRow("portrait centre") << int(Portrait) << QPoint(180, 320) << 0.5f << 0.5f << QPoint(360, 640);
    // 90 / 360 = 0.25 and 480 / 640 = 0.75, which on the stream gives 0.25 * 720 = 180 and 0.75 *
    // 1280 = 960.
    QTest::newRow("portrait quarter")
        << int(Portrait) << QPoint(90, 480) << 0.25f << 0.75f << QPoint(180, 960);
    // In landscape percentX is 1 - y / height and percentY is x / width. The view's top-left is
    // therefore the device's top-right: 1 - 0 / 360 = 1 gives x = 720.
    QTest::newRow("landscape top-left") << int(Landscape) << QPoint(0, 0) << 1.0f << 0.0f << QPoint(720, 0);
    QTest::newRow("landscape bottom-left")
        << int(Landscape) << QPoint(0, 360) << 0.0f << 0.0f << QPoint(0, 0);
    QTest::newRow("landscape centre")
        << int(Landscape) << QPoint(320, 180) << 0.5f << 0.5f << QPoint(360, 640);
    // 1 - 90 / 360 = 0.75 across and 480 / 640 = 0.75 down, so the device point is (540, 960).
    QTest::newRow("landscape right") << int(Landscape) << QPoint(480, 90) << 0.75f << 0.75f
                                     << QPoint(540, 960);
}

void TestVideoView::pressMapping()
{
    QFETCH(int, orientation);
    QFETCH(QPoint, pos);
    QFETCH(float, percentX);
    QFETCH(float, percentY);
    QFETCH(QPoint, device);
    QSignalSpy subControl(m_view.get(), &VideoView::subControlTouchEvent);
    if (orientation == Landscape) {
        // Turning the view swaps its width and height. This has to happen before the press,
        // because the mapping divides by the current size.
        m_view->setScreenOrientation(Landscape);
        QCOMPARE(m_view->size(), QSize(640, 360));
    }
    press(pos);
    // The fractions in the table are all multiples of a quarter, which a float holds exactly.
    QCOMPARE(m_view->percentX(), percentX);
    QCOMPARE(m_view->percentY(), percentY);
    QCOMPARE(m_touches.size(), 1);
    QCOMPARE(m_touches[0].action, 0);
    QCOMPARE(points(m_touches[0]), QVector<QPoint>({device}));
    QCOMPARE(subControl.size(), 1);
    QCOMPARE(subControl[0][0].toInt(), 0);
    QCOMPARE(subControl[0][1].toFloat(), percentX);
    QCOMPARE(subControl[0][2].toFloat(), percentY);
}

void TestVideoView::releaseWithoutPointers()
{
    press(QPoint(100, 100));
    release(QPoint(100, 100));
    QCOMPARE(m_touches.size(), 2);
    QCOMPARE(m_touches[1].action, 1);
    // No finger is left after the release, so the lists carry the filler pair (-1, -1) instead of
    // being empty.
    QCOMPARE(points(m_touches[1]), QVector<QPoint>({QPoint(-1, -1)}));
}

void TestVideoView::mappedKeysComeFirst()
{
    HeldKeys keys;
    m_view->setKeyboardMapMgr(&keys);
    keys.down = true;
    press(QPoint(180, 320));
    release(QPoint(180, 320));
    QCOMPARE(points(m_touches[0]), QVector<QPoint>({QPoint(10, 30), QPoint(20, 40), QPoint(360, 640)}));
    // The up event carries the keys still down, without the filler pair.
    QCOMPARE(points(m_touches[1]), QVector<QPoint>({QPoint(10, 30), QPoint(20, 40)}));
    // An auxiliary key action sends the mapped keys' points alone, since the mouse is up; once the
    // keys are up too, the filler pair takes their place.
    m_view->onAuxiliaryKeyAction(1);
    QCOMPARE(m_touches.last().action, 1);
    QCOMPARE(points(m_touches.last()).size(), 2);
    keys.down = false;
    m_view->onAuxiliaryKeyAction(1);
    QCOMPARE(points(m_touches.last()), QVector<QPoint>({QPoint(-1, -1)}));
}

// A drag's moves reach the device coalesced: moves within one display frame are not dropped, the
// newest of them goes at the frame's end; and the position at release goes before the release.
void TestVideoView::dragMovesAreCoalescedNotDropped()
{
    move(QPoint(10, 10)); // not pressed: nothing
    QVERIFY(m_touches.isEmpty());
    press(QPoint(0, 0));
    move(QPoint(30, 40));
    move(QPoint(60, 80));
    move(QPoint(90, 160));
    // The newest position arrives, also when the moves came faster than a frame.
    QTRY_COMPARE_WITH_TIMEOUT(points(m_touches.last()), QVector<QPoint>({QPoint(180, 320)}), 5000);
    QCOMPARE(m_touches.last().action, 2);
    // The press and at most three moves. How many moves were merged depends on how fast the
    // machine ran, so only the upper bound is fixed.
    QVERIFY(m_touches.size() <= 4);
    // Released right after a move at another point: that point is sent, then the release.
    move(QPoint(120, 200));
    release(QPoint(180, 320));
    // Counted from the end, because the move to (120, 200) may or may not have been sent on its
    // own before the release.
    QCOMPARE(m_touches.at(m_touches.size() - 2).action, 2);
    QCOMPARE(points(m_touches.at(m_touches.size() - 2)), QVector<QPoint>({QPoint(360, 640)}));
    QCOMPARE(m_touches.last().action, 1);
    QCOMPARE(points(m_touches.last()), QVector<QPoint>({QPoint(-1, -1)}));
}

// Mirrored to a group, moves keep their spacing (the ones in between are dropped), and the
// position at release also goes before the release.
void TestVideoView::mirroredMovesKeepTheirSpacing()
{
    QSignalSpy mirrored(m_view.get(), &VideoView::subControlTouchEvent);
    press(QPoint(0, 0));
    QElapsedTimer sincePress;
    sincePress.start();
    move(QPoint(90, 160));
    // Checked only if the interval has not run out by now; on a slow machine the move may rightly
    // have been passed on.
    if (sincePress.elapsed() < VideoView::kMoveIntervalMs) {
        QCOMPARE(mirrored.count(), 1); // too soon after the press: dropped
    }
    // The timer started after the press was handled, so once this holds the interval since the
    // press is surely over.
    QTRY_VERIFY_WITH_TIMEOUT(sincePress.elapsed() >= VideoView::kMoveIntervalMs + 5, 5000);
    move(QPoint(180, 320));
    QCOMPARE(mirrored.last().at(0).toInt(), 2);
    QCOMPARE(mirrored.last().at(1).toFloat(), 0.5f);
    release(QPoint(270, 480));
    QCOMPARE(mirrored.at(mirrored.count() - 2).at(0).toInt(), 2);
    // 270 / 360 = 0.75: the release point itself was mirrored as a move, although it came right
    // after the previous one.
    QCOMPARE(mirrored.at(mirrored.count() - 2).at(1).toFloat(), 0.75f);
    QCOMPARE(mirrored.last().at(0).toInt(), 1);
}

// Each row gives the first and last finger positions and the number of moves between them. A notch
// away starts at 640 - 4 * 32 = 512 and ends at 768, which is 256 pixels in 8 steps. The 50 view
// pixels of the touchpad row are 100 on the device, so the finger goes from 640 - 50 to 640 + 50
// in three full steps and a short one.
void TestVideoView::wheelGesture_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<QVector<QPoint>>("first");
    QTest::addColumn<QVector<QPoint>>("last");
    // Only the moves; the press before them and the lift after them are not counted.
    QTest::addColumn<int>("moves");
    // Wheel at the view's centre: C = (360, 640); step 32 device pixels; one notch travels 4 steps each way.
    QTest::newRow("portrait notch away") << int(Portrait) << false << QPoint(0, 120) << QPoint()
                                         << QVector<QPoint>{{360, 512}} << QVector<QPoint>{{360, 768}} << 8;
    QTest::newRow("portrait notch toward") << int(Portrait) << false << QPoint(0, -120) << QPoint()
                                           << QVector<QPoint>{{360, 768}} << QVector<QPoint>{{360, 512}} << 8;
    QTest::newRow("portrait horizontal") << int(Portrait) << false << QPoint(120, 0) << QPoint()
                                         << QVector<QPoint>{{232, 640}} << QVector<QPoint>{{488, 640}} << 8;
    // Landscape: the finger moves down the shown screen, which is along the device's x axis.
    QTest::newRow("landscape notch away") << int(Landscape) << false << QPoint(0, 120) << QPoint()
                                          << QVector<QPoint>{{488, 640}} << QVector<QPoint>{{232, 640}} << 8;
    // Touchpad: the pixel delta travels unscaled; 100 pixels in steps of 32, the last 4 snapped.
    QTest::newRow("pixel delta") << int(Portrait) << false << QPoint(0, 120) << QPoint(0, 50)
                                 << QVector<QPoint>{{360, 590}} << QVector<QPoint>{{360, 690}} << 4;
    // Two fingers lie on either side of the centre, 64 pixels away at first and 128 at the end. At
    // 32 pixels a step that takes two moves; pinching together runs the same way backwards.
    QTest::newRow("pinch apart") << int(Portrait) << true << QPoint(0, 120) << QPoint()
                                 << QVector<QPoint>{{360, 576}, {360, 704}}
                                 << QVector<QPoint>{{360, 512}, {360, 768}} << 2;
    QTest::newRow("pinch together") << int(Portrait) << true << QPoint(0, -120) << QPoint()
                                    << QVector<QPoint>{{360, 768}, {360, 512}}
                                    << QVector<QPoint>{{360, 704}, {360, 576}} << 2;
}

void TestVideoView::wheelGesture()
{
    QFETCH(int, orientation);
    QFETCH(bool, ctrl);
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixels);
    QFETCH(QVector<QPoint>, first);
    QFETCH(QVector<QPoint>, last);
    QFETCH(int, moves);
    if (orientation == Landscape) {
        m_view->setScreenOrientation(Landscape);
    }
    if (ctrl) {
        // The wheel helper sends no modifiers, so the view has to learn of Ctrl from this key
        // press, which must come before the wheel.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(m_view.get(), &key);
    }
    const QPoint centre(m_view->width() / 2, m_view->height() / 2);
    wheel(centre, angle, pixels);
    QVERIFY(m_view->isGestureRunning());
    // The gesture's press is sent while the wheel event is handled; the moves follow only as the
    // event loop runs in the wait below.
    QCOMPARE(m_touches.size(), 1);
    QCOMPARE(m_touches[0].action, 0);
    QCOMPARE(points(m_touches[0]), first);

    QTRY_VERIFY_WITH_TIMEOUT(!m_view->isGestureRunning(), 10000);
    // The press, the moves and the lift.
    QCOMPARE(m_touches.size(), moves + 2);
    for (int i = 1; i <= moves; ++i) {
        QCOMPARE(m_touches[i].action, 2);
    }
    // Index 0 is the press, so the moves fill 1 to moves and this is the last of them.
    QCOMPARE(points(m_touches[moves]), last);
    QCOMPARE(m_touches.last().action, 1);
    QCOMPARE(points(m_touches.last()), QVector<QPoint>({QPoint(-1, -1)}));
}

void TestVideoView::wheelDuringGestureStartsNothing()
{
    wheel(QPoint(180, 320), QPoint(0, 120));
    QVERIFY(m_view->isGestureRunning());
    // Another place, the other direction and twice the angle, so any effect on the running gesture
    // would show in its end point or its number of touches.
    wheel(QPoint(10, 10), QPoint(0, -240));
    QCOMPARE(m_touches.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->isGestureRunning(), 10000);
    // The running gesture went on to its own end: one notch, eight steps, one lift.
    QCOMPARE(m_touches.size(), 10);
    QCOMPARE(points(m_touches[8]), QVector<QPoint>({QPoint(360, 768)}));
}

// Ending the session in mid-gesture may cut the moves short, so their number is not checked. What
// must hold is that the last touch is a lift, or the finger would stay down for whoever listens.
void TestVideoView::gestureLiftsWhenTheStreamEnds()
{
    wheel(QPoint(180, 320), QPoint(0, 120));
    QVERIFY(m_view->isGestureRunning());
    m_controller->stopSession();
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->isGestureRunning(), 10000);
    QCOMPARE(m_touches.last().action, 1);
    QCOMPARE(points(m_touches.last()), QVector<QPoint>({QPoint(-1, -1)}));
}

void TestVideoView::withoutControllerNothingIsSent()
{
    QSignalSpy subControl(m_view.get(), &VideoView::subControlTouchEvent);
    // The controller goes first here, the reverse of cleanup(), and the view has to cope with
    // input after that.
    m_controller.reset();
    press(QPoint(180, 320));
    release(QPoint(180, 320));
    m_view->onAuxiliaryKeyAction(0);
    // The auxiliary action adds nothing to the mirror either: the two signals counted below are
    // the press and the release.
    QVERIFY(m_touches.isEmpty());
    // The fractions still go to group control's mirror.
    QCOMPARE(subControl.size(), 2);
}

void TestVideoView::ignoredInput_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("recording") << "recording";
    QTest::newRow("tile") << "tile";
    QTest::newRow("no stream") << "no stream";
}

void TestVideoView::ignoredInput()
{
    QFETCH(QString, state);
    HeldKeys keys;
    if (state == "recording") {
        m_view->setKeyboardMapMgr(&keys);
        // The view learns of recording from the key source's signal, so the source has to be set
        // before it is emitted.
        keys.setRecording(true);
        QVERIFY(m_view->isRecording());
        press(QPoint(10, 10));
        move(QPoint(20, 20));
        release(QPoint(20, 20));
        QVERIFY(m_touches.isEmpty());
    } else if (state == "tile") {
        // The view mode for a tile, which ignores the wheel even though the session is running.
        m_view->setViewMode(2);
    } else {
        m_controller->stopSession();
    }
    wheel(QPoint(180, 320), QPoint(0, 120));
    QVERIFY(m_touches.isEmpty());
    QVERIFY(!m_view->isGestureRunning());
}

void TestVideoView::editOverlayCoversTheView()
{
    // A child widget counts as visible only when its parents are shown, so the overlay checks need
    // the view shown first.
    m_view->show();
    // The overlay is created by the first recording, not along with the view.
    QVERIFY(m_view->findChildren<QWidget*>().isEmpty());
    m_view->onRecordingStatusChanged(true);
    const auto children = m_view->findChildren<QWidget*>();
    QCOMPARE(children.size(), 1);
    QWidget* overlay = children[0];
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), QRect(0, 0, 360, 640));
    m_view->setScreenOrientation(Landscape);
    QCOMPARE(overlay->geometry(), QRect(0, 0, 640, 360));
    m_view->onRecordingStatusChanged(false);
    QVERIFY(!overlay->isVisible());
    QVERIFY(!m_view->isRecording());
    m_view->onRecordingStatusChanged(true);
    // Still a single child: the second recording shows the same overlay again instead of adding
    // another.
    QCOMPARE(m_view->findChildren<QWidget*>().size(), 1);
    QVERIFY(overlay->isVisible());
}

void TestVideoView::inputMethodText()
{
    QSignalSpy spy(m_view.get(), &VideoView::inputEvent);
    // Text still being composed must not reach the device; only the committed string is emitted,
    // once.
    QInputMethodEvent preedit("ni", {});
    QApplication::sendEvent(m_view.get(), &preedit);
    QCOMPARE(spy.size(), 0);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xe4\xbd\xa0"));
    QApplication::sendEvent(m_view.get(), &commit);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toString(), QString::fromUtf8("\xe4\xbd\xa0"));
}

// Presents a picture whose top-left quarter is red and the rest blue, from a thread of its own as
// the library's decoder does.
void TestVideoView::publishTestFrame()
{
    swtesting::TestPattern pattern(720, 1280);
    pattern.fillSolid(0, 0, 255);
    pattern.fillRect(0, 0, 360, 640, 255, 0, 0);
    const swtesting::TestPicture picture(pattern);
    // The thread borrows the local picture by reference. Joining at once makes sure that
    // presentPicture has returned before the picture is destroyed.
    std::thread([this, &picture] { m_view->presentPicture(picture.frame()); }).join();
}

void TestVideoView::paintsFrameBuffer_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPoint>("redCorner");
    // The frame's top-left quarter is red, the rest blue. A landscape view turns the frame a quarter
    // turn back, so its top-left ends up at the view's bottom-left.
    QTest::newRow("portrait") << int(Portrait) << QPoint(5, 5);
    QTest::newRow("landscape") << int(Landscape) << QPoint(5, 355);
}

void TestVideoView::paintsFrameBuffer()
{
    QFETCH(int, orientation);
    QFETCH(QPoint, redCorner);
    if (orientation == Landscape) {
        m_view->setScreenOrientation(Landscape);
    }
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(m_view->lastFrame().isNull());

    publishTestFrame();
    // The picture was handed over on another thread, so it may become the last frame only once the
    // event loop has run.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->lastFrame().isNull(), 5000);
    const QImage frame = m_view->lastFrame();
    // lastFrame() is already turned the way the view shows it, hence 1280 x 720 in landscape.
    QCOMPARE(frame.size(), orientation == Landscape ? QSize(1280, 720) : QSize(720, 1280));

    const QImage painted = m_view->grab().toImage();
    QCOMPARE(painted.size(), m_view->size());
    QVERIFY(near(painted.pixel(redCorner), Qt::red));
    // The red corner mirrored through the view's middle: (5, 5) becomes (354, 634) in portrait,
    // and (5, 355) becomes (634, 4) in landscape.
    const QPoint opposite(m_view->width() - 1 - redCorner.x(), m_view->height() - 1 - redCorner.y());
    QVERIFY(near(painted.pixel(opposite), Qt::blue));
}

void TestVideoView::publishSolidFrame(const QColor& colour)
{
    swtesting::TestPattern pattern(720, 1280);
    pattern.fillSolid(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
    const swtesting::TestPicture picture(pattern);
    std::thread([this, &picture] { m_view->presentPicture(picture.frame()); }).join();
}

void TestVideoView::everyNewFrameIsPainted()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Only the frame notices drive the repaints here: each frame reaches the window in turn, as the
    // display server shows it, up to the far corner.
    const QPoint corner(m_view->width() - 2, m_view->height() - 2);
    // The view paints every pixel itself (no background is painted behind it): white until the
    // first frame.
    QTRY_VERIFY_WITH_TIMEOUT(near(windowpixels::shownColour(m_view.get(), corner).rgb(), Qt::white), 5000);
    // Neighbouring colours differ, so a stale picture cannot pass for the new one. Each frame must
    // show at both ends of the view before the next is sent.
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::red)}) {
        publishSolidFrame(colour);
        QTRY_VERIFY_WITH_TIMEOUT(near(windowpixels::shownColour(m_view.get(), QPoint(5, 5)).rgb(), colour) &&
                                     near(windowpixels::shownColour(m_view.get(), corner).rgb(), colour),
                                 5000);
    }
}

void TestVideoView::rotationNotice()
{
    QSignalSpy spy(m_view.get(), &VideoView::screenRotation);
    // 1 turns the view to landscape and 2 back to portrait. The call comes from another thread, so
    // the result is waited for.
    std::thread([this] { m_view->onScreenRotation(1); }).join();
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
    QCOMPARE(spy[0][0].value<ScreenOrientation>(), Landscape);
    QCOMPARE(m_view->screenOrientation(), Landscape);
    std::thread([this] { m_view->onScreenRotation(2); }).join();
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 5000);
    QCOMPARE(m_view->screenOrientation(), Portrait);

    // Tiles ignore the device's rotation.
    m_view->setViewMode(2);
    std::thread([this] { m_view->onScreenRotation(1); }).join();
    // Nothing is expected to happen, so there is no condition to wait for. Two passes let a queued
    // notice, and whatever it posts in turn, be handled before the count is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(spy.size(), 2);
    QCOMPARE(m_view->screenOrientation(), Portrait);
}

// Creates a QApplication, which the widgets under test need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestVideoView)
#include "tst_videoview.moc"
