/*
 * Starts a DeviceHub on the loopback address and connects an SWPlayer with an SWDataSource to it
 * before each test, then compares what one side sent with what the other side took in. Input and
 * settings go in through the source, device actions through the hub. Results are read from the
 * hub's stats, event log and downloads, or from the listener, file and display recorders. Recorder
 * callbacks come from the library's network thread, so shared data sits behind a mutex or in
 * atomics. Steps finish asynchronously, so a test waits for a sign of one step before it judges
 * the next.
 */
#include "devices/devicehub.h"
#include "devices/phonerenderer.h"
#include "swplay/swdatasource.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/swplayer.h"
#include "swplay/videodisplaywinbase.h"
#include "swplay/videolevel.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {
// The client's video-level table.
const VideoLevel kLevels[7] = {
    {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50}, {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50},
    {2, 720, 1280, 25, 15, 4096, 100, 0, 0, 100, 50}, {2, 576, 1024, 20, 10, 2048, 100, 0, 0, 100, 50},
    {2, 480, 848, 15, 15, 1024, 100, 0, 0, 100, 50},  {2, 240, 424, 15, 15, 512, 100, 0, 0, 100, 50},
    {2, 144, 218, 5, 1, 256, 100, 0, 0, 100, 50}};

// Records the library's listener callbacks (called on its network thread).
class RecordingListener : public SWDataSourceListener
{
public:
    struct Sensor
    {
        int type, state;
    };
    // Both overloads store the same pair in one list, so a test need not know which one the
    // library calls. A request reported through both would show up as two entries.
    void onSensorRequest(int sensorType, int state, int, int) override { record(sensorType, state); }
    void onSensorRequest(int sensorType, int state) override { record(sensorType, state); }
    void onPlayInfo(const char*) override {}
    void onConnectionStateChanged(int state, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states.push_back(state);
    }
    // Returns a copy made under the lock, so the test can walk it while the network thread
    // appends. Each call gives a new vector, so iterators must come from one saved copy.
    std::vector<Sensor> sensors()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sensors;
    }
    std::vector<int> states()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states;
    }

private:
    void record(int type, int state)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sensors.push_back({type, state});
    }
    // Guards both vectors below.
    std::mutex m_mutex;
    std::vector<Sensor> m_sensors;
    std::vector<int> m_states;
};

// Records one file transfer's callbacks (called on the library's network thread).
class FileRecorder
{
public:
    // The callbacks hold a pointer to this recorder, so it must outlive any call the library may
    // still make with them. The tests keep it on the stack until the transfer has ended or was
    // cancelled.
    swplay::FileCallbacks callbacks()
    {
        swplay::FileCallbacks c;
        c.progress = [this](long long sent, long long size) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Whole percent, rounded down: 2621441 of 5242883 bytes gives 49, and only sent equal
            // to size gives 100. A size of 0 counts as 100, which also avoids dividing by zero.
            m_progress.push_back(size > 0 ? int(sent * 100 / size) : 100);
        };
        c.done = [this](const swplay::FileResult& result) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.push_back(result);
        };
        return c;
    }
    std::vector<int> progress()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_progress;
    }
    std::vector<swplay::FileResult> results()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_progress;
    std::vector<swplay::FileResult> m_results;
};

// A display as the client's view uses it: 720 x 1280 BGRA, read under the frame-buffer lock.
class TestDisplay : public VideoDisplayWinBase
{
public:
    void onScreenRotation(int rotation) override { m_rotation = rotation; }
    void onNewFrame() override { ++m_frames; }
    // Returns 0 while there is no buffer or when the point lies beyond its right or lower edge;
    // negative coordinates are not checked, so callers must pass none. The size is read under the
    // same lock as the pixels, so both belong to one buffer.
    QRgb pixel(const QPoint& p)
    {
        lockFrameBuffer();
        QRgb value = 0;
        if (m_frameBuffer && m_frameWidth > p.x() && m_frameHeight > p.y()) {
            // Four bytes a pixel, rows without padding: (460, 700) in a 720 wide buffer starts at
            // byte (700 * 720 + 460) * 4 = 2017840. Blue comes first in memory, hence red from
            // px[2].
            const uint8_t* px = m_frameBuffer + (size_t(p.y()) * size_t(m_frameWidth) + size_t(p.x())) * 4;
            value = qRgb(px[2], px[1], px[0]);
        }
        unlockFrameBuffer();
        return value;
    }
    // Starts at -1, which is neither of the rotations the tests wait for, so a callback that
    // reports 0 can be told from no callback at all.
    std::atomic<int> m_rotation{-1};
    std::atomic<int> m_frames{0};
};
} // namespace

