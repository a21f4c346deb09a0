/*
 * Runs the stream controller against a data source that records each touch, key, text and cast
 * request instead of talking to a device. Starting a session calls the factory installed by
 * makeController(), which keeps the source and the listener for the test to inspect. Tests then
 * call the controller's slots as the window would and compare the recorded lists, or call the
 * listener as the library would, from another thread. The camera tests use the process-wide
 * MultimediaMgr, so each has to leave it stopped for the next.
 */
#include "recordingdatasource.h"

#include "session/multimediamgr.h"
#include "session/streamcontroller.h"
#include "swplay/swdatasourcelistener.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimerEvent>
#include <QtTest>

#include <cstring>
#include <memory>
#include <thread>

namespace {

// No test compares these values; they only describe a device well enough to start a session.
StreamingData testDevice()
{
    StreamingData data;
    data.controlIp = "127.0.0.1";
    data.controlPort = 9;
    data.userId = 7;
    data.sessionId = "session";
    data.padCode = "PAD1";
    return data;
}

} // namespace

class TestStreamController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test function and every data row, so each
    // starts with a controller that has no session.
    void init();
    void cleanup();

    void sendsWithoutSessionAreDropped();
    void sendsReachTheDataSource();
    void utf8TextLength_data();
    void utf8TextLength();
    void qualityIndexSelectsRow_data();
    void qualityIndexSelectsRow();
    void sessionModes();
    void replacingASessionStopsTheOldCast();
    void keepAliveClick();
    void cameraRequests_data();
    void cameraRequests();
    void cameraSharedBySessions();
    void sendsFromAnotherThreadDuringRestart();
    void listenerCallbacksReachTheGuiThread();

private:
    StreamController* makeController();
    std::unique_ptr<StreamController> m_controller;
    std::shared_ptr<RecordingDataSource> m_source;
    // Not owned. It is the listener that the controller passed with its latest factory call.
    SWDataSourceListener* m_listener = nullptr;
};

StreamController* TestStreamController::makeController()
{
    m_controller = std::make_unique<StreamController>();
    // The controller and the test share the source, so its recordings stay readable after the
    // controller lets go of it. Each call replaces the source and listener of the session before.
    m_controller->setDataSourceFactory([this](int playerId, SWDataSourceListener* listener) {
        m_source = std::make_shared<RecordingDataSource>(playerId, listener);
        m_listener = listener;
        return m_source;
    });
    return m_controller.get();
}

void TestStreamController::init()
{
    makeController();
}

void TestStreamController::cleanup()
{
    // The controller goes first, while the test still holds the source, so calls made during its
    // destruction reach a live object.
    m_controller.reset();
    m_source.reset();
}

void TestStreamController::sendsWithoutSessionAreDropped()
{
    StreamController* c = m_controller.get();
    QVector<int> xs{1};
    QVector<int> ys{2};
    c->onTouchEvent(0, xs, ys);
    // None of these calls has a source to go to, so they must return without reaching for one.
    c->onFunctionBtnClicked(172);
    c->onInputEvent("x");
    c->onVideoLevelChanged(3);
    c->setSessionMode(Standby);
    QVERIFY(!c->videoSize().isValid());
    // A mode set without a session is not remembered for the next one.
    QCOMPARE(c->sessionMode(), Interactive);

    c->startSession(testDevice(), Interactive);
    // A second reference keeps the old source alive, so that calls arriving after the stop would
    // be seen.
    std::shared_ptr<RecordingDataSource> source = m_source;
    c->stopSession();
    c->onTouchEvent(0, xs, ys);
    c->onKeyPressEvent(30);
    c->onInputEvent("x");
    QVERIFY(source->touches().isEmpty());
    QVERIFY(source->keys().isEmpty());
    QVERIFY(source->texts().isEmpty());
    QVERIFY(!c->videoSize().isValid());
    // The stop ended the cast.
    QCOMPARE(source->casts().last(), 0);
}

