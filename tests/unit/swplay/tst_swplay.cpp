// The streaming library against a small in-test device over real loopback TCP, with real H.264
// streams from libx264: login, frames, input, malformed bytes, broken video and reconnection.

#include "h264testencoder.h"
#include "networkloop.h"
#include "steadyclock.h"
#include "swplay/swdatasource.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/swplayer.h"
#include "swplay/swruntime.h"
#include "swplay/swsendbatch.h"
#include "swplay/videodisplaywinbase.h"
#include "swplay/wire/encoder.h"
#include "testdevice.h"
#include "testpattern.h"
#include "transport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

Q_DECLARE_METATYPE(swwire::DecodeError)

namespace {

// Upper limit in milliseconds for the waits. The QTRY macros return as soon as their condition
// holds, so a passing test does not spend this time; it only sets how long a failing one takes.
constexpr int kWait = 15000;

// The tests rely on these rows by index. Width, height and frame rate are the second to fourth
// values and the bitrate is the sixth, so row 3 goes over the wire as StreamLevel{576, 1024, 2048,
// 20}. Changing a row means changing the numbers expected in the login, input and rate tests.
const VideoLevel kLevels[7] = {
    {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50}, {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50},
    {2, 720, 1280, 25, 15, 4096, 100, 0, 0, 100, 50}, {2, 576, 1024, 20, 10, 2048, 100, 0, 0, 100, 50},
    {2, 480, 848, 15, 15, 1024, 100, 0, 0, 100, 50},  {2, 240, 424, 15, 15, 512, 100, 0, 0, 100, 50},
    {2, 144, 218, 5, 1, 256, 100, 0, 0, 100, 50}};

// Timestamp for the Video messages, in microseconds of the steady clock, which never jumps back
// when the system time is set.
uint64_t nowUs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemorySanitized = true; // freed memory stays resident in the sanitizer's quarantine
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemorySanitized = true;
#else
constexpr bool kMemorySanitized = false;
#endif
#else
constexpr bool kMemorySanitized = false;
#endif

// Resident memory of this process in bytes (0 where /proc is missing).
qint64 residentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages: 2500 pages of 4096 bytes give
    // 10,240,000 bytes.
    return fields.size() > 1 ? fields[1].toLongLong() * qint64(sysconf(_SC_PAGESIZE)) : 0;
}

QByteArray hex(const char* text)
{
    // The spaces in the text only group the digits for the reader: "5357 12 00" becomes four
    // bytes.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Keeps a history of every callback it overrides. Callbacks append under m_mutex and the list
// getters return copies made under it, so the test's thread can compare a result while the library
// goes on reporting.
class TestListener : public SWDataSourceListener
{
public:
    void onSensorRequest(int type, int state, int width, int height) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sensors.push_back({type, state, width, height});
    }
    void onSensorRequest(int type, int state) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sensors.push_back({type, state, -2, -2}); // -2: the two-value form
    }
    void onPlayInfo(const char* json) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied into a std::string, so the pointer has to be valid only for the length of the
        // call.
        m_infos.emplace_back(json);
    }
    void onConnectionStateChanged(int state, int reason) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states.push_back({state, reason});
    }
    void onLoginRefused(int reason, const char* message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refusals.emplace_back(reason, message);
    }
    void onVideoLevelChanged(int row, int, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rows.push_back(row);
    }
    void onClipboardText(const char* utf8, size_t size) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Built from pointer and size, so zero bytes inside the text are kept;
        // clipboardTextReachesTheListener() depends on it.
        m_clipboards.emplace_back(utf8, size);
    }

    // Searches the whole history, not the present state: once a reconnect was reported this stays
    // true after the next login. Use count() to wait for a second login and lastState() for the
    // present. The default reason INT32_MIN means any reason; it has to lie outside the real ones,
    // since the tests look for -1 and -2 as reasons.
    bool hasState(int state, int reason = INT32_MIN) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& s : m_states) {
            if (s[0] == state && (reason == INT32_MIN || s[1] == reason)) {
                return true;
            }
        }
        return false;
    }
    int count(int state) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(std::count_if(m_states.begin(), m_states.end(),
                                 [state](const auto& s) { return s[0] == state; }));
    }
    int lastState() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states.empty() ? 0 : m_states.back()[0];
    }
    std::vector<std::array<int, 4>> sensors() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sensors;
    }
    std::vector<std::string> infos() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_infos;
    }
    std::vector<int> rows() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rows;
    }
    std::vector<std::pair<int, std::string>> refusals() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_refusals;
    }
    std::vector<std::string> clipboards() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_clipboards;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::array<int, 4>> m_sensors;
    std::vector<std::string> m_infos;
    std::vector<std::array<int, 2>> m_states;
    std::vector<int> m_rows;
    std::vector<std::pair<int, std::string>> m_refusals;
    std::vector<std::string> m_clipboards;
};

// Counts the frames announced to it and can be made to stall. The pixels themselves are in the
// base class's frame buffer, which has its own lock; m_mutex guards only the gate, the count and
// the rotations.
class TestDisplay : public VideoDisplayWinBase
{
public:
    void onScreenRotation(int rotation) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rotations.push_back(rotation);
    }
    void onNewFrame() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A shut gate holds the calling thread inside the callback, which is how a slow display is
        // played. wait() gives up m_mutex meanwhile, so notices() and setGateOpen() still get in.
        // The frame is counted only once the gate lets it through.
        m_gateChanged.wait(lock, [this] { return m_gateOpen; });
        ++m_notices;
    }

    int notices() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices;
    }
    std::vector<int> rotations() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rotations;
    }
    void setGateOpen(bool open)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = open;
        m_gateChanged.notify_all();
    }
    // B, G, R, A of the current frame at (x, y); all -1 before the first frame.
    std::array<int, 4> pixel(int x, int y)
    {
        lockFrameBuffer();
        std::array<int, 4> p{-1, -1, -1, -1};
        if (m_frameBuffer != nullptr) {
            // Rows follow each other without padding, four bytes a pixel: (360, 640) in a frame
            // 720 wide is at (640 * 720 + 360) * 4 = 1,844,640. Nothing checks the range, so x and
            // y must lie inside the frame.
            const uint8_t* px = m_frameBuffer + (size_t(y) * size_t(m_frameWidth) + size_t(x)) * 4;
            p = {px[0], px[1], px[2], px[3]};
        }
        unlockFrameBuffer();
        return p;
    }
    QSize frameSize()
    {
        lockFrameBuffer();
        const QSize s(m_frameWidth, m_frameHeight);
        unlockFrameBuffer();
        return s;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_gateChanged;
    bool m_gateOpen = true;
    int m_notices = 0;
    std::vector<int> m_rotations;
};

// One client session the way the stream controller sets it up.
struct Session
{
    // The source and the player are given plain pointers to the listener and the display. Members
    // are destroyed in reverse order, so these two must stay declared first to outlive the objects
    // that call them.
    TestListener listener;
    TestDisplay display;
    std::shared_ptr<SWPlayer> player = std::make_shared<SWPlayer>();
    std::shared_ptr<SWDataSource> source;

