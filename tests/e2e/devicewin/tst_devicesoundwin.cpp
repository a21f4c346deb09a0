#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/devicewindow.h"
#include "support/logcapture.h"
#include "support/tonemeter.h"

#include "session/devicesound.h"
#include "session/menubar.h"
#include "session/singlecontroller.h"
#include "session/videoview.h"
#include "widgets/menubutton.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kWaitMs = 60000;
const QString kServiceId = QStringLiteral("100002");
constexpr double kTapHz = 880;    // the simulated phone's tone for a finger put down
constexpr int kTapSamples = 3840; // its 80 ms at 48 kHz

qint64 monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// What the window's sample tap saw (network thread).
struct Heard
{
    std::mutex mutex;
    std::vector<std::pair<uint64_t, std::vector<int16_t>>> chunks;

    // The samples that sound from us on.
    std::vector<int16_t> from(qint64 us)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int16_t> all;
        for (const auto& chunk : chunks) {
            if (qint64(chunk.first) >= us)
                all.insert(all.end(), chunk.second.begin(), chunk.second.end());
        }
        return all;
    }
};

} // namespace

// A real device window streaming from a kavio-devcloud with the device's sound: the tap tone
// reaches the window decoded, the bar's button mutes it at the device, and a machine without an
// audio output (as here) is told once in the log while the window keeps working.
class DeviceSoundWinTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_window; }
    void noOutputIsLoggedOnce();
    void tapToneReachesTheWindow();
    void muteStopsTheDevicesPackets();

private:
    // Presses on the home screen's blank wallpaper and lets go, each answered by a painted frame.
    // Returns the time of the last press.
    qint64 tap(int n);
    // The window's sound goes to m_heard (there may be no audio output here).
    void listen();
    qint64 figure(const char* name)
    {
        return qint64(m_device->stats().value(QLatin1String(name)).toDouble());
    }

    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<DevDevice> m_device;
    QPointer<SingleController> m_window;
    Heard m_heard;
};

void DeviceSoundWinTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    const cloudsignin::Session session =
        cloudsignin::start(m_cloud, cloudsignin::Client::SignedIn, m_data.path());
    QVERIFY2(session.ok(), qPrintable(session.error));
    m_log = std::make_unique<LogCapture>();
    m_window = new SingleController;
    QVERIFY(devicewindow::startStreaming(m_window, kServiceId, kWaitMs));
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_window->device().padCode);
}

qint64 DeviceSoundWinTest::tap(int n)
{
    VideoView* view = m_window->videoView();
    qint64 pressedUs = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint p(view->width() / 2, view->height() * (70 + 3 * (i % 5)) / 100);
        QImage before = view->lastFrame();
        pressedUs = monotonicUs();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, p);
        if (!QTest::qWaitFor([&] { return view->lastFrame() != before; }, kWaitMs))
            return 0;
        before = view->lastFrame();
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, p);
        if (!QTest::qWaitFor([&] { return view->lastFrame() != before; }, kWaitMs))
            return 0;
    }
    return pressedUs;
}

void DeviceSoundWinTest::noOutputIsLoggedOnce()
{
    DeviceSound* sound = m_window->sound();
    // Without an output the window asks for no sound; with one (where it was found working when the
    // first sound came) there is nothing to check here.
    QVERIFY(tap(2) != 0);
    if (sound->canPlay())
        QSKIP("this machine has an audio output");
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("no audio output")), 1, kWaitMs);
    QCOMPARE(figure("soundClients"), 0);
    QVERIFY(!m_window->menuBar()->soundButton()->isEnabled());
    QVERIFY(tap(3) != 0); // the window keeps working
    QCOMPARE(m_log->count(QStringLiteral("no audio output")), 1);
}

void DeviceSoundWinTest::listen()
{
    m_window->sound()->setSampleTap([this](const int16_t* samples, int frames, uint64_t timestampUs) {
        std::lock_guard<std::mutex> lock(m_heard.mutex);
        m_heard.chunks.emplace_back(timestampUs, std::vector<int16_t>(samples, samples + frames));
    });
}

void DeviceSoundWinTest::tapToneReachesTheWindow()
{
    listen();
    QVERIFY(m_window->menuBar()->soundButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(figure("soundClients"), 1, kWaitMs);
    for (int round = 0; round < 3; ++round) {
        const qint64 pressedUs = tap(1);
        QVERIFY(pressedUs != 0); // the press and the release were each answered by a painted frame
        QTRY_VERIFY_WITH_TIMEOUT(m_heard.from(pressedUs).size() >= size_t(kTapSamples), kWaitMs);
        const std::vector<int16_t> tone = m_heard.from(pressedUs);
        const std::vector<int16_t> steady(tone.begin() + 480, tone.begin() + kTapSamples - 240);
        const double hz = ToneMeter::dominantFrequency(steady, 48000);
        QVERIFY2(qAbs(hz - kTapHz) <= 3, qPrintable(QString::number(hz)));
    }
}

void DeviceSoundWinTest::muteStopsTheDevicesPackets()
{
    listen();
    MenuButton* button = m_window->menuBar()->soundButton();
    QVERIFY(!m_window->sound()->isMuted());
    QTRY_COMPARE_WITH_TIMEOUT(figure("soundClients"), 1, kWaitMs);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(m_window->sound()->isMuted());
    QTRY_COMPARE_WITH_TIMEOUT(figure("soundClients"), 0, kWaitMs);
    const qint64 packets = figure("soundPackets");
    const qint64 mutedUs = monotonicUs();
    QVERIFY(tap(3) != 0);
    QCOMPARE(figure("soundPackets"), packets);
    QVERIFY(m_heard.from(mutedUs).empty());

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!m_window->sound()->isMuted());
    QTRY_COMPARE_WITH_TIMEOUT(figure("soundClients"), 1, kWaitMs);
    QVERIFY(tap(1) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(figure("soundPackets") > packets, kWaitMs);
}

QTEST_MAIN(DeviceSoundWinTest)
#include "tst_devicesoundwin.moc"