// The device hub driven through the streaming library, as the client drives it.
class TestDeviceHubSwplay : public QObject
{
    Q_OBJECT

private:
    // The validator set in init() accepts just this pair, and startSession() logs in with it, so
    // both read the same constants.
    static constexpr const char* kPad = "PAD-S";
    static constexpr const char* kSession = "session-s";

    // Made anew in init() and deleted in cleanup(), while the two temporary directories belong to
    // the test object and last through all its tests.
    DeviceHub* m_hub = nullptr;
    QTemporaryDir m_downloads;
    QTemporaryDir m_files; // what the tests send
    std::unique_ptr<RecordingListener> m_listener;
    std::unique_ptr<TestDisplay> m_display;
    std::shared_ptr<SWPlayer> m_player;
    std::shared_ptr<SWDataSource> m_source;

    // Compares each channel with a tolerance, because the picture has been through lossy video
    // coding and seldom keeps the exact colour. A marker channel of 200 would match from 153 to
    // 247.
    static bool isMarker(QRgb pixel)
    {
        const QColor marker = PhoneRenderer::touchMarkerColor();
        return qAbs(qRed(pixel) - marker.red()) < 48 && qAbs(qGreen(pixel) - marker.green()) < 48 &&
               qAbs(qBlue(pixel) - marker.blue()) < 48;
    }
    RecordingListener& listener() { return *m_listener; }
    TestDisplay& display() { return *m_display; }
    QJsonObject stats() const { return m_hub->stats(QLatin1String(kPad)); }
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, so the byte count
    // survives the conversion.
    qint64 videoBytes() const { return qint64(stats().value(QStringLiteral("videoBytes")).toDouble()); }
    int events() const { return m_hub->receivedEvents(QLatin1String(kPad)).size(); }

    // Writes size bytes that are not all alike to path and returns them.
    static QByteArray writeFile(const QString& path, int size)
    {
        // Left uninitialized because the loop sets each byte. The unsigned product wraps for large
        // i, which is well defined, and the cast keeps the low eight bits: i = 1 gives 7919 >> 5 =
        // 247, i = 2 gives 494, kept as 238.
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char((quint32(i) * 7919u) >> 5);
        QFile file(path);
        // An empty result means the file could not be opened or not written in full. It can't be
        // confused with contents, as the tests ask for sizes above zero.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            return QByteArray();
        return bytes;
    }