    // A tile session asks for the small fixed stream of a group tile; any other is interactive.
    explicit Session(quint16 port, bool tile = false)
    {
        source = std::make_shared<SWDataSource>(player->getId(), &listener);
        source->setLoginParams("127.0.0.1", port, 42, "session-x", "PAD-1", 0);
        source->setPlayParams("", -1, 0, 0, 0, 0, 0, 0, -1, -1, 3, 1, 0);
        source->setBusinessType(1);
        source->setVideoLevels(kLevels, 7);
        source->screenCast(3);
        // With 0 no fixed row is asked for: the level is automatic and the login starts from row 1
        // of the table.
        source->setVideoLevel(0);
        if (tile) {
            // Replaces the automatic level by 144 x 218 at 256 kbit/s and 5 frames a second, the
            // same values as the last row of the table.
            source->setVideoLevel(2, 0, 144, 218, 0, 256, 5);
        }
        player->setDataSource(source);
        display.setDstFormat(-1, 720, 1280, 0);
        // Set before start(), so that the first picture already has a display to go to.
        player->setDisplay(&display);
        player->start();
    }
    ~Session()
    {
        // Comes before everything else: a thread still held in onNewFrame() by a shut gate could
        // never finish, and the stops below have to end its work before the display is destroyed.
        display.setGateOpen(true);
        source->screenCast(0);
        player->detachDataSource();
        player->stop();
        source->stop();
    }
};

// Threads of this process (0 where /proc is missing).
int threadCount()
{
    // Linux keeps one directory per thread in /proc/self/task; "." and ".." must not be counted
    // with them.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Colours as the test streams send them, and whether a B,G,R,A pixel shows them.
bool looksLike(const std::array<int, 4>& bgra, int r, int g, int b)
{
    // The pixel is in B, G, R, A order, so red is compared with index 2. Lossy coding and colour
    // conversion shift the values, hence the margin: full blue passes from 216 up. The -1 values
    // that pixel() gives before the first frame fail on the alpha.
    return std::abs(bgra[2] - r) < 40 && std::abs(bgra[1] - g) < 40 && std::abs(bgra[0] - b) < 40 &&
           bgra[3] == 255;
}

} // namespace

// Each test runs the real client library in this process against a TestDevice. The device lives on
// the test's main thread and acts only while the event loop turns, so a test must wait with the
// QTRY macros or qWait(); a plain sleep or a blocking wait would stop the device as well.
class TestSwplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void transportWaitsForSocketOrWakeUp();
    void loginSendsValuesAndAsksForKeyFrame();
    void refusalLeadsToRetries();
    void onePacketOneFrame();
    void newestFrameReplacesUnread();
    void slowDisplayDropsBacklog();
    void smallStreamIsScaledUp();
    void inputArrivesInOrder();
    void playInfoReportsDelay();
    void lowDeviceRateLowersTheLevel();
    void rotationAndSensorRequests();
    void clipboardTextReachesTheListener();
    void malformedBytesEndConnection_data();
    void malformedBytesEndConnection();
    void corruptVideoAsksForKeyFrame();
    void killedDeviceReconnectsAndDropsSends();
    void deviceThatNeverReadsIsDropped_data();
    void deviceThatNeverReadsIsDropped();
    void stopEndsCallbacks();
    void badArgumentsAreRefused();
    void displayCanBeDetachedWhileStreaming();
    void sessionsRestartWhileStreaming();
    void tileLinksShareFixedThreads();
    void pausedTileResumesWithAKeyFrame();
    void pollerFollowsSocketsThatCloseAndReopen();
    void sendBatchWakesEachLoopTwiceAtMost();

private:
    std::vector<uint8_t> encodeSolid(int r, int g, int b, bool key);
    bool connectSession(Session& session);
    bool connectSession(Session& session, const TestDevice& device);
    QString logText() const;

    QTemporaryDir m_logDir;
    std::unique_ptr<TestDevice> m_device;
    // Frames encoded without the key flag build on the frames before them, so the encoder carries
    // the state of one stream. init() makes a new one for every test.
    std::unique_ptr<swtesting::H264TestEncoder> m_encoder;
    std::unique_ptr<swtesting::TestPattern> m_picture;
};

void TestSwplay::initTestCase()
{
    QVERIFY(m_logDir.isValid());
    QCOMPARE(SWRuntime::getInstance()->init(2, m_logDir.path().toUtf8().constData()), 0);
}

void TestSwplay::init()
{
    // The log opened again for every test: its repeated lines are counted from here, so that the
    // lines of earlier tests hold none of this test's back.
    QCOMPARE(SWRuntime::getInstance()->init(2, m_logDir.path().toUtf8().constData()), 0);
    m_device = std::make_unique<TestDevice>();
    QVERIFY(m_device->listen());
    m_encoder = std::make_unique<swtesting::H264TestEncoder>(720, 1280, 30, 4000);
    QVERIFY(m_encoder->valid());
    m_picture = std::make_unique<swtesting::TestPattern>(720, 1280);
}

void TestSwplay::cleanup()
{
    // The test's sessions are its local variables and have stopped by now, so the device goes
    // after its clients.
    m_device.reset();
}

std::vector<uint8_t> TestSwplay::encodeSolid(int r, int g, int b, bool key)
{
    // Draws into the shared picture and encodes it as the next frame of the one stream. The order
    // of the calls is therefore the decoding order, even when the frames are sent later or not at
    // all.
    m_picture->fillSolid(uint8_t(r), uint8_t(g), uint8_t(b));
    return m_encoder->encode(*m_picture, key);
}

bool TestSwplay::connectSession(Session& session)
{
    return connectSession(session, *m_device);
}

bool TestSwplay::connectSession(Session& session, const TestDevice& device)
{
    // Waits for both ends, because the client may report the connection before or after the device
    // has handled the hello. It returns false at the time limit instead of failing, so callers
    // wrap it in QVERIFY. The listener's part looks at the history and stays true after a first
    // login; this function is therefore no test for a reconnect.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kWait) {
        if (session.listener.hasState(SWDataSourceListener::StateConnected) && device.loggedIn()) {
            return true;
        }
        QTest::qWait(10);
    }
    return false;
}

QString TestSwplay::logText() const
{
    QString text;
    // All logs that match are joined, so the checks do not depend on the number of files or on
    // their full names.
    const QStringList logs = QDir(m_logDir.path()).entryList({"swplay-*.log"}, QDir::Files);
    for (const QString& name : logs) {
        QFile file(m_logDir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            text += QString::fromUtf8(file.readAll());
        }
    }
    return text;
}