void TestStreamController::sendsReachTheDataSource()
{
    StreamController* c = m_controller.get();
    c->startSession(testDevice(), Interactive);
    QVector<int> xs{100, 200};
    QVector<int> ys{300, 400};
    c->onTouchEvent(2, xs, ys);
    c->onFunctionBtnClicked(115);
    c->onKeyPressEvent(30);
    c->onKeyReleaseEvent(30);

    const auto touches = m_source->touches();
    QCOMPARE(touches.size(), 1);
    QCOMPARE(touches[0].action, 2);
    QCOMPARE(touches[0].xs, xs);
    QCOMPARE(touches[0].ys, ys);
    // The caller gives no pressures, so the controller supplies one zero for each of the two
    // points.
    QCOMPARE(touches[0].pressures, QVector<float>(2, 0.0f));
    const auto keys = m_source->keys();
    QCOMPARE(keys.size(), 3);
    // A function button is sent as a single key event with action 3, while a press and a release
    // are sent separately as 1 and 2.
    QCOMPARE(keys[0].action, 3);
    QCOMPARE(keys[0].code, 115);
    QCOMPARE(keys[1].action, 1);
    QCOMPARE(keys[2].action, 2);
    QCOMPARE(keys[2].code, 30);
}

void TestStreamController::utf8TextLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QString("hello");
    QTest::newRow("accents") << QString::fromUtf8("h\xc3\xa9llo \xc3\xbc");
    // The two kinds of length differ here: the QString has 5 UTF-16 units, the UTF-8 form has 3 +
    // 3 + 1 + 4 = 11 bytes, and 12 are sent with the terminating zero. A length taken from the
    // QString would cut the text short.
    QTest::newRow("cjk and emoji") << QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80");
}

void TestStreamController::utf8TextLength()
{
    QFETCH(QString, text);
    m_controller->startSession(testDevice(), Interactive);
    m_controller->onInputEvent(text);
    const QByteArray utf8 = text.toUtf8();
    const auto texts = m_source->texts();
    QCOMPARE(texts.size(), 1);
    // The bytes and their terminating zero.
    QCOMPARE(texts[0].size(), utf8.size() + 1);
    QCOMPARE(texts[0].left(utf8.size()), utf8);
    QCOMPARE(texts[0].at(utf8.size()), '\0');
}

void TestStreamController::qualityIndexSelectsRow_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("expected");
    // Starts from row 3 (576 x 1024) so that ignored indexes show as "unchanged".
    QTest::newRow("0 automatic") << 0 << QSize(720, 1280);
    QTest::newRow("1 720P HQ") << 1 << QSize(720, 1280);
    QTest::newRow("3 576P") << 3 << QSize(576, 1024);
    QTest::newRow("4 480P") << 4 << QSize(480, 848);
    QTest::newRow("5 240P") << 5 << QSize(240, 424);
    QTest::newRow("6 tile row") << 6 << QSize(144, 218);
    QTest::newRow("7 ignored") << 7 << QSize(576, 1024);
    QTest::newRow("-1 ignored") << -1 << QSize(576, 1024);
}

void TestStreamController::qualityIndexSelectsRow()
{
    QFETCH(int, index);
    QFETCH(QSize, expected);
    m_controller->startSession(testDevice(), Interactive);
    // An interactive session starts on 720 x 1280, which is also what indexes 0 and 1 select.
    // Moving to row 3 first makes their effect visible.
    QCOMPARE(m_controller->videoSize(), QSize(720, 1280));
    m_controller->onVideoLevelChanged(3);
    m_controller->onVideoLevelChanged(index);
    QCOMPARE(m_controller->videoSize(), expected);
}

