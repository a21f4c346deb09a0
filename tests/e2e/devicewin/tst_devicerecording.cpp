#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/devicewindow.h"
#include "support/framecompare.h"
#include "support/mp4probe.h"
#include "support/tonemeter.h"

#include "session/devicesession.h"
#include "session/devicesound.h"
#include "session/menubar.h"
#include "session/reconnectwidget.h"
#include "session/recordingcontrol.h"
#include "session/screenrecorder.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/menubutton.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <memory>

namespace {

constexpr int kWaitMs = 60000;
const QString kServiceId = QStringLiteral("100002");
constexpr double kTapHz = 880; // the simulated phone's tone for a finger put down

// Whether a picture shows the phone's touch marker, looked for on a grid.
bool showsTouchMarker(const QImage& picture)
{
    for (int y = 2; y < picture.height(); y += 4) {
        for (int x = 2; x < picture.width(); x += 4) {
            if (framecompare::isTouchMarker(picture.pixelColor(x, y))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Screen recording in a real device window streaming from a kavio-devcloud: the button, the
// shortcut and the running time; the files read back whole with libavformat, whatever ended the
// recording (the button, a turn of the device, the stream lost, the window closed). The tests share
// one window; each sets up the device's turn it needs, so any one can run alone.
class DeviceRecordingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void recordButtonWritesThePicturesShown();
    void deviceTurnFinishesThePartAndGoesOn();
    void stillLandscapeScreenPlaysUprightForItsLength();
    void soundOnRecordsTheTapToneWithItsPicture();
    void lostStreamLeavesAPlayableFile();
    void closingTheWindowLeavesAPlayableFile();

private:
    void openWindow();
    // Taps the view n times and waits until the device has sent the pictures that answer them.
    void tap(int n);
    RecordingControl* recording() const { return m_window->recording(); }
    int keyFramesTaken() { return recording()->recorder()->keyFramesTaken(); }
    // A recording (and each part of it) starts at a key frame it asks for; waits until the recorder
    // has taken more than `count` of them, so that every picture shown from then on is recorded.
    void waitForKeyFrameAfter(int count) { QTRY_VERIFY_WITH_TIMEOUT(keyFramesTaken() > count, kWaitMs); }
    // The files of the recording just stopped, once the recorder has written them.
    QStringList writtenFiles()
    {
        ScreenRecorder* recorder = recording()->recorder();
        if (!QTest::qWaitFor([recorder] { return !recorder->isFinishing(); }, kWaitMs)) {
            return {};
        }
        return recorder->files();
    }

    QTemporaryDir m_data;
    QTemporaryDir m_out;
    DevCloudProcess m_cloud;
    std::unique_ptr<DevDevice> m_device;
    QPointer<SingleController> m_window;
};

void DeviceRecordingTest::initTestCase()
{
    QVERIFY(m_data.isValid() && m_out.isValid());
    const cloudsignin::Session session =
        cloudsignin::start(m_cloud, cloudsignin::Client::SignedIn, m_data.path());
    QVERIFY2(session.ok(), qPrintable(session.error));
    openWindow();
}

void DeviceRecordingTest::cleanupTestCase()
{
    delete m_window;
}

void DeviceRecordingTest::openWindow()
{
    m_window = new SingleController;
    QVERIFY(devicewindow::startStreaming(m_window, kServiceId, kWaitMs));
    // The first picture can be painted before the connected state has travelled to the window on a
    // loaded machine; recording starts only on a connected stream.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->session()->connectionState(),
                              int(SWDataSourceListener::StateConnected), kWaitMs);
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_window->device().padCode);
}

void DeviceRecordingTest::tap(int n)
{
    VideoView* view = m_window->videoView();
    for (int i = 0; i < n; ++i) {
        // Blank wallpaper of the home screen (or the game's middle): the tap opens nothing. The
        // touch mark comes and goes; a painted picture has been seen by the recorder before.
        const QPoint p(view->width() / 2, view->height() * (70 + 3 * i) / 100);
        QImage before = view->lastFrame();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, p);
        QTRY_VERIFY_WITH_TIMEOUT(view->lastFrame() != before, kWaitMs);
        before = view->lastFrame();
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, p);
        QTRY_VERIFY_WITH_TIMEOUT(view->lastFrame() != before, kWaitMs);
    }
}