void TestSwplay::transportWaitsForSocketOrWakeUp()
{
    using swplay::Connector;
    using swplay::Poller;
    using swplay::Transport;
    Poller poller;
    QVERIFY(poller.valid());
    std::vector<Poller::Event> events;
    // A wake-up before the wait ends it at once; one from another thread ends a wait under way.
    poller.wake();
    QVERIFY(poller.wait(events, 30000));
    // The delay makes it likely that the wait below has begun when the wake-up comes. If it has
    // not, the wake-up is kept for it, so the test passes in either order and only needs far less
    // than the 30 seconds.
    std::thread waker([&poller] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        poller.wake();
    });
    QVERIFY(poller.wait(events, 30000));
    waker.join();
    QVERIFY(events.empty());
    // Whether the last wait reported the transport, and how.
    int owner = 0;
    // Events carry the address given to watch() as their owner, so the variable owner serves only
    // as an identity and its value is never read. The ready bits of all matching events are
    // combined; 0 means that the wait ended for another reason.
    const auto readyOf = [&] {
        int ready = 0;
        for (const Poller::Event& event : events) {
            ready |= event.owner == &owner ? event.ready : 0;
        }
        return ready;
    };

    // Connects through the wait: a refused port fails with a reason, an open one connects.
    Transport transport;
    auto connect = [&](quint16 port) {
        Connector connector;
        Connector::State state = connector.start(transport, "127.0.0.1", port, kWait, swplay::steadyNowMs());
        // A connect that does not block is finished when its socket becomes writable, hence the
        // watch for writing. Each wait is no longer than the connector asks for, and step() is
        // called even if nothing was ready, so that it can act on the time that has passed.
        while (state == Connector::State::Connecting) {
            poller.watch(&owner, &transport, true);
            poller.wait(events, connector.waitMs(swplay::steadyNowMs()));
            state = connector.step((readyOf() & Poller::Writable) != 0, swplay::steadyNowMs());
        }
        return state == Connector::State::Connected;
    };
    // Listening for a moment and closing again yields a port number on which nobody listens, so
    // the connect is refused quickly and does not run into its time limit.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    QVERIFY(!connect(closedPort));
    QVERIFY(transport.error() != 0);
    QVERIFY(!transport.connected());
    // This works although the loop above never turns the device's event loop: the system completes
    // the handshake for a listening socket by itself.
    QVERIFY(connect(m_device->port()));

    // Bytes both ways: the hello out, the device's accept in once the socket is readable.
    swwire::Hello hello;
    hello.sessionId = "s";
    hello.padCode = "p";
    const std::vector<uint8_t> bytes = swwire::encode(hello);
    size_t written = 0;
    QCOMPARE(int(transport.write(bytes.data(), bytes.size(), written)), int(Transport::IoResult::Ok));
    QCOMPARE(written, bytes.size());
    swwire::Decoder decoder;
    std::vector<swwire::Message> received;
    // Polls without blocking, because the device answers on this same thread and needs its event
    // loop to turn between the tries; QTRY does that. The decoder and the received list live
    // outside the lambda, so an answer that comes in pieces over several reads is still put
    // together.
    auto readSome = [&] {
        uint8_t buffer[256];
        size_t n = 0;
        poller.watch(&owner, &transport, false);
        poller.wait(events, 0);
        if ((readyOf() & Poller::Readable) != 0 &&
            transport.read(buffer, sizeof buffer, n) == Transport::IoResult::Ok) {
            decoder.feed(buffer, n, received);
        }
        return !received.empty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(readSome(), kWait);
    QVERIFY(std::holds_alternative<swwire::Accept>(received[0]));
}

void TestSwplay::loginSendsValuesAndAsksForKeyFrame()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    const auto hellos = m_device->receivedOf<swwire::Hello>();
    QCOMPARE(hellos.size(), size_t(1));
    const swwire::Hello& hello = hellos[0];
    QCOMPARE(hello.version, swwire::kProtocolVersion);
    QCOMPARE(hello.userId, 42);
    QCOMPARE(hello.sessionId, std::string("session-x"));
    QCOMPARE(hello.padCode, std::string("PAD-1"));
    QCOMPARE(hello.businessType, 1);
    QCOMPARE(hello.castMode, uint8_t(3));
    QVERIFY(hello.level == (swwire::StreamLevel{720, 1280, 6144, 25})); // automatic starts at row 1
    // playValues holds the numbers passed to setPlayParams() after its leading string, counted
    // from 0. In Session index 0 is the first -1, index 9 is the 3 and index 10 the 1 behind it.
    QCOMPARE(hello.playValues[0], -1);
    QCOMPARE(hello.playValues[9], 3);
    QCOMPARE(hello.playValues[10], 1);
    QVERIFY(hello.features & swwire::kFeatureFileTransfer); // the client reads file answers
    QVERIFY(hello.features & swwire::kFeatureDeviceSound);  // and plays sound
    QTRY_VERIFY_WITH_TIMEOUT(!m_device->receivedOf<swwire::KeyFrameRequest>().empty(), kWait);
    QCOMPARE(m_device->receivedOf<swwire::KeyFrameRequest>()[0].reason,
             uint8_t(swwire::KeyFrameReason::Start));
    QVERIFY(!logText().contains("session-x")); // the session id is a secret and never logged
}

void TestSwplay::refusalLeadsToRetries()
{
    m_device->setLogin(TestDevice::Login::Refuse, uint16_t(swwire::RefuseReason::BadSession));
    Session session(m_device->port());
    QTRY_VERIFY_WITH_TIMEOUT(m_device->hellos() >= 3, kWait);
    // The state's reason is 0x200 plus the device's own reason, here 0x203 or 515. The refusal
    // notice and the log line carry the plain 3.
    QVERIFY(session.listener.hasState(SWDataSourceListener::StateReconnecting, 0x200 + 3));
    QVERIFY(!session.listener.hasState(SWDataSourceListener::StateConnected));
    const auto refusals = session.listener.refusals();
    // The third hello shows that two refusals have been dealt with; the answer to the third may
    // still be on its way, so only two notices can be demanded.
    QVERIFY(refusals.size() >= 2); // one notice per refused attempt, with the device's reason and text
    QCOMPARE(refusals[0].first, int(swwire::RefuseReason::BadSession));
    QCOMPARE(refusals[0].second, std::string("refused by the test"));
    QVERIFY(logText().contains("login refused, reason 3"));
    for (const swwire::Hello& hello : m_device->receivedOf<swwire::Hello>()) {
        QCOMPARE(hello.sessionId, std::string("session-x")); // every retry logs in with the same values
    }
    QCOMPARE(session.source->sendKeyEvent(3, 172), -1); // never logged in: input is dropped
}

void TestSwplay::onePacketOneFrame()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 12; ++i) {
        const int* c = colours[i % 4];
        m_device->send(swwire::Video{nowUs(), i == 0, encodeSolid(c[0], c[1], c[2], i == 0)});
        // Sending the next packet only after this one was shown proves that no decoding delay
        // holds a picture back: a decoder that waited for a later packet would time out here at
        // the first frame.
        QTRY_COMPARE_WITH_TIMEOUT(session.display.notices(), i + 1, kWait);
        QVERIFY2(looksLike(session.display.pixel(360, 640), c[0], c[1], c[2]),
                 qPrintable(QString::number(i)));
        QCOMPARE(session.display.frameSize(), QSize(720, 1280));
    }
    // Gives a surplus notice time to turn up; without the pause the exact count would prove
    // little.
    QTest::qWait(100);
    QCOMPARE(session.display.notices(), 12); // nothing extra, nothing held back
}

void TestSwplay::newestFrameReplacesUnread()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    // Nobody reads the frames; each new one must replace the last, leaving the newest current.
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(255, 0, 0, true)});
    m_device->send(swwire::Video{nowUs(), false, encodeSolid(0, 255, 0, false)});
    m_device->send(swwire::Video{nowUs(), false, encodeSolid(0, 0, 255, false)});
    // All three notices come although no one reads the buffer between them, so an unread frame
    // must not block the next one.
    QTRY_COMPARE_WITH_TIMEOUT(session.display.notices(), 3, kWait);
    QVERIFY(looksLike(session.display.pixel(10, 10), 0, 0, 255));
}

