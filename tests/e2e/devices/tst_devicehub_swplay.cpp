/*
 * Runs a device hub inside the test process and drives it through SWPlayer and SWDataSource, then
 * compares what the hub recorded with what came back to the client side. init() gives each test a
 * new hub with one device, an open session and a first frame already shown; cleanup() takes it all
 * down. Input goes out through m_source and is read back from the hub's events and stats, while
 * video, rotation and sensor requests return through the display and the listener. Callbacks fill
 * those two while the test reads them, hence the mutex, the atomics and the frame-buffer lock, and
 * hence the polling QTRY macros.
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
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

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
    // Both overloads feed the same list, so a request is seen whichever one the library calls. The
    // last two arguments of the longer one are dropped.
    void onSensorRequest(int sensorType, int state, int, int) override { record(sensorType, state); }
    void onSensorRequest(int sensorType, int state) override { record(sensorType, state); }
    void onPlayInfo(const char*) override {}
    void onFileAnswer(int transferId, int status, int, const char* message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The message is copied into a std::string, so the record does not depend on the pointer
        // after the callback returns.
        m_files.push_back({transferId, status, message});
    }
    struct File
    {
        int id, status;
        std::string message;
    };
    // Returns a copy made under the lock, so a test can walk it while callbacks append. The list
    // only grows, so once it is not empty, a second call finds it not empty too.
    std::vector<File> files()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files;
    }
    void onConnectionStateChanged(int state, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // All states are kept in order of arrival: a short-lived one can still be found after the
        // next has replaced it.
        m_states.push_back(state);
    }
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
    std::mutex m_mutex;
    std::vector<Sensor> m_sensors;
    std::vector<int> m_states;
    std::vector<File> m_files;
};

// A display as the client's view uses it: 720 x 1280 BGRA, read under the frame-buffer lock.
class TestDisplay : public VideoDisplayWinBase
{
public:
    void onScreenRotation(int rotation) override { m_rotation = rotation; }
    void onNewFrame() override { ++m_frames; }
    // Gives 0 when there is no buffer yet or when the point lies beyond its right or bottom edge.
    QRgb pixel(const QPoint& p)
    {
        lockFrameBuffer();
        QRgb value = 0;
        if (m_frameBuffer && m_frameWidth > p.x() && m_frameHeight > p.y()) {
            // Four bytes a pixel and no padding between rows: at width 720 the point (360, 900)
            // starts at byte (900 * 720 + 360) * 4 = 2593440.
            const uint8_t* px = m_frameBuffer + (size_t(p.y()) * size_t(m_frameWidth) + size_t(p.x())) * 4;
            // The bytes lie in the order blue, green, red, so they are picked in reverse for qRgb.
            value = qRgb(px[2], px[1], px[0]);
        }
        unlockFrameBuffer();
        return value;
    }
    // -1 means that no rotation was reported yet, which keeps it apart from a reported 0. Only the
    // latest value is kept.
    std::atomic<int> m_rotation{-1};
    // Tests save this count and wait for a larger one to know that another frame came in.
    std::atomic<int> m_frames{0};
};
} // namespace

// The device hub driven through the streaming library, as the client drives it.
class TestDeviceHubSwplay : public QObject
{
    Q_OBJECT

private:
    static constexpr const char* kPad = "PAD-S";
    static constexpr const char* kSession = "session-s";

    DeviceHub* m_hub = nullptr;
    // Lives as long as the test object, so the hubs of successive tests share the directory.
    QTemporaryDir m_downloads;
    std::unique_ptr<RecordingListener> m_listener;
    std::unique_ptr<TestDisplay> m_display;
    std::shared_ptr<SWPlayer> m_player;
    std::shared_ptr<SWDataSource> m_source;

    // The pixel has been through lossy video, so each channel may be off by up to 47. For a marker
    // channel of 200, values from 153 to 247 pass.
    static bool isMarker(QRgb pixel)
    {
        const QColor marker = PhoneRenderer::touchMarkerColor();
        return qAbs(qRed(pixel) - marker.red()) < 48 && qAbs(qGreen(pixel) - marker.green()) < 48 &&
               qAbs(qBlue(pixel) - marker.blue()) < 48;
    }
    RecordingListener& listener() { return *m_listener; }
    TestDisplay& display() { return *m_display; }
    QJsonObject stats() const { return m_hub->stats(QLatin1String(kPad)); }
    qint64 videoBytes() const { return qint64(stats().value(QStringLiteral("videoBytes")).toDouble()); }
    int events() const { return m_hub->receivedEvents(QLatin1String(kPad)).size(); }

    // The interactive session start of the client's stream controller.
    void startSession()
    {
        // Listener and display are made first because the source and the player are given their
        // addresses. The player comes before the source, which needs its id.
        m_listener = std::make_unique<RecordingListener>();
        m_display = std::make_unique<TestDisplay>();
        m_player = std::make_shared<SWPlayer>();
        m_source = std::make_shared<SWDataSource>(m_player->getId(), &listener());
        // The hub was told to listen on port 0, so the real port has to be asked for. Pad code and
        // session must be the ones the validator in init() accepts.
        m_source->setLoginParams("127.0.0.1", m_hub->port(), 42, kSession, kPad, 0);
        m_source->setPlayParams("", -1, 0, 0, 0, 0, 0, 0, -1, -1, 3, 1, 0);
        m_source->setBusinessType(1);
        m_source->setVideoLevels(kLevels, 7);
        m_source->screenCast(3);
        m_source->setVideoLevel(0);
        m_player->setDataSource(m_source);
        // Fixes the output at 720 x 1280, so the pixel coordinates used in the tests hold whatever
        // size the stream has.
        display().setDstFormat(-1, 720, 1280, 0);
        m_player->setDisplay(&display());
        m_player->start();
    }

private slots:
    void init()
    {
        m_hub = new DeviceHub;
        // Port 0 lets the system pick a free port, so test runs side by side do not collide.
        QVERIFY(m_hub->listen(QHostAddress::LocalHost, 0));
        m_hub->setDownloads(m_downloads.path(), 64 * 1024 * 1024);
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Phone S"));
        m_hub->setSessionValidator(
            [](const QString& pad, const QString& session, const QString&, QString* reason) {
                *reason = QStringLiteral("no such session");
                return pad == QLatin1String(kPad) && session == QLatin1String(kSession);
            });
        startSession();
        // A first frame shows that login, streaming and decoding work, so the tests need not wait
        // for the session themselves.
        QTRY_VERIFY_WITH_TIMEOUT(display().m_frames > 0, 20000);
    }
    void cleanup()
    {
        // The order matters: the player lets go of the source and both are stopped before they are
        // released. Display and listener go after them, since their addresses were handed out, and
        // the hub goes last so that the client never runs against a deleted one.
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

    // Sends eight inputs of several kinds and compares the hub's whole event list, so a lost,
    // added, reordered or altered input fails.
    void inputArrivesExactly()
    {
        const int xs[2] = {10, 700};
        const int ys[2] = {20, 1270};
        const float pressures[2] = {0, 0};
        QCOMPARE(m_source->sendTouchEvent(0, 2, xs, ys, pressures), 0);
        // Action 1 carries -1 for both coordinates, and the expected list has them unchanged: no
        // layer may clamp or replace them.
        const int none = -1;
        QCOMPARE(m_source->sendTouchEvent(1, 1, &none, &none, pressures), 0);
        QCOMPARE(m_source->sendKeyEvent(3, 172), 0);
        QCOMPARE(m_source->sendKeyEvent(1, 30), 0);
        QCOMPARE(m_source->sendKeyEvent(2, 30), 0);
        const QByteArray text = QStringLiteral("héllo 你好").toUtf8();
        // The text is 13 bytes in UTF-8, so 14 are sent. The expected event has no trailing zero,
        // so it must be gone by the time the text is recorded.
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

        // Input crosses the network on its own time, so the count is awaited before the contents
        // are compared.
        QTRY_COMPARE_WITH_TIMEOUT(events(), 8, 30000);
        // The size of the JPEG depends on the encoder, so it is filled in from the bytes really
        // sent.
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
        // Both sides pass through QJsonDocument, which sorts the keys and drops the spacing, so
        // only the values and the order of events count.
        QCOMPARE(QJsonDocument(m_hub->receivedEvents(QLatin1String(kPad))).toJson(QJsonDocument::Compact),
                 QJsonDocument::fromJson(expected).toJson(QJsonDocument::Compact));
    }

    void fileIsStoredWholeBesideInput()
    {
        QByteArray file(5 * 1024 * 1024 + 3, Qt::Uninitialized);
        // A repeatable pattern in unsigned arithmetic, where overflow wraps: i = 100 gives 791900
        // >> 5 = 24746, stored as its low byte 170. Swapped or repeated pieces would change the
        // hash.
        for (int i = 0; i < file.size(); ++i)
            file[i] = char((quint32(i) * 7919u) >> 5);
        const int piece = SWDataSource::kMaxFilePieceBytes;
        QTRY_VERIFY_WITH_TIMEOUT(m_source->fileRoom() > 0, 20000); // open once logged in
        QCOMPARE(m_source->sendFileBegin(5, file.size(), "clip.bin"), 0);
        int sent = 0;
        int touches = 0;
        const int xs[1] = {360};
        const int ys[1] = {640};
        const float pressures[1] = {0};
        while (sent < file.size()) {
            const int n = std::min(piece, int(file.size()) - sent);
            if (m_source->sendFilePiece(5, file.constData() + sent, n) != 0) {
                // The lane is bounded: it refuses what does not fit (when the network is slower than
                // this loop), and the caller waits for room. The room is not checked right after the
                // refusal: the network thread may already have freed some.
                QTRY_VERIFY_WITH_TIMEOUT(m_source->fileRoom() >= n + 12, 20000);
                // sent has not moved, so the same piece is offered again.
                continue;
            }
            sent += n;
            if (touches < 8) { // input sent while pieces wait goes out beside them
                QCOMPARE(m_source->sendTouchEvent(touches % 2 == 0 ? 0 : 1, 1, xs, ys, pressures), 0);
                ++touches;
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_source->sendFileEnd(5) == 0, 20000);
        // Answers with another status may come earlier, so the wait looks at the newest one. The
        // empty check comes first because back() needs an element.
        QTRY_VERIFY_WITH_TIMEOUT(!listener().files().empty() && listener().files().back().status == 2, 30000);
        QCOMPARE(listener().files().back().message, std::string("clip.bin"));
        // Compared with touches and not with 8, since a large piece size could finish the file in
        // fewer than eight pieces.
        QCOMPARE(events(), touches);
        const QJsonArray stored = m_hub->downloads(QLatin1String(kPad));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][QStringLiteral("sha256")].toString().toLatin1(),
                 QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
    }

    void touchShowsInTheDisplay()
    {
        const QPoint point(360, 900);
        // Checked before the touch: a screen that already had this colour here would make the next
        // wait pass for nothing.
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
            // Starts with a size other than the expected one, so a struct that was left untouched
            // cannot pass for 144 x 218.
            VideoLevel level{2, 432, 768, 20, 15, 1024, 45, 3, 3, 0, 0};
            m_source->getVideoLevelResult(&level);
            return QSize(level.width, level.height);
        };
        QTRY_COMPARE_WITH_TIMEOUT(reported(), QSize(144, 218), 30000);

        // The display still holds 720 x 1280 pixels: the small stream is scaled up into it.
        const int frames = display().m_frames;
        // A still screen may bring no new frame, so a key is sent to cause one. The count is saved
        // first, so a quick frame is not missed.
        m_source->sendKeyEvent(3, 115);
        QTRY_VERIFY_WITH_TIMEOUT(display().m_frames > frames, 30000);
        // Width and height are read under one lock, so they belong together.
        display().lockFrameBuffer();
        const QSize buffer(display().m_frameWidth, display().m_frameHeight);
        display().unlockFrameBuffer();
        QCOMPARE(buffer, QSize(720, 1280));
    }

    void standbyStopsVideoBytes()
    {
        m_source->screenCast(0);
        // The mode change takes effect later on the hub; a byte count taken before that could
        // still grow.
        QTRY_VERIFY_WITH_TIMEOUT(!stats().value(QStringLiteral("streaming")).toBool(), 30000);
        const qint64 bytes = videoBytes();
        for (int i = 0; i < 10; ++i) {
            // x runs from 100 to 460 in steps of 40, so the last marker lies at (460, 700), where
            // the pixels are checked below.
            const int x = 100 + i * 40;
            const int y = 700;
            m_source->sendTouchEvent(0, 1, &x, &y, nullptr);
        }
        m_source->sendKeyEvent(3, 115);
        // Ten touches and one key. Once all are recorded, the hub has handled everything that
        // might have caused video, and the byte count can be compared.
        QTRY_COMPARE_WITH_TIMEOUT(events(), 11, 30000);
        QVERIFY(isMarker(m_hub->currentScreen(QLatin1String(kPad)).pixel(460, 700))); // the screen changed
        QCOMPARE(videoBytes(), bytes);

        const int frames = display().m_frames;
        m_source->screenCast(3);
        QTRY_VERIFY_WITH_TIMEOUT(videoBytes() > bytes, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(display().m_frames > frames, 30000);
        // This marker was set while the stream was off, so seeing it shows that a resumed stream
        // brings the current screen.
        QTRY_VERIFY_WITH_TIMEOUT(isMarker(display().pixel(QPoint(460, 700))), 30000);
    }

    void rotationAndSensorRequestsReachTheClient()
    {
        // rotate() switches to 1 and then back to 0. The first value is awaited before the second
        // call, which would otherwise overwrite it unseen.
        QVERIFY(m_hub->rotate(QLatin1String(kPad)));
        QTRY_COMPARE_WITH_TIMEOUT(display().m_rotation.load(), 1, 30000);
        QVERIFY(m_hub->rotate(QLatin1String(kPad)));
        QTRY_COMPARE_WITH_TIMEOUT(display().m_rotation.load(), 0, 30000);

        QVERIFY(m_hub->requestCamera(QLatin1String(kPad), true));
        QTRY_COMPARE_WITH_TIMEOUT(int(listener().sensors().size()), 1, 30000);
        // The camera request arrives as sensor type 199, with state 1 for true and 0 for false.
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
        // The old connection counts as 1 right after the call, so waiting for 1 alone could pass
        // before the restart has begun. The drop to 0 has to be seen first.
        QTRY_COMPARE_WITH_TIMEOUT(stats().value(QStringLiteral("connections")).toInt(), 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stats().value(QStringLiteral("connections")).toInt(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(display().m_frames > frames, 30000);
        // One copy serves all the checks below; begin() and end() of two separate calls would
        // belong to different vectors.
        const std::vector<int> states = listener().states();
        QVERIFY(std::find(states.begin(), states.end(), int(SWDataSourceListener::StateReconnecting)) !=
                states.end());
        QCOMPARE(states.back(), int(SWDataSourceListener::StateConnected));

        // Input flows on the new connection.
        m_hub->clearEvents(QLatin1String(kPad));
        // The events were just cleared, so a count of 1 can only come from this key.
        m_source->sendKeyEvent(3, 158);
        QTRY_COMPARE_WITH_TIMEOUT(events(), 1, 30000);
    }
};

QTEST_MAIN(TestDeviceHubSwplay)
#include "tst_devicehub_swplay.moc"
