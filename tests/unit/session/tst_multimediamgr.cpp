/*
 * Drives the capture manager with a synthetic camera and checks when pictures are taken and what
 * is sent out. Plain QObjects stand for the sessions, since the manager is only given their
 * addresses. Captures made by start() can be counted at once, while periodic captures and encoded
 * pictures need the event loop, so those checks poll with a timeout. The last test calls the
 * encoding worker directly, without a manager.
 */
#include "session/multimediamgr.h"
#include "session/multimediaworker.h"
#include "session/testpatterncamera.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

constexpr int kWait = 10000;

} // namespace

class TestMultimediaMgr : public QObject
{
    Q_OBJECT

private slots:
    void repeatedStartCapturesAtOnce();
    void stopWhileIdleChangesNothing();
    void lastSessionStopsTheCapture();
    void picturesAreJpegOfTheExpectedSize_data();
    void picturesAreJpegOfTheExpectedSize();
    void nullPictureEncodesToNothing();
};

void TestMultimediaMgr::repeatedStartCapturesAtOnce()
{
    auto* camera = new TestPatternCamera(QSize(64, 48));
    MultimediaMgr manager(camera);
    QObject session;
    // The count is compared before the event loop runs, so start() itself must capture; a first
    // picture taken at the first timer tick would fail.
    manager.start(&session);
    QCOMPARE(camera->captureCount(), 1);
    // A second start of the same session captures again but does not count as another session.
    manager.start(&session);
    QCOMPARE(camera->captureCount(), 2);
    QCOMPARE(manager.sessionCount(), 1);
    QSignalSpy pictures(&manager, &MultimediaMgr::sigSendPicture);
    // The period keeps running after the immediate captures.
    QTRY_VERIFY_WITH_TIMEOUT(camera->captureCount() >= 4, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pictures.size() >= 2, kWait);
}

void TestMultimediaMgr::stopWhileIdleChangesNothing()
{
    auto* camera = new TestPatternCamera(QSize(64, 48));
    MultimediaMgr manager(camera);
    QObject session;
    manager.stop(&session);
    QVERIFY(!manager.isCapturing());
    QVERIFY(!camera->isActive());
    QCOMPARE(camera->captureCount(), 0);
}

void TestMultimediaMgr::lastSessionStopsTheCapture()
{
    auto* camera = new TestPatternCamera(QSize(64, 48));
    MultimediaMgr manager(camera);
    QObject first;
    QObject second;
    QObject stranger;
    manager.start(&first);
    manager.start(&second);
    // A stop from a session that never started must not take the place of a stop from one that
    // did.
    manager.stop(&stranger);
    manager.stop(&first);
    QVERIFY(camera->isActive());
    // Read after the first session has left, so any growth comes from captures made for the second
    // alone.
    const int before = camera->captureCount();
    QTRY_VERIFY_WITH_TIMEOUT(camera->captureCount() > before, kWait);

    manager.stop(&second);
    QVERIFY(!manager.isCapturing());
    QVERIFY(!camera->isActive());
    const int stoppedAt = camera->captureCount();
    // Three whole periods give a timer that was left running time to show up as a higher count.
    QTest::qWait(3 * MultimediaMgr::kCapturePeriodMs);
    QCOMPARE(camera->captureCount(), stoppedAt);
}

void TestMultimediaMgr::picturesAreJpegOfTheExpectedSize_data()
{
    QTest::addColumn<QSize>("captured");
    QTest::addColumn<QSize>("sent");
    QTest::newRow("720p as it is") << QSize(1280, 720) << QSize(1280, 720);
    QTest::newRow("small as it is") << QSize(320, 240) << QSize(320, 240);
    // Both scaled rows bring the longer side to 1280 and keep the shape: 1920 x 1080 times 2/3 is
    // 1280 x 720, and 1500 x 2000 times 0.64 is 960 x 1280.
    QTest::newRow("1080p scaled down") << QSize(1920, 1080) << QSize(1280, 720);
    QTest::newRow("tall picture scaled down") << QSize(1500, 2000) << QSize(960, 1280);
}

void TestMultimediaMgr::picturesAreJpegOfTheExpectedSize()
{
    QFETCH(QSize, captured);
    QFETCH(QSize, sent);
    MultimediaMgr manager(new TestPatternCamera(captured));
    QThread* gui = QThread::currentThread();
    QThread* emittedOn = nullptr;
    connect(&manager, &MultimediaMgr::sigSendPicture, this,
            [&emittedOn] { emittedOn = QThread::currentThread(); });
    QSignalSpy pictures(&manager, &MultimediaMgr::sigSendPicture);
    QObject session;
    manager.start(&session);
    QTRY_VERIFY_WITH_TIMEOUT(!pictures.isEmpty(), kWait);
    manager.stop(&session);

    const QByteArray bytes = pictures.first().first().toByteArray();
    QVERIFY(bytes.startsWith("\xFF\xD8"));
    const QImage picture = QImage::fromData(bytes, "JPG");
    QCOMPARE(picture.size(), sent);
    QCOMPARE(emittedOn, gui);
    // The test picture's blue field survives the encoding.
    const QColor corner = picture.pixelColor(picture.width() - 2, picture.height() - 2);
    // JPEG is lossy, so the colour is held to wide limits instead of an exact value.
    QVERIFY2(corner.blue() > 150 && corner.red() < 80, qPrintable(corner.name()));
}

void TestMultimediaMgr::nullPictureEncodesToNothing()
{
    MultimediaWorker worker;
    QSignalSpy pictures(&worker, &MultimediaWorker::sigSendPicture);
    worker.onImageCaptured(1, QImage());
    QVERIFY(pictures.isEmpty());
}

QTEST_GUILESS_MAIN(TestMultimediaMgr)
#include "tst_multimediamgr.moc"