void TestSwplay::slowDisplayDropsBacklog()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(255, 0, 0, true)});
    QTRY_COMPARE_WITH_TIMEOUT(session.display.notices(), 1, kWait);
    // Forgets the request sent at the start, so that the first one found below was caused by the
    // stall.
    m_device->clear();

    // The display stalls while 60 frames arrive: the backlog is dropped, not queued.
    session.display.setGateOpen(false);
    for (int i = 0; i < 60; ++i) {
        m_device->send(swwire::Video{nowUs(), false, encodeSolid(0, 255, 0, false)});
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_device->receivedOf<swwire::KeyFrameRequest>().empty(), kWait);
    QCOMPARE(m_device->receivedOf<swwire::KeyFrameRequest>()[0].reason,
             uint8_t(swwire::KeyFrameReason::DecoderError));
    session.display.setGateOpen(true);
    // The frames after a gap refer to pictures that were never decoded, so only a key frame can
    // bring the picture back. Its blue differs from the red and green sent before, which tells it
    // from a late frame of the backlog.
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(0, 0, 255, true)});
    QTRY_VERIFY_WITH_TIMEOUT(looksLike(session.display.pixel(10, 10), 0, 0, 255), kWait);
    QVERIFY(session.display.notices() < 30); // at most the bounded backlog was shown
}

void TestSwplay::smallStreamIsScaledUp()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    // Start values that match no row of the table, so the checks below can tell which columns the
    // call writes and which it leaves alone.
    VideoLevel level{2, 432, 768, 20, 15, 1024, 45, 3, 3, 0, 0};
    QCOMPARE(session.source->getVideoLevelResult(&level), 0);
    QCOMPARE(level.width, 720); // the requested row until the device reports its stream
    QCOMPARE(level.height, 1280);

    QCOMPARE(session.source->setVideoLevel(2, 0, 144, 218, 0, 256, 5), 0);
    m_device->send(swwire::PlayInfo{{144, 218, 256, 5}});
    // The comma expression asks again at every try, because the device's report arrives some time
    // after send() returned.
    QTRY_VERIFY_WITH_TIMEOUT((session.source->getVideoLevelResult(&level), level.width == 144), kWait);
    QCOMPARE(level.height, 218);
    QCOMPARE(level.fps, 20); // other columns are left as they were
    QCOMPARE(level.bitrateKbps, 1024);

    // A stream of its own size needs its own encoder; the one of the test fixture is set up for
    // 720 x 1280.
    swtesting::H264TestEncoder small(144, 218, 5, 256);
    swtesting::TestPattern picture(144, 218);
    picture.fillSolid(0, 255, 0);
    m_device->send(swwire::Video{nowUs(), true, small.encode(picture, true)});
    QTRY_COMPARE_WITH_TIMEOUT(session.display.notices(), 1, kWait);
    QCOMPARE(session.display.frameSize(), QSize(720, 1280));
    // A point near the lower right corner, far outside 144 x 218: it is green only if the picture
    // was scaled to the whole display and not copied into a corner.
    QVERIFY(looksLike(session.display.pixel(700, 1270), 0, 255, 0));
}

void TestSwplay::inputArrivesInOrder()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    QTRY_VERIFY_WITH_TIMEOUT(!m_device->receivedOf<swwire::KeyFrameRequest>().empty(), kWait);
    // The key frame request of the login has been awaited first; if it came after this line it
    // would shift every index of the comparison below.
    m_device->clear();

    const int xs[2] = {100, 300};
    const int ys[2] = {200, 400};
    // Pressure travels in thousandths, so 0.5 arrives as 500. With a null array, as in the next
    // call, it arrives as 0.
    const float pressures[2] = {0.0f, 0.5f};
    QCOMPARE(session.source->sendTouchEvent(0, 2, xs, ys, pressures), 0);
    const int none = -1;
    QCOMPARE(session.source->sendTouchEvent(1, 1, &none, &none, nullptr), 0);
    QCOMPARE(session.source->sendKeyEvent(1, 30), 0);
    QCOMPARE(session.source->sendKeyEvent(2, 30), 0);
    QCOMPARE(session.source->sendKeyEvent(3, 0), 0); // keep-alive
    const QByteArray text = QString::fromUtf8("h\xc3\xa9llo \xe4\xbd\xa0").toUtf8();
    // The size includes the terminating zero, but the message expected below is the text without
    // it.
    QCOMPARE(session.source->sendInputString(text.constData(), text.size() + 1), 0); // with its zero
    QCOMPARE(session.source->sendPicture("\xff\xd8\xff\xd9", 4), 0);
    QCOMPARE(session.source->sendAudio(1, "\x01\x02\x03", 3), 0);
    QCOMPARE(session.source->screenCast(0), 0);
    QCOMPARE(session.source->screenCast(3), 0);
    QCOMPARE(session.source->setVideoLevel(3), 0);
    QCOMPARE(session.source->setVideoLevel(2, 0, 144, 218, 0, 256, 5), 0);
    QCOMPARE(session.source->setVideoLevel(7), -1);               // outside the table: nothing sent
    QCOMPARE(session.source->sendInputString("\xc3\x28", 2), -1); // invalid UTF-8: nothing sent
    QCOMPARE(session.source->sendKeyEvent(4, 30), -1);

    using namespace swwire;
    // Twelve accepted calls give fifteen messages: resuming the cast and each of the two level
    // changes are followed by a key frame request with their own reason. The three refused calls
    // must leave no trace between them.
    const std::vector<Message> expected = {
        Touch{0, {{100, 200, 0}, {300, 400, 500}}},
        Touch{1, {{-1, -1, 0}}},
        Key{1, 30},
        Key{2, 30},
        Key{3, 0},
        Text{text.toStdString()},
        Picture{{0xff, 0xd8, 0xff, 0xd9}},
        Audio{1, {1, 2, 3}},
        ScreenCast{0},
        ScreenCast{3},
        KeyFrameRequest{uint8_t(KeyFrameReason::Resume)},
        swwire::VideoLevel{{576, 1024, 2048, 20}},
        KeyFrameRequest{uint8_t(KeyFrameReason::LevelChange)},
        swwire::VideoLevel{{144, 218, 256, 5}},
        KeyFrameRequest{uint8_t(KeyFrameReason::LevelChange)},
    };
    QTRY_COMPARE_WITH_TIMEOUT(m_device->received().size(), expected.size(), kWait);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Comparing the encoded bytes covers every field of a message and its type at once,
        // whatever the type is.
        QVERIFY2(encode(m_device->received()[i]) == encode(expected[i]), qPrintable(QString::number(i)));
    }
}

void TestSwplay::playInfoReportsDelay()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    QTRY_VERIFY_WITH_TIMEOUT(session.listener.infos().size() >= 2, kWait);
    const QJsonObject info =
        QJsonDocument::fromJson(QByteArray::fromStdString(session.listener.infos()[0])).object();
    QVERIFY(info.contains("delayTime"));
    // toInt() falls back to -1, so a delay that is not a number fails here as well.
    QVERIFY(info.value("delayTime").toInt(-1) >= 0);
    QCOMPARE(info.value("width").toInt(), 720);
}

void TestSwplay::lowDeviceRateLowersTheLevel()
{
    // Pings answered late (a long path) are no reason to step down; the device's own rate is.
    m_device->setPongDelay(300);
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    // Several reports have to pass with the slow pongs in effect before an unchanged level means
    // anything; a step down caused by them would show up in rows().
    QTRY_VERIFY_WITH_TIMEOUT(session.listener.infos().size() >= 3, kWait);
    QVERIFY(session.listener.rows().empty());
    // The device's controller settled at 1.5 Mbit/s: the next size's 2 Mbit/s row suits it, past the
    // 4 Mbit/s row of the same size.
    m_device->send(swwire::PlayInfo{{720, 1280, 1500, 25}});
    QTRY_VERIFY_WITH_TIMEOUT(!session.listener.rows().empty(), kWait);
    QCOMPARE(session.listener.rows()[0], 3);
    QTRY_VERIFY_WITH_TIMEOUT(!m_device->receivedOf<swwire::VideoLevel>().empty(), kWait);
    QVERIFY(m_device->receivedOf<swwire::VideoLevel>()[0].level ==
            (swwire::StreamLevel{576, 1024, 2048, 20}));
}