void TestStreamController::sessionModes()
{
    StreamController* c = m_controller.get();
    c->startSession(testDevice(), Interactive);
    QCOMPARE(m_source->casts(), QVector<int>({3}));

    c->setSessionMode(Standby);
    // Setting the mode that is already active must not send another cast request, so the list
    // below gains only one 0.
    c->setSessionMode(Standby);
    QCOMPARE(m_source->casts(), QVector<int>({3, 0}));
    QCOMPARE(c->sessionMode(), Standby);

    c->setSessionMode(Interactive);
    // Going back to interactive resumes the cast on the same source; no new session is started.
    QCOMPARE(m_source->casts(), QVector<int>({3, 0, 3}));
    QCOMPARE(c->videoSize(), QSize(720, 1280));

    c->setSessionMode(Tile);
    QCOMPARE(m_source->casts(), QVector<int>({3, 0, 3, 1}));
    // Switching a running session to tile uses a larger row than starting in tile mode, which
    // gives 144 x 218 below.
    QCOMPARE(c->videoSize(), QSize(576, 1024));

    // A tile session starts on the tile row; a standby start casts nothing.
    c->startSession(testDevice(), Tile);
    QCOMPARE(m_source->casts(), QVector<int>({3}));
    QCOMPARE(c->videoSize(), QSize(144, 218));
    c->startSession(testDevice(), Standby);
    QCOMPARE(m_source->casts(), QVector<int>({3, 0}));
}

void TestStreamController::replacingASessionStopsTheOldCast()
{
    m_controller->startSession(testDevice(), Interactive);
    std::shared_ptr<RecordingDataSource> first = m_source;
    m_controller->startSession(testDevice(), Interactive);
    QVERIFY(m_source != first);
    // The old source is told to stop before it is dropped. Without the 0 it would go on casting
    // beside its replacement.
    QCOMPARE(first->casts(), QVector<int>({3, 0}));
    QVector<int> xs{5};
    QVector<int> ys{6};
    m_controller->onTouchEvent(0, xs, ys);
    QVERIFY(first->touches().isEmpty());
    QCOMPARE(m_source->touches().size(), 1);
}

void TestStreamController::keepAliveClick()
{
    StreamController* c = m_controller.get();
    // The id is -1 while no timer runs, both before a session and after its stop.
    QCOMPARE(c->keepAliveTimerId(), -1);
    c->startSession(testDevice(), Interactive);
    const int first = c->keepAliveTimerId();
    QVERIFY(first > 0);
    // One timer of 20 minutes (the dispatcher keeps a coarse timer this long as very coarse).
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(c);
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers[0].timerId, first);
    // 20 minutes * 60 * 1000 = 1200000 ms.
    QCOMPARE(timers[0].interval, 1200000);
    QVERIFY(timers[0].timerType != Qt::PreciseTimer);

    // A hand-made timer event carrying the real id stands in for the 20 minute wait.
    QTimerEvent tick(first);
    QCoreApplication::sendEvent(c, &tick);
    const auto keys = m_source->keys();
    QCOMPARE(keys.size(), 1);
    // The click has the same action as a function button but key code 0.
    QCOMPARE(keys[0].action, 3);
    QCOMPARE(keys[0].code, 0);
    // The timer keeps running after a click and after an operation; a stop ends it.
    QVERIFY(c->keepAliveTimerId() > 0);
    c->onOperation();
    QVERIFY(c->keepAliveTimerId() > 0);
    // The operation may restart the timer, but it must not leave a second one registered beside
    // the first.
    QCOMPARE(QAbstractEventDispatcher::instance()->registeredTimers(c).size(), 1);
    c->stopSession();
    QCOMPARE(c->keepAliveTimerId(), -1);
}

void TestStreamController::cameraRequests_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("capturing");
    QTest::newRow("199") << 199 << true;
    QTest::newRow("212") << 212 << true;
    QTest::newRow("other type") << 150 << false;
}