    // The interactive session start of the client's stream controller.
    void startSession()
    {
        // The listener and the display come first because the source and the player are given
        // their plain addresses. The hub must already be listening, since its port goes into the
        // login parameters.
        m_listener = std::make_unique<RecordingListener>();
        m_display = std::make_unique<TestDisplay>();
        m_player = std::make_shared<SWPlayer>();
        m_source = std::make_shared<SWDataSource>(m_player->getId(), &listener());
        m_source->setLoginParams("127.0.0.1", m_hub->port(), 42, kSession, kPad, 0);
        m_source->setPlayParams("", -1, 0, 0, 0, 0, 0, 0, -1, -1, 3, 1, 0);
        m_source->setBusinessType(1);
        m_source->setVideoLevels(kLevels, 7);
        m_source->screenCast(3);
        m_source->setVideoLevel(0);
        m_player->setDataSource(m_source);
        display().setDstFormat(-1, 720, 1280, 0);
        m_player->setDisplay(&display());
        m_player->start();
    }

private slots:
    void init()
    {
        m_hub = new DeviceHub;
        // Port 0 lets the system pick a free port, so runs side by side don't collide;
        // startSession() asks the hub which one it got.
        QVERIFY(m_hub->listen(QHostAddress::LocalHost, 0));
        m_hub->setDownloads(m_downloads.path(), 64 * 1024 * 1024);
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Phone S"));
        m_hub->setSessionValidator(
            [](const QString& pad, const QString& session, const QString&, QString* reason) {
                *reason = QStringLiteral("no such session");
                return pad == QLatin1String(kPad) && session == QLatin1String(kSession);
            });
        startSession();
        // The first painted frame shows that login, streaming and decoding work, so each test
        // starts on a live connection.
        QTRY_VERIFY_WITH_TIMEOUT(display().m_frames > 0, 20000);
    }
    void cleanup()
    {
        // Takes the session down before the objects it points to: the player is detached and
        // stopped and the source stopped, then both are released, and only then the display and
        // the listener whose addresses they were given. The hub goes last, so the client side
        // never outlives its listener while closing.
        m_source->screenCast(0);
        m_player->detachDataSource();
        m_player->stop();
        m_source->stop();
        m_player.reset();
        m_source.reset();
        m_display.reset();
        m_listener.reset();
        delete m_hub;
        m_hub = nullptr;
    }

    void inputArrivesExactly()
    {
        const int xs[2] = {10, 700};
        const int ys[2] = {20, 1270};
        const float pressures[2] = {0, 0};
        QCOMPARE(m_source->sendTouchEvent(0, 2, xs, ys, pressures), 0);
        const int none = -1;
        QCOMPARE(m_source->sendTouchEvent(1, 1, &none, &none, pressures), 0);
        QCOMPARE(m_source->sendKeyEvent(3, 172), 0);
        QCOMPARE(m_source->sendKeyEvent(1, 30), 0);
        QCOMPARE(m_source->sendKeyEvent(2, 30), 0);
        const QByteArray text = QStringLiteral("héllo 你好").toUtf8();
        // The length counts the terminating zero, 13 bytes of UTF-8 plus one, yet the text
        // expected in the event log ends without it.
        QCOMPARE(m_source->sendInputString(text.constData(), text.size() + 1), 0); // with its zero
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPG"));
        QCOMPARE(m_source->sendPicture(jpeg.constData(), jpeg.size()), 0);
        const QByteArray audio(256, '\x01');
        QCOMPARE(m_source->sendAudio(1, audio.constData(), audio.size()), 0);

        // Two touches, three keys, one text, one picture and one audio block make eight events.
        // Waiting for the full count lets the comparison below run once on the whole log, order
        // included.
        QTRY_COMPARE_WITH_TIMEOUT(events(), 8, 30000);
        const QByteArray expected =
            QStringLiteral(R"([{"type":"touch","action":0,"pointers":[{"x":10,"y":20,"pressure":0},)"
                           R"({"x":700,"y":1270,"pressure":0}]},)"
                           R"({"type":"touch","action":1,"pointers":[{"x":-1,"y":-1,"pressure":0}]},)"
                           R"({"type":"key","action":3,"code":172},)"
                           R"({"type":"key","action":1,"code":30},)"
                           R"({"type":"key","action":2,"code":30},)"
                           R"({"type":"text","text":"héllo 你好"},)"
                           R"({"type":"picture","bytes":%1,"width":64,"height":48,"valid":true},)"
                           R"({"type":"audio","format":1,"bytes":256}])")
                .arg(jpeg.size())
                .toUtf8();
        // Both sides pass through Qt's JSON classes, which keep object keys sorted, so the key
        // order and spacing of the literal above don't matter. Comparing text also makes a failure
        // readable.
        QCOMPARE(QJsonDocument(m_hub->receivedEvents(QLatin1String(kPad))).toJson(QJsonDocument::Compact),
                 QJsonDocument::fromJson(expected).toJson(QJsonDocument::Compact));
    }