void TestSwplay::rotationAndSensorRequests()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    m_device->send(swwire::Rotation{1});
    m_device->send(swwire::SensorRequest{199, 1, 640, 480});
    m_device->send(swwire::SensorRequest{212, 0, 0, 0});
    QTRY_COMPARE_WITH_TIMEOUT(session.listener.sensors().size(), size_t(2), kWait);
    QCOMPARE(session.listener.sensors()[0], (std::array<int, 4>{199, 1, 640, 480}));
    // A request without a size, 0 x 0, must come through the two-value callback, which the
    // listener marks with -2.
    QCOMPARE(session.listener.sensors()[1], (std::array<int, 4>{212, 0, -2, -2}));
    QTRY_COMPARE_WITH_TIMEOUT(session.display.rotations(), (std::vector<int>{0, 1}), kWait); // accept, notice
}

void TestSwplay::clipboardTextReachesTheListener()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    QVERIFY(m_device->receivedOf<swwire::Hello>().at(0).features & swwire::kFeatureClipboard);
    // The explicit size is needed because the constructor would otherwise stop at the zero and
    // keep only "a". The six bytes are a, the zero, b, the space and the two bytes of the accented
    // letter.
    const std::string withZero("a\0b \xc3\xa9", 6); // the size counts, not a terminating zero
    m_device->send(swwire::ClipboardText{withZero});
    m_device->send(swwire::ClipboardText{"second"});
    QTRY_COMPARE_WITH_TIMEOUT(session.listener.clipboards().size(), size_t(2), kWait);
    QCOMPARE(session.listener.clipboards()[0], withZero);
    QCOMPARE(session.listener.clipboards()[1], std::string("second"));
    QCOMPARE(session.listener.lastState(), int(SWDataSourceListener::StateConnected)); // still logged in
}

void TestSwplay::malformedBytesEndConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // True for the two truncated rows: incomplete bytes are no error as long as more may follow,
    // so the device has to close after them. In the other rows the device leaves the connection
    // open and the client must end it.
    QTest::addColumn<bool>("thenClose");
    QTest::addColumn<int>("reason");

    QTest::newRow("bad magic") << hex("5358 12 00 00000001 01") << false << 0x101;
    QTest::newRow("zero length") << hex("5357 12 00 00000000") << false << 0x102;
    QTest::newRow("oversize length") << hex("5357 10 00 7fffffff") << false << 0x103;
    QTest::newRow("unknown type") << hex("5357 99 00 00000001 00") << false << 0x104;
    QTest::newRow("truncated header") << hex("5357 10") << true << 0x105;
    QTest::newRow("truncated payload") << hex("5357 10 00 00000100 0000") << true << 0x106;
    QTest::newRow("invalid utf-8") << hex("5357 03 00 00000006 0003 0002 c328") << false << 0x107;
    QTest::newRow("malformed payload") << hex("5357 12 00 00000001 07") << false << 0x108;
    QTest::newRow("garbage after close") << hex("5357 04 00 00000002 0000 deadbeef") << false << 0x109;
    QTest::newRow("unexpected message") << hex("5357 21 00 00000003 0300ac") << false << 3;
}

void TestSwplay::malformedBytesEndConnection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, thenClose);
    QFETCH(int, reason);
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    if (thenClose) {
        m_device->sendRawAndClose(bytes);
    } else {
        m_device->sendRaw(bytes);
    }
    QTRY_VERIFY_WITH_TIMEOUT(session.listener.hasState(SWDataSourceListener::StateReconnecting, reason),
                             kWait);
    QVERIFY(logText().contains(QString("connection ended, reason %1").arg(reason)));
    // A second hello on the same listening device shows that the error ended one connection and
    // not the session.
    QTRY_VERIFY_WITH_TIMEOUT(m_device->hellos() == 2, kWait); // and it logs in again
    QTRY_COMPARE_WITH_TIMEOUT(session.listener.count(SWDataSourceListener::StateConnected), 2, kWait);
}

void TestSwplay::corruptVideoAsksForKeyFrame()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(255, 0, 0, true)});
    QTRY_COMPARE_WITH_TIMEOUT(session.display.notices(), 1, kWait);
    m_device->clear();

    // Flipped bits, a dropped packet, cut-off packets and pure garbage.
    quint32 seed = 12345;
    for (int i = 0; i < 40; ++i) {
        m_picture->fillUi(i);
        std::vector<uint8_t> packet = m_encoder->encode(*m_picture, false);
        // Left out only after encoding, so the encoder has moved on and the following frames refer
        // to a picture that the client never got.
        if (i % 5 == 1) {
            continue; // dropped
        }
        if (i % 3 == 0) {
            for (int flip = 0; flip < 8; ++flip) {
                // A small generator with a fixed seed, so every run damages the same bits and a
                // failure can be repeated. The 32-bit arithmetic wraps round as intended.
                seed = seed * 1103515245u + 12345u;
                // Leaves the first five bytes intact and picks an index from 5 to the last one.
                // The packet must be longer than five bytes, or the remainder would be taken by
                // zero.
                const size_t at = 5 + (seed >> 8) % (packet.size() - 5);
                packet[at] ^= uint8_t(1u << (seed & 7));
            }
        }
        if (i % 7 == 2) {
            packet.resize(packet.size() / 2);
        }
        if (i == 20) {
            // The 500 bytes open with the start code 00 00 00 01, so the decoder has a unit to
            // look into. The rest is a fixed pattern cut to eight bits: k = 7 gives 259, stored as
            // 3.
            packet.assign(500, 0);
            packet[3] = 1;
            for (size_t k = 4; k < packet.size(); ++k) {
                packet[k] = uint8_t(k * 37);
            }
        }
        m_device->send(swwire::Video{nowUs(), false, packet});
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_device->receivedOf<swwire::KeyFrameRequest>().empty(), kWait);
    QCOMPARE(m_device->receivedOf<swwire::KeyFrameRequest>()[0].reason,
             uint8_t(swwire::KeyFrameReason::DecoderError));
    QVERIFY(!session.listener.hasState(SWDataSourceListener::StateReconnecting)); // the connection stays

    // The device answers with a key frame and the picture is whole again.
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(0, 0, 255, true)});
    QTRY_VERIFY_WITH_TIMEOUT(looksLike(session.display.pixel(360, 640), 0, 0, 255), kWait);
}