void DeviceRecordingTest::recordButtonWritesThePicturesShown()
{
    MenuBar* bar = m_window->menuBar();
    QVERIFY(bar->recordTime()->isHidden());
    QTest::mouseClick(bar->recordButton(), Qt::LeftButton);
    QVERIFY(recording()->isRecording());
    QVERIFY(bar->recordTime()->isVisible());
    QCOMPARE(bar->recordTime()->text(), QStringLiteral("00:00"));
    waitForKeyFrameAfter(0);
    tap(4);
    QTRY_VERIFY_WITH_TIMEOUT(bar->recordTime()->text() >= QStringLiteral("00:01"), kWaitMs);
    QTest::mouseClick(bar->recordButton(), Qt::LeftButton);
    QVERIFY(!recording()->isRecording());
    QVERIFY(bar->recordTime()->isHidden());

    const QStringList files = writtenFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY(files.at(0).endsWith(QStringLiteral(".mp4")));
    QVERIFY(QFileInfo(files.at(0)).absolutePath().startsWith(QDir::homePath()));
    const Mp4Probe probe = Mp4Probe::read(files.at(0));
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QCOMPARE(probe.size, QSize(720, 1280));
    // Every received picture after the first key frame is in the file and decodes: at least the
    // key frame and the answer to each tap.
    QCOMPARE(probe.packets, recording()->recorder()->framesWritten());
    QCOMPARE(probe.decoded, probe.packets);
    QVERIFY2(probe.packets >= 9, qPrintable(QString::number(probe.packets)));
    QVERIFY(probe.keyFrames >= 1);
    QVERIFY(probe.seconds > 0);
    QFile::remove(files.at(0));
}

void DeviceRecordingTest::deviceTurnFinishesThePartAndGoesOn()
{
    // Ctrl+Alt+R starts and stops as the button does (activated here without depending on which
    // window a busy display makes active).
    QShortcut* shortcut = nullptr;
    for (QShortcut* s : m_window->findChildren<QShortcut*>()) {
        if (s->key() == QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)) {
            shortcut = s;
        }
    }
    QVERIFY(shortcut);
    int keys = 0;
    emit shortcut->activated();
    QVERIFY(recording()->isRecording());
    waitForKeyFrameAfter(keys);
    tap(2);
    keys = keyFramesTaken();
    QVERIFY(m_device->rotate());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Landscape, kWaitMs);
    // The turn asks for a key frame, which starts the second part.
    waitForKeyFrameAfter(keys);
    tap(2);
    emit shortcut->activated();
    QVERIFY(!recording()->isRecording());

    const QStringList files = writtenFiles();
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(1), ScreenRecorder::partPath(files.at(0), 2));
    const Mp4Probe portrait = Mp4Probe::read(files.at(0));
    const Mp4Probe landscape = Mp4Probe::read(files.at(1));
    QVERIFY2(portrait.opened && landscape.opened, qPrintable(portrait.error + landscape.error));
    QCOMPARE(portrait.rotation, 0.0);
    QCOMPARE(qAbs(landscape.rotation), 90.0);
    QCOMPARE(portrait.decoded + landscape.decoded, recording()->recorder()->framesWritten());
    QVERIFY(portrait.decoded >= 5 && landscape.decoded >= 5);
}

// Played by a player that turns the picture as the file says, a landscape recording shows the
// device's screen upright; a screen that does not change keeps its picture for as long as it was
// recorded.
void DeviceRecordingTest::stillLandscapeScreenPlaysUprightForItsLength()
{
    if (m_window->orientation() == Portrait) {
        QVERIFY(m_device->rotate());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Landscape, kWaitMs);
    }
    const QString path = m_out.filePath(QStringLiteral("still.mp4"));
    QVERIFY(recording()->start(path));
    waitForKeyFrameAfter(0);
    QElapsedTimer recorded;
    recorded.start();
    QTest::qWait(1500); // no input: the screen stays as it is
    recording()->stop();
    const double seconds = double(recorded.elapsed()) / 1000;
    QCOMPARE(writtenFiles(), QStringList{path});
    QImage shown;
    const Mp4Probe probe = Mp4Probe::read(path, [&shown](const QImage& picture, double) { shown = picture; });
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QVERIFY2(probe.videoSeconds >= seconds - 0.05 && probe.videoSeconds < seconds + 1,
             qPrintable(QStringLiteral("%1 s of %2 s").arg(probe.videoSeconds).arg(seconds)));
    QVERIFY(shown.width() > shown.height());
    // The device's screen is its portrait picture turned a quarter turn anticlockwise.
    const QImage screen = m_device->screen().transformed(QTransform().rotate(-90));
    QCOMPARE(screen.size(), QSize(1280, 720));
    const QImage scaled = shown.scaled(screen.size());
    const double upright = framecompare::meanDifference(scaled, screen);
    const double turned = framecompare::meanDifference(scaled, screen.transformed(QTransform().rotate(180)));
    QVERIFY2(upright < 8 && turned > 2 * upright,
             qPrintable(QStringLiteral("upright %1, upside down %2").arg(upright).arg(turned)));
}