    void fileIsStoredWholeBesideInput()
    {
        const QString path = m_files.filePath(QStringLiteral("clip.bin"));
        // The three extra bytes make 5242883, an odd size, so with pieces of any even size the
        // last one is shorter than the rest.
        const QByteArray file = writeFile(path, 5 * 1024 * 1024 + 3);
        QTRY_VERIFY_WITH_TIMEOUT(m_source->takesFiles(), 20000); // open once logged in
        FileRecorder recorder;
        QCOMPARE(m_source->sendFile(5, path.toUtf8().constData(), recorder.callbacks()),
                 swplay::FileStart::Started);
        // Sent while the first transfer is still open: a second one is refused rather than queued,
        // so it needs no callbacks.
        QCOMPARE(m_source->sendFile(6, path.toUtf8().constData(), {}), swplay::FileStart::Busy);
        const int xs[1] = {360};
        const int ys[1] = {640};
        const float pressures[1] = {0};
        for (int touch = 0; touch < 8; ++touch) { // input sent while pieces wait goes out beside them
            QCOMPARE(m_source->sendTouchEvent(touch % 2 == 0 ? 0 : 1, 1, xs, ys, pressures), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(recorder.results().size()), 1, 30000);
        QCOMPARE(int(recorder.results()[0].end), int(swplay::FileResult::End::Stored));
        QCOMPARE(recorder.results()[0].message, std::string("clip.bin"));
        const std::vector<int> progress = recorder.progress();
        // Equal neighbours are allowed, since several pieces may fall within the same whole
        // percent.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.back(), 100);
        // All eight touches sent during the transfer reached the device, and the file itself adds
        // no event.
        QCOMPARE(events(), 8);
        const QJsonArray stored = m_hub->downloads(QLatin1String(kPad));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][QStringLiteral("sha256")].toString().toLatin1(),
                 QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
    }

    // A cancelled transfer: the device drops what it got, no callback of it comes afterwards, and the
    // next transfer is taken (the device holds one open at a time, so a lost cancel would refuse it).
    void cancelledFileLeavesNothing()
    {
        const QString big = m_files.filePath(QStringLiteral("big.bin"));
        const QString small = m_files.filePath(QStringLiteral("small.bin"));
        writeFile(big, 32 * 1024 * 1024);
        const QByteArray smallBytes = writeFile(small, 1000);
        // The download directory is shared by all tests, so the check below is on growth by one,
        // not on a total.
        const int before = m_hub->downloads(QLatin1String(kPad)).size();
        FileRecorder cancelled;
        QCOMPARE(m_source->sendFile(7, big.toUtf8().constData(), cancelled.callbacks()),
                 swplay::FileStart::Started);
        QVERIFY(m_source->cancelFile(7)); // wherever the network thread is with it
        // The first cancel ended transfer 7, so a second one finds nothing to cancel and says so.
        QVERIFY(!m_source->cancelFile(7));
        // Counted after the cancel returned. The next transfer's whole run then gives a stray
        // callback time to appear before the count is compared again.
        const size_t progressAtCancel = cancelled.progress().size();
        FileRecorder next;
        QCOMPARE(m_source->sendFile(8, small.toUtf8().constData(), next.callbacks()),
                 swplay::FileStart::Started);
        QTRY_COMPARE_WITH_TIMEOUT(int(next.results().size()), 1, 30000);
        QCOMPARE(int(next.results()[0].end), int(swplay::FileResult::End::Stored));
        QVERIFY(cancelled.results().empty());
        QCOMPARE(cancelled.progress().size(), progressAtCancel);
        const QJsonArray stored = m_hub->downloads(QLatin1String(kPad));
        QCOMPARE(stored.size(), before + 1);
        QCOMPARE(stored.last()[QStringLiteral("sha256")].toString().toLatin1(),
                 QCryptographicHash::hash(smallBytes, QCryptographicHash::Sha256).toHex());
    }