void TestSwplay::killedDeviceReconnectsAndDropsSends()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(255, 0, 0, true)});
    QTRY_COMPARE_WITH_TIMEOUT(session.display.notices(), 1, kWait);

    // Kept so that the device can come back on the port that the session goes on trying.
    const quint16 port = m_device->port();
    // Stops listening before it drops the connection; in the other order the client could be
    // accepted again at once and would never see the device away.
    m_device->stopListening();
    m_device->abortConnection();
    QTRY_VERIFY_WITH_TIMEOUT(session.listener.hasState(SWDataSourceListener::StateReconnecting), kWait);
    m_device->clear();
    // While the device is away every send returns at once and nothing is kept for later.
    const int x = 5;
    const int y = 6;
    for (int i = 0; i < 1000; ++i) {
        QCOMPARE(session.source->sendTouchEvent(2, 1, &x, &y, nullptr), -1);
    }
    QCOMPARE(session.source->sendInputString("lost", 5), -1);
    QTest::qWait(300); // a few refused connection attempts
    // Asks for the reason -1 exactly, the one for failed connection attempts, while the check
    // above accepted any reason.
    QVERIFY(session.listener.hasState(SWDataSourceListener::StateReconnecting, -1));

    QVERIFY(m_device->listen(port));
    QTRY_COMPARE_WITH_TIMEOUT(session.listener.count(SWDataSourceListener::StateConnected), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->loggedIn(), kWait);
    const auto hellos = m_device->receivedOf<swwire::Hello>();
    // The list was cleared while the device was away, so this one hello belongs to the new login.
    QCOMPARE(hellos.size(), size_t(1));
    QCOMPARE(hellos[0].sessionId, std::string("session-x"));
    QCOMPARE(hellos[0].padCode, std::string("PAD-1"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_device->receivedOf<swwire::KeyFrameRequest>().empty(), kWait);
    QCOMPARE(m_device->receivedOf<swwire::KeyFrameRequest>()[0].reason,
             uint8_t(swwire::KeyFrameReason::Reconnect));

    QCOMPARE(session.source->sendKeyEvent(3, 172), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_device->receivedOf<swwire::Key>().size(), size_t(1), kWait);
    // TCP keeps the order, so with the key event received, anything held back from before would
    // have arrived already. That makes the two empty lists conclusive without a further wait.
    QVERIFY(m_device->receivedOf<swwire::Touch>().empty()); // the dropped input never arrives
    QVERIFY(m_device->receivedOf<swwire::Text>().empty());

    m_device->send(swwire::Video{nowUs(), true, encodeSolid(0, 255, 0, true)});
    QTRY_VERIFY_WITH_TIMEOUT(looksLike(session.display.pixel(360, 640), 0, 255, 0), kWait);
}

void TestSwplay::deviceThatNeverReadsIsDropped_data()
{
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QString>("log");
    // Moves replace each other while unsent, so only the 5 s without progress ends the drag.
    QTest::newRow("drag") << false << "took nothing for 5000 ms";
    QTest::newRow("camera pictures") << true << "unsent bytes passed the bound";
}

void TestSwplay::deviceThatNeverReadsIsDropped()
{
    // A device floods pings and reads nothing: every pong, ping and input the client owes it stays
    // unsent. Without a bound this grew by gigabytes; the link holds at most 4 MiB (pongs and
    // moves replaced) beside the 8 MiB send queue, then gives up on the device with reason -2.
    QFETCH(bool, pictures);
    QFETCH(QString, log);
    m_device->floodNextConnection();
    const qint64 before = residentBytes();
    Session session(m_device->port());
    qint64 peak = before;
    const int x = 10;
    const std::string picture(512 * 1024, 'j');
    QElapsedTimer timer;
    timer.start();
    // The limit of 60 seconds leaves room for the drag row, which needs 5 seconds without progress
    // before the link gives up. The state is looked up in the history, so a quick second login
    // between two rounds is not missed.
    while (!session.listener.hasState(SWDataSourceListener::StateReconnecting) && timer.elapsed() < 60000) {
        if (pictures) {
            // Half a mebibyte a round, so the 12 MiB that the link and the send queue may hold
            // together are reached after some two dozen pictures, plus what the system's socket
            // buffers take.
            session.source->sendPicture(picture.data(), int(picture.size()));
        } else {
            session.source->sendTouchEvent(2, 1, &x, &x, nullptr);
        }
        // Sampled in every round, because the buffers may be freed again as soon as the connection
        // is given up.
        peak = std::max(peak, residentBytes());
        // Lets the device's event loop turn, which keeps its pings coming.
        QTest::qWait(5);
    }
    QVERIFY(session.listener.hasState(SWDataSourceListener::StateReconnecting, -2));
    if (!kMemorySanitized) {
        // 64 MiB is well above the 12 MiB of the two bounds, which leaves room for the allocator
        // and the threads, yet far below what unbounded growth would reach.
        QVERIFY2(peak - before < 64 * 1024 * 1024, qPrintable(QString::number(peak - before)));
    }
    QVERIFY(logText().contains(log));

    // The next device behaves: the client logs in again and input and video flow.
    QTRY_COMPARE_WITH_TIMEOUT(session.listener.count(SWDataSourceListener::StateConnected), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->loggedIn(), kWait);
    QCOMPARE(session.source->sendKeyEvent(3, 172), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_device->receivedOf<swwire::Key>().size(), size_t(1), kWait);
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(0, 255, 0, true)});
    QTRY_VERIFY_WITH_TIMEOUT(looksLike(session.display.pixel(360, 640), 0, 255, 0), kWait);
}

void TestSwplay::stopEndsCallbacks()
{
    auto session = std::make_unique<Session>(m_device->port());
    QVERIFY(connectSession(*session));
    session->player->stop();
    session->source->stop();
    QCOMPARE(session->listener.lastState(), int(SWDataSourceListener::StateStopped));
    QCOMPARE(session->source->sendKeyEvent(3, 172), -1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_device->receivedOf<swwire::Close>().empty(), kWait);
    QCOMPARE(m_device->receivedOf<swwire::Close>()[0].reason, swwire::kCloseGoingAway);
    // Sent after the stop, and no frame was sent before it, so a count other than 0 could only
    // come from a callback that outlived the stop.
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(255, 0, 0, true)});
    QTest::qWait(200);
    QCOMPARE(session->display.notices(), 0);
}

void TestSwplay::badArgumentsAreRefused()
{
    TestListener listener;
    SWDataSource source(1, &listener);
    QCOMPARE(source.setLoginParams("127.0.0.1", 0, 1, "s", "p", 0), -1);
    // Beyond the 16-bit range: cut down to 16 bits it would name the valid port 4464, so it has to
    // be refused before any conversion.
    QCOMPARE(source.setLoginParams("127.0.0.1", 70000, 1, "s", "p", 0), -1);
    QCOMPARE(source.setLoginParams(nullptr, 9000, 1, "s", "p", 0), -1);
    QCOMPARE(source.setLoginParams("", 9000, 1, "s", "p", 0), -1);
    // The byte 0xff occurs nowhere in valid UTF-8.
    QCOMPARE(source.setLoginParams("127.0.0.1", 9000, 1, "\xff", "p", 0), -1);
    QCOMPARE(source.setLoginParams("127.0.0.1", 9000, 1, std::string(2000, 's').c_str(), "p", 0), -1);
    QCOMPARE(source.setVideoLevels(nullptr, 3), -1);
    QCOMPARE(source.setVideoLevels(kLevels, 0), -1);
    QCOMPARE(source.setVideoLevel(1), -1); // no table yet
    QCOMPARE(source.setVideoLevel(2, 0, 0, 218, 0, 256, 5), -1);
    QCOMPARE(source.setVideoLevel(2, 0, 144, 218, 0, 256, 0), -1);
    QCOMPARE(source.screenCast(4), -1);
    QCOMPARE(source.getVideoLevelResult(nullptr), -1);
    QCOMPARE(source.sendTouchEvent(0, 0, nullptr, nullptr, nullptr), -1);
    QCOMPARE(source.sendPicture(nullptr, 10), -1);
    QCOMPARE(source.sendAudio(1, "x", 0), -1);

    // Without login values nothing starts, and a player without a source does not start.
    auto player = std::make_shared<SWPlayer>();
    QCOMPARE(player->start(), -1);
    auto unset = std::make_shared<SWDataSource>(player->getId(), &listener);
    // A source without login values is accepted here; the refusal comes only from start().
    QCOMPARE(player->setDataSource(unset), 0);
    QCOMPARE(player->start(), -1);
    QCOMPARE(player->stop(), 0);
    QCOMPARE(player->stop(), 0); // idempotent
    // The second player lives while the first still exists, so the two ids must differ.
    QVERIFY(std::make_shared<SWPlayer>()->getId() != player->getId());
}