void TestStreamController::cameraRequests()
{
    QFETCH(int, type);
    QFETCH(bool, capturing);
    m_controller->startSession(testDevice(), Interactive);
    m_controller->onSensorInput(type, 1, 720, 1280);
    // The type decides whether the camera is used at all: 199 and 212 start it, while 150 is
    // ignored. The second argument is 1 to open and 0 to close.
    QCOMPARE(MultimediaMgr::instance()->isCapturing(), capturing);
    m_controller->onSensorInput(type, 0, 720, 1280);
    QVERIFY(!MultimediaMgr::instance()->isCapturing());
    if (capturing) {
        // A session's teardown stops the shared capture.
        m_controller->onSensorInput(type, 1, 720, 1280);
        m_controller->stopSession();
        QVERIFY(!MultimediaMgr::instance()->isCapturing());
    }
}

void TestStreamController::cameraSharedBySessions()
{
    MultimediaMgr* manager = MultimediaMgr::instance();
    StreamController first;
    StreamController second;
    // Neither controller has started a session. Camera requests do not depend on one, and
    // stopSession() still gives the camera back.
    first.onSensorInput(199, 1, 640, 480);
    second.onSensorInput(212, 1, 640, 480);
    // Different sensor types still use the same camera; what is counted is the controllers asking
    // for it.
    QCOMPARE(manager->sessionCount(), 2);
    // One window's teardown leaves the camera to the device that still uses it.
    first.stopSession();
    QVERIFY(manager->isCapturing());
    // A session that already gave the camera back changes nothing.
    first.onSensorInput(199, 0, 640, 480);
    QVERIFY(manager->isCapturing());
    second.onSensorInput(212, 0, 640, 480);
    QVERIFY(!manager->isCapturing());
}

void TestStreamController::sendsFromAnotherThreadDuringRestart()
{
    StreamController* c = m_controller.get();
    c->startSession(testDevice(), Tile);
    // Tells the worker to end. It is set only after stopSession(), so sends overlap the restarts,
    // the stop and the time without a session.
    std::atomic<bool> done{false};
    std::thread worker([c, &done] {
        QVector<int> xs{1};
        QVector<int> ys{1};
        while (!done) {
            // The sends are not counted, as it is open how many reach a source. The point is that
            // they can run while the source is being replaced.
            c->onTouchEvent(0, xs, ys);
            c->onKeyPressEvent(30);
        }
    });
    for (int i = 0; i < 20; ++i) {
        c->startSession(testDevice(), Tile);
    }
    c->stopSession();
    done = true;
    // The worker uses the controller through a raw pointer, so it has to finish before cleanup()
    // destroys it.
    worker.join();
    QVERIFY(!c->videoSize().isValid());
}

void TestStreamController::listenerCallbacksReachTheGuiThread()
{
    m_controller->startSession(testDevice(), Interactive);
    QSignalSpy playInfo(m_controller.get(), &StreamController::sigPlayInfo);
    QThread* gui = QThread::currentThread();
    QThread* receivedOn = nullptr;
    connect(m_controller.get(), &StreamController::sigPlayInfo, this,
            [&receivedOn] { receivedOn = QThread::currentThread(); });
    // A local copy lets the thread work with the listener alone, without touching the test object.
    SWDataSourceListener* listener = m_listener;
    // The library's text is only valid during the call: it is overwritten right after it.
    std::thread([listener] {
        char text[] = "{\"delayTime\": 42}";
        listener->onPlayInfo(text);
        // The terminating zero is left in place. A controller that passed on the pointer instead
        // of a copy of the text would fail the comparison below.
        std::memset(text, 'x', sizeof text - 1);
        listener->onSensorRequest(212, 1);
    }).join();
    // The thread has already been joined, so polling here is what lets calls queued for this
    // thread be delivered.
    QTRY_COMPARE_WITH_TIMEOUT(playInfo.size(), 1, 5000);
    QCOMPARE(playInfo[0][0].toString(), QString("{\"delayTime\": 42}"));
    QCOMPARE(receivedOn, gui);
    // The size-less camera request arrives as the sized one and starts the capture.
    QTRY_VERIFY_WITH_TIMEOUT(MultimediaMgr::instance()->isCapturing(), 5000);
}

QTEST_GUILESS_MAIN(TestStreamController)
#include "tst_streamcontroller.moc"