    void touchShowsInTheDisplay()
    {
        const QPoint point(360, 900);
        // Without this check the wait after the press could pass on a pixel that had the marker's
        // colour all along.
        QVERIFY(!isMarker(display().pixel(point)));
        const int x = point.x();
        const int y = point.y();
        m_source->sendTouchEvent(0, 1, &x, &y, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(isMarker(display().pixel(point)), 30000);
        const int none = -1;
        m_source->sendTouchEvent(1, 1, &none, &none, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!isMarker(display().pixel(point)), 30000);
    }

    void levelChangeReachesTheDevice()
    {
        QCOMPARE(m_source->setVideoLevel(2, 0, 144, 218, 0, 256, 5), 0);
        QTRY_COMPARE_WITH_TIMEOUT(stats().value(QStringLiteral("width")).toInt(), 144, 30000);
        QCOMPARE(stats().value(QStringLiteral("height")).toInt(), 218);
        QCOMPARE(stats().value(QStringLiteral("fps")).toInt(), 5);
        const auto reported = [this] {
            // Filled with a size other than the expected one, so a call that leaves the level
            // untouched can't pass for the right answer.
            VideoLevel level{2, 432, 768, 20, 15, 1024, 45, 3, 3, 0, 0};
            m_source->getVideoLevelResult(&level);
            return QSize(level.width, level.height);
        };
        QTRY_COMPARE_WITH_TIMEOUT(reported(), QSize(144, 218), 30000);

        // The display still holds 720 x 1280 pixels: the small stream is scaled up into it.
        const int frames = display().m_frames;
        m_source->sendKeyEvent(3, 115);
        QTRY_VERIFY_WITH_TIMEOUT(display().m_frames > frames, 30000);
        display().lockFrameBuffer();
        const QSize buffer(display().m_frameWidth, display().m_frameHeight);
        display().unlockFrameBuffer();
        QCOMPARE(buffer, QSize(720, 1280));
    }

    void standbyStopsVideoBytes()
    {
        m_source->screenCast(0);
        QTRY_VERIFY_WITH_TIMEOUT(!stats().value(QStringLiteral("streaming")).toBool(), 30000);
        // Read only once the hub reports the stream as stopped; bytes still going out before that
        // would spoil the comparison.
        const qint64 bytes = videoBytes();
        for (int i = 0; i < 10; ++i) {
            // The presses run from x = 100 to 100 + 9 * 40 = 460 and are never released, so the
            // last marker stays at (460, 700), the point checked below.
            const int x = 100 + i * 40;
            const int y = 700;
            m_source->sendTouchEvent(0, 1, &x, &y, nullptr);
        }
        m_source->sendKeyEvent(3, 115);
        // Ten touches and one key. Once all are logged the device has handled the input, so an
        // unchanged byte count means that it sent no video for it.
        QTRY_COMPARE_WITH_TIMEOUT(events(), 11, 30000);
        QVERIFY(isMarker(m_hub->currentScreen(QLatin1String(kPad)).pixel(460, 700))); // the screen changed
        QCOMPARE(videoBytes(), bytes);

        const int frames = display().m_frames;
        m_source->screenCast(3);
        QTRY_VERIFY_WITH_TIMEOUT(videoBytes() > bytes, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(display().m_frames > frames, 30000);
        // The press happened during standby, so its marker here shows that resuming brings the
        // current screen, not the one from before the pause.
        QTRY_VERIFY_WITH_TIMEOUT(isMarker(display().pixel(QPoint(460, 700))), 30000);
    }

    // Paused and tile-rate streams are pinged only as a sign of life, a few times a second, and the
    // library never counts their link as lost meanwhile; an interactive stream keeps the pings its
    // rate control reads.
    void pingsFollowTheStream_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("tileLevel");
        QTest::addColumn<int>("minPerSecond");
        QTest::addColumn<int>("maxPerSecond");
        QTest::newRow("paused") << 0 << false << 1 << 4;
        QTest::newRow("tile mode") << 1 << false << 0 << 4;
        QTest::newRow("tile level in interactive mode") << 3 << true << 0 << 4;
        QTest::newRow("interactive") << 3 << false << 10 << 1000;
    }
    void pingsFollowTheStream()
    {
        QFETCH(int, mode);
        QFETCH(bool, tileLevel);
        QFETCH(int, minPerSecond);
        QFETCH(int, maxPerSecond);
        if (tileLevel)
            m_source->setVideoLevel(2, 0, 144, 218, 0, 256, 5);
        m_source->screenCast(mode);
        const auto switched = [&] {
            const QJsonObject now = stats();
            if (mode == 0)
                return !now.value(QStringLiteral("streaming")).toBool();
            // Tile rows need at most 5 fps and the interactive row more than 5. With the tile
            // level in mode 3 the right side is false, so the wait lasts until the rate has
            // dropped to 5 or less.
            return now.value(QStringLiteral("streaming")).toBool() &&
                   (now.value(QStringLiteral("fps")).toInt() > 5) == (mode == 3 && !tileLevel);
        };
        QTRY_VERIFY_WITH_TIMEOUT(switched(), 30000);
        QTest::qWait(500); // the previous schedule's last ping
        const std::vector<int> states = listener().states();
        const auto pings = [this] { return qint64(stats().value(QStringLiteral("pingsSent")).toDouble()); };
        const qint64 before = pings();
        QElapsedTimer window;
        window.start();
        QTest::qWait(2500);
        const qint64 sent = pings() - before;
        // The measured time is used because a wait can overrun on a busy machine, which would
        // allow more pings.
        const double seconds = window.elapsed() / 1000.0;
        // Over 2.5 seconds a maximum of 4 allows 10 pings plus one at the window's edge. The lower
        // bound is halved to tolerate a slow machine: 10 a second asks for 12, 1 a second for 1,
        // and 0 asks for nothing.
        QVERIFY2(sent <= qint64(maxPerSecond * seconds) + 1, qPrintable(QString::number(sent)));
        QVERIFY2(sent >= qint64(minPerSecond * seconds / 2), qPrintable(QString::number(sent)));
        // Any state change in the window, such as a lost link followed by a reconnect, would
        // lengthen the list.
        QCOMPARE(listener().states(), states);
    }

    void rotationAndSensorRequestsReachTheClient()
    {
        QVERIFY(m_hub->rotate(QLatin1String(kPad)));
        // Waiting for 1 first makes the 0 below a real turn back and not a value left from the
        // start.
        QTRY_COMPARE_WITH_TIMEOUT(display().m_rotation.load(), 1, 30000);
        QVERIFY(m_hub->rotate(QLatin1String(kPad)));
        QTRY_COMPARE_WITH_TIMEOUT(display().m_rotation.load(), 0, 30000);

        QVERIFY(m_hub->requestCamera(QLatin1String(kPad), true));
        QTRY_COMPARE_WITH_TIMEOUT(int(listener().sensors().size()), 1, 30000);
        QCOMPARE(listener().sensors().front().type, 199);
        QCOMPARE(listener().sensors().front().state, 1);
        QVERIFY(m_hub->requestCamera(QLatin1String(kPad), false));
        QTRY_COMPARE_WITH_TIMEOUT(int(listener().sensors().size()), 2, 30000);
        QCOMPARE(listener().sensors().back().state, 0);
    }

    void reconnectsAfterTheDeviceRestarts()
    {
        const int frames = display().m_frames;
        m_hub->rebootDevice(QLatin1String(kPad));
        // The drop to 0 has to be seen first; otherwise the wait for 1 could be met by the old
        // connection.
        QTRY_COMPARE_WITH_TIMEOUT(stats().value(QStringLiteral("connections")).toInt(), 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stats().value(QStringLiteral("connections")).toInt(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(display().m_frames > frames, 30000);
        const std::vector<int> states = listener().states();
        QVERIFY(std::find(states.begin(), states.end(), int(SWDataSourceListener::StateReconnecting)) !=
                states.end());
        QCOMPARE(states.back(), int(SWDataSourceListener::StateConnected));

        // Input flows on the new connection.
        m_hub->clearEvents(QLatin1String(kPad));
        // The log was emptied just before, so the single event counted below is this key.
        m_source->sendKeyEvent(3, 158);
        QTRY_COMPARE_WITH_TIMEOUT(events(), 1, 30000);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestDeviceHubSwplay)
#include "tst_devicehub_swplay.moc"