void TestSwplay::displayCanBeDetachedWhileStreaming()
{
    Session session(m_device->port());
    QVERIFY(connectSession(session));
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(255, 0, 0, true)});
    QTRY_COMPARE_WITH_TIMEOUT(session.display.notices(), 1, kWait);
    session.player->setDisplay(nullptr); // returns once the decoder has let go of the display
    m_device->send(swwire::Video{nowUs(), false, encodeSolid(0, 255, 0, false)});
    m_device->send(swwire::Video{nowUs(), false, encodeSolid(0, 0, 255, false)});
    // Frames are still decoded (the reference chain stays whole) but shown nowhere.
    QTest::qWait(200);
    // The red frame stays the only one counted: the two sent since had no display to be announced
    // to.
    QCOMPARE(session.display.notices(), 1);
    session.player->setDisplay(&session.display);
    // Deliberately no key frame: it builds on the green and blue frames sent while no display was
    // set, so it can come out white only if those were decoded.
    m_device->send(swwire::Video{nowUs(), false, encodeSolid(255, 255, 255, false)});
    QTRY_COMPARE_WITH_TIMEOUT(session.display.notices(), 2, kWait);
    QVERIFY(looksLike(session.display.pixel(360, 640), 255, 255, 255));
}

void TestSwplay::sessionsRestartWhileStreaming()
{
    // Tiles and the master view replace running sessions at any moment; none of it may hang.
    QTimer sender;
    int frame = 0;
    connect(&sender, &QTimer::timeout, this, [&] {
        if (m_device->loggedIn()) {
            m_picture->fillUi(++frame);
            // Frames 1, 11, 21 and so on are key frames. The stream runs on from one round to the
            // next, so a new session may join in the middle and has to wait for the next key
            // frame, at most ten frames away.
            m_device->send(
                swwire::Video{nowUs(), frame % 10 == 1, m_encoder->encode(*m_picture, frame % 10 == 1)});
        }
    });
    sender.start(5);
    // The session is destroyed at the end of each round with video still under way; a stop that
    // waited for ever would hang the test here.
    for (int round = 0; round < 6; ++round) {
        Session session(m_device->port());
        QVERIFY(connectSession(session));
        QTRY_VERIFY_WITH_TIMEOUT(session.display.notices() >= 2, kWait);
        const int x = 1;
        QCOMPARE(session.source->sendTouchEvent(0, 1, &x, &x, nullptr), 0);
    }
    sender.stop();
}