// With the window's sound on, the recording carries the device's sound: the tap's tone begins with
// the picture that shows the tap.
void DeviceRecordingTest::soundOnRecordsTheTapToneWithItsPicture()
{
    // Without an audio output on the machine a sample tap makes the window ask for the sound.
    DeviceSound* sound = m_window->sound();
    sound->setSampleTap([](const int16_t*, int, uint64_t) {});
    QVERIFY(!sound->isMuted());
    QTRY_COMPARE_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("soundClients")).toInt(), 1, kWaitMs);
    const QString path = m_out.filePath(QStringLiteral("sound.mp4"));
    QVERIFY(recording()->start(path));
    waitForKeyFrameAfter(0);
    QTest::qWait(300);
    tap(1);
    QTest::qWait(300);
    recording()->stop();
    QCOMPARE(writtenFiles(), QStringList{path});
    sound->setSampleTap({});

    double tapShown = -1;
    const Mp4Probe probe = Mp4Probe::read(path, [&tapShown](const QImage& picture, double at) {
        if (tapShown < 0 && showsTouchMarker(picture)) {
            tapShown = at;
        }
    });
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QVERIFY(probe.hasSound);
    QVERIFY2(
        qAbs(probe.soundSeconds - probe.videoSeconds) < 0.1,
        qPrintable(
            QStringLiteral("sound %1 s, pictures %2 s").arg(probe.soundSeconds).arg(probe.videoSeconds)));
    QVERIFY(tapShown > 0);
    const double toneFrom = ToneMeter::onset(probe.sound, probe.soundRate, 0.02);
    QVERIFY(toneFrom >= 0);
    const double toneAt = probe.soundStart + toneFrom;
    QVERIFY2(qAbs(toneAt - tapShown) <= 0.04,
             qPrintable(QStringLiteral("tone at %1 s, tap shown at %2 s").arg(toneAt).arg(tapShown)));
    const auto steady = probe.sound.begin() + long((toneFrom + 0.01) * probe.soundRate);
    const std::vector<int16_t> tone(steady, steady + probe.soundRate / 20);
    const double hz = ToneMeter::dominantFrequency(tone, probe.soundRate);
    // A 50 ms window that may reach the tone's end resolves its peak to a few hertz only.
    QVERIFY2(qAbs(hz - kTapHz) <= 10, qPrintable(QString::number(hz)));
}

void DeviceRecordingTest::lostStreamLeavesAPlayableFile()
{
    // The file says how the device stood: the test turns it to landscape first (unless an earlier
    // test left it there).
    if (m_window->orientation() == Portrait) {
        QVERIFY(m_device->rotate());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Landscape, kWaitMs);
    }
    const QString path = m_out.filePath(QStringLiteral("lost.mp4"));
    QVERIFY(recording()->start(path));
    waitForKeyFrameAfter(0);
    tap(2);
    QVERIFY(m_cloud.stop());
    QTRY_VERIFY_WITH_TIMEOUT(!recording()->isRecording(), kWaitMs);
    QCOMPARE(writtenFiles(), QStringList{path});
    const Mp4Probe probe = Mp4Probe::read(path);
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QVERIFY(probe.decoded >= 5);
    QCOMPARE(probe.decoded, recording()->recorder()->framesWritten());
    QCOMPARE(qAbs(probe.rotation), 90.0);

    QVERIFY(m_cloud.restart());
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_window->device().padCode);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->reconnectWidget()->state(), ReconnectWidget::State::Hidden, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("streaming")).toBool(), kWaitMs);
}

void DeviceRecordingTest::closingTheWindowLeavesAPlayableFile()
{
    const QString path = m_out.filePath(QStringLiteral("closed.mp4"));
    QVERIFY(recording()->start(path));
    waitForKeyFrameAfter(0);
    tap(3);
    m_window->close(); // deletes the window
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), kWaitMs);
    ScreenRecorder::finishPending();
    const Mp4Probe probe = Mp4Probe::read(path);
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QVERIFY(probe.decoded >= 7);
    QCOMPARE(probe.decoded, probe.packets);
}

QTEST_MAIN(DeviceRecordingTest)

#include "tst_devicerecording.moc"