QTEST_GUILESS_MAIN(TestSwplay)
void TestSwplay::tileLinksShareFixedThreads()
{
    // Tile sessions run on the process's few shared network and decoder threads: twenty cost no
    // more threads than four, and each link's data, errors and reconnection stay its own. One
    // device floods pings and never reads, one breaks the protocol, one is killed; the others'
    // input arrives meanwhile and they never reconnect.
    std::vector<std::unique_ptr<TestDevice>> devices;
    // Declared after the devices, so the sessions are stopped and destroyed while their devices
    // still exist. The pointers keep each object in place when the vectors grow; the listener and
    // display inside a Session must not move, since the library holds their addresses.
    std::vector<std::unique_ptr<Session>> sessions;
    auto addTiles = [&](int count) {
        for (int i = 0; i < count; ++i) {
            devices.push_back(std::make_unique<TestDevice>());
            if (devices.size() == 1) {
                devices.back()->floodNextConnection();
            }
            QVERIFY(devices.back()->listen());
            sessions.push_back(std::make_unique<Session>(devices.back()->port(), true));
        }
        // Starts at 1 because device 0 does not read the hello of its first connection, so it
        // cannot count as logged in.
        for (size_t i = 1; i < sessions.size(); ++i) {
            QVERIFY(connectSession(*sessions[i], *devices[i]));
        }
    };
    addTiles(4);
    // Counted when four sessions are up, so the shared threads they use are part of the figure
    // that twenty sessions must still meet.
    const int threads = threadCount();
    QVERIFY(threads > 0);

    // While device 0 floods its link, input on the links beside it arrives.
    const int x = 30;
    const int y = 40;
    for (size_t i = 1; i < sessions.size(); ++i) {
        QCOMPARE(sessions[i]->source->sendTouchEvent(0, 1, &x, &y, nullptr), 0);
    }
    for (size_t i = 1; i < sessions.size(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(devices[i]->receivedOf<swwire::Touch>().size(), size_t(1), kWait);
    }
    // Shows that the flooded link was still up while the touches arrived; had it been dropped
    // earlier, the test would say nothing about links running side by side.
    QVERIFY(!sessions[0]->listener.hasState(SWDataSourceListener::StateReconnecting));

    addTiles(16);
    QCOMPARE(threadCount(), threads);

    // Each link's pictures reach its own display, decoded on the shared threads.
    const int colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; ++i) {
        // All three are key frames, which can be decoded alone. That is why one encoder may serve
        // three devices, none of which sees the frames of the others.
        devices[size_t(4 + i)]->send(
            swwire::Video{nowUs(), true, encodeSolid(colours[i][0], colours[i][1], colours[i][2], true)});
    }
    for (int i = 0; i < 3; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(looksLike(sessions[size_t(4 + i)]->display.pixel(360, 640), colours[i][0],
                                           colours[i][1], colours[i][2]),
                                 kWait);
    }

    devices[2]->sendRaw(hex("5358 12 00 00000001 01")); // bad magic
    devices[3]->stopListening();
    devices[3]->abortConnection();
    QTRY_VERIFY_WITH_TIMEOUT(sessions[2]->listener.hasState(SWDataSourceListener::StateReconnecting), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(sessions[3]->listener.hasState(SWDataSourceListener::StateReconnecting), kWait);
    // Link 5 is used right after links 2 and 3 broke: trouble on one link must not stop input on
    // another.
    QCOMPARE(sessions[5]->source->sendKeyEvent(3, 172), 0);
    QTRY_COMPARE_WITH_TIMEOUT(devices[5]->receivedOf<swwire::Key>().size(), size_t(1), kWait);

    // The flooding device is dropped and served normally on the next login; the broken link
    // comes back too.
    QTRY_VERIFY_WITH_TIMEOUT(sessions[0]->listener.hasState(SWDataSourceListener::StateReconnecting), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(devices[0]->loggedIn(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(sessions[2]->listener.count(SWDataSourceListener::StateConnected), 2, kWait);
    for (size_t i = 4; i < sessions.size(); ++i) {
        QVERIFY2(!sessions[i]->listener.hasState(SWDataSourceListener::StateReconnecting),
                 qPrintable(QString::number(i)));
        // Exactly one login since the start, which also rules out a reconnect that the listener
        // did not report.
        QCOMPARE(devices[i]->hellos(), 1);
    }

    // An interactive session brings its own network and decoder threads, and takes them along.
    const int withTiles = threadCount();
    {
        Session interactive(m_device->port());
        QVERIFY(connectSession(interactive));
        // One network thread and one decoder thread. No video is sent to this session, because a
        // large stream's key frame would start slice threads and raise the count.
        QCOMPARE(threadCount(), withTiles + 2);
    }
    QCOMPARE(threadCount(), withTiles);
}

void TestSwplay::pausedTileResumesWithAKeyFrame()
{
    // A paused tile lets go of its decoder: what arrives before the key frame that resumes it shows
    // nothing, the key frame shows at once.
    Session session(m_device->port(), true);
    QVERIFY(connectSession(session));
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(255, 0, 0, true)});
    QTRY_VERIFY_WITH_TIMEOUT(looksLike(session.display.pixel(360, 640), 255, 0, 0), kWait);
    const int shown = session.display.notices();
    m_device->clear();
    QCOMPARE(session.source->screenCast(0), 0);
    // Waits until the pause has reached the device, so the resume that follows is seen as a change
    // of its own.
    QTRY_COMPARE_WITH_TIMEOUT(m_device->receivedOf<swwire::ScreenCast>().size(), size_t(1), kWait);
    QCOMPARE(session.source->screenCast(1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_device->receivedOf<swwire::KeyFrameRequest>().size(), size_t(1), kWait);
    QCOMPARE(m_device->receivedOf<swwire::KeyFrameRequest>()[0].reason,
             uint8_t(swwire::KeyFrameReason::Resume));
    // Sent ahead of the key frame on the same connection, so it has been dealt with by the time
    // blue is shown. The count below can then prove that it was not displayed.
    m_device->send(swwire::Video{nowUs(), false, encodeSolid(0, 255, 0, false)});
    m_device->send(swwire::Video{nowUs(), true, encodeSolid(0, 0, 255, true)});
    QTRY_VERIFY_WITH_TIMEOUT(looksLike(session.display.pixel(360, 640), 0, 0, 255), kWait);
    QCOMPARE(session.display.notices(), shown + 1);
}

void TestSwplay::pollerFollowsSocketsThatCloseAndReopen()
{
    // Two owners watch two sockets; one socket closes and the other reconnects, so that it may get
    // the closed one's number: only the live socket is reported, for its own owner, and the first
    // owner dropping its watch afterwards takes nothing from the second.
    using swplay::Connector;
    using swplay::Poller;
    using swplay::Transport;
    Poller poller;
    Transport first;
    Transport second;
    std::vector<Poller::Event> events;
    int firstOwner = 0;
    int secondOwner = 0;
    const auto reported = [&](const int& owner) {
        for (const Poller::Event& event : events) {
            if (event.owner == &owner) {
                return event.ready;
            }
        }
        return 0;
    };
    // Connects with a poller of its own, so that the poller under test knows only the watches set
    // explicitly further down.
    const auto connect = [&](Transport& transport) {
        Connector connector;
        Connector::State state =
            connector.start(transport, "127.0.0.1", m_device->port(), kWait, swplay::steadyNowMs());
        // Made after start(), so the new socket gets the lowest free descriptor before the poller
        // can take one. The check for the reused number below depends on this order.
        Poller own;
        std::vector<Poller::Event> steps;
        while (state == Connector::State::Connecting) {
            own.watch(&transport, &transport, true);
            own.wait(steps, connector.waitMs(swplay::steadyNowMs()));
            state = connector.step(!steps.empty(), swplay::steadyNowMs());
        }
        return state == Connector::State::Connected;
    };
    QVERIFY(connect(first));
    QVERIFY(connect(second));
    poller.watch(&firstOwner, &first, true);
    poller.watch(&secondOwner, &second, true);
    poller.wait(events, kWait);
    QVERIFY((reported(firstOwner) & Poller::Writable) != 0);
    QVERIFY((reported(secondOwner) & Poller::Writable) != 0);

    const intptr_t closedHandle = first.handle();
    first.close();
    second.close();
    QVERIFY(connect(second));
    // POSIX gives a new socket the lowest free number, here the one that first had. This check
    // makes sure the reuse really happened; without it the rest would not test the case.
    QCOMPARE(second.handle(), closedHandle);
    poller.watch(&firstOwner, &first, true);
    poller.watch(&secondOwner, &second, true);
    // A null transport drops the owner's watch. The first owner's old number now belongs to the
    // second's socket, so a removal by number alone would take away the live watch.
    poller.watch(&firstOwner, nullptr, false);
    poller.wait(events, kWait);
    QCOMPARE(reported(firstOwner), 0);
    QVERIFY((reported(secondOwner) & Poller::Writable) != 0);
    QCOMPARE(int(events.size()), 1);
}

void TestSwplay::sendBatchWakesEachLoopTwiceAtMost()
{
    // Clients of the shared loops woken one by one, a little apart, from inside a batch: each loop
    // takes two turns for all of its clients (one at the first wake, one at the batch's end) where
    // it would take one per wake, and serves every client.
    class CountingClient : public swplay::NetworkClient
    {
    public:
        explicit CountingClient(swplay::NetworkLoop& loop) : loop(loop) {}
        int serve(int, int64_t) override
        {
            ++serves;
            // A long interval, so that within the test only add() and wake() lead to another call
            // and the serves can be counted exactly.
            return 60000;
        }
        const swplay::Transport* watched(bool&) const override { return nullptr; }
        void finish() override {}

        swplay::NetworkLoop& loop;
        // Raised on the loop's thread and read on the test's, hence atomic.
        std::atomic<int> serves{0};
    };
    std::vector<std::unique_ptr<CountingClient>> clients;
    for (int i = 0; i < 40; ++i) {
        // Asked again for every client, because the shared loops may be several; each client
        // remembers its own loop for the wake-ups and the removal.
        swplay::NetworkLoop& loop = swplay::NetworkLoop::shared();
        clients.push_back(std::make_unique<CountingClient>(loop));
        loop.add(clients.back().get());
    }
    const auto servedAll = [&](int times) {
        return std::all_of(clients.begin(), clients.end(),
                           [times](const auto& c) { return c->serves == times; });
    };
    // The turns caused by add() must be over before the counters are read, or they would be
    // charged to the batch.
    QTRY_VERIFY_WITH_TIMEOUT(servedAll(1), kWait);
    std::map<swplay::NetworkLoop*, uint64_t> turnsBefore;
    for (const auto& client : clients) {
        turnsBefore[&client->loop] = client->loop.turns();
    }
    {
        // The inner block sets the length of the batch: it ends when this object is destroyed,
        // before the waits below.
        const SWSendBatch batch;
        for (const auto& client : clients) {
            client->loop.wake(client.get());
            // Forty pauses of 500 microseconds spread the wake-ups over at least 20 ms, time
            // enough for a loop to take a turn for each one if the batch did not hold them
            // together.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(servedAll(2), kWait);
    // Time for surplus calls to show: servedAll() asks for exactly two, so a third serve of any
    // client fails the check below.
    QTest::qWait(50);
    QVERIFY(servedAll(2));
    for (const auto& entry : turnsBefore) {
        QVERIFY2(entry.first->turns() - entry.second <= 2,
                 qPrintable(QString::number(entry.first->turns() - entry.second)));
    }
    for (const auto& client : clients) {
        // The loops hold plain pointers to the clients, so each has to be removed before the
        // vector destroys them.
        client->loop.remove(client.get());
    }
}

#include "tst_swplay.moc"
