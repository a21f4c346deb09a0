// The web stream of kavio-devcloud, spoken to as the device page does: a WebSocket whose first
// message names a device session; JPEG pictures one at a time, or the device's H.264 as
// fragmented MP4; input as JSON.

#include "support/apiclient.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/mp4probe.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace {

// Upper bound for every asynchronous wait here. The waits return as soon as their condition holds,
// so the large value costs time only when a test fails.
constexpr int kWaitMs = 30000;
const QString kServiceId = QStringLiteral("100004");

// One page's connection: collects the control messages and the pictures it receives.
class PageSocket : public QObject
{
public:
    // The handlers are connected before open(), so no message can slip past them. They run from
    // the event loop, so the lists grow only while a test is inside a waiting call such as
    // QTRY_VERIFY_WITH_TIMEOUT.
    explicit PageSocket(const QUrl& url)
    {
        // Text that is not a JSON object is kept as an empty object; it has no type, so a lookup
        // by a real type name passes over it.
        connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            controls.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        connect(&socket, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray& bytes) { pictures.append(bytes); });
        connect(&socket, &QWebSocket::disconnected, this, [this] { closed = true; });
        socket.open(url);
    }
    // Call this before the first send: a message given to a socket that is not connected is not
    // delivered. The result is false after kWaitMs, so callers wrap it in QVERIFY.
    bool waitOpen()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, kWaitMs);
    }
    void send(const QJsonObject& message)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    bool hasControl(const QString& type) const { return !controlsOf(type).isEmpty(); }
    // Keeps the order of arrival, so value(0) is the oldest message of that type and last() the
    // newest. The tests rely on both.
    QList<QJsonObject> controlsOf(const QString& type) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& control : controls) {
            if (control.value(QStringLiteral("type")).toString() == type) {
                found.append(control);
            }
        }
        return found;
    }
    // Binary messages that are init segments.
    int initSegments() const
    {
        int count = 0;
        for (const QByteArray& picture : pictures) {
            // An MP4 box starts with a four-byte size followed by a four-byte type, so bytes 4 to
            // 7 name it: "ftyp" opens an init segment, "moof" a media fragment. A message shorter
            // than that yields fewer bytes and does not match.
            count += picture.mid(4, 4) == "ftyp" ? 1 : 0;
        }
        return count;
    }

    QWebSocket socket;
    QList<QJsonObject> controls;
    // One entry per binary message in order of arrival, whether it is a JPEG picture, an init
    // segment or a fragment. Nothing removes entries, so an index into the list stays valid.
    QList<QByteArray> pictures;
    bool closed = false;
};

// video: what the page plays ("h264", "jpeg"); empty: a page that does not say (JPEG).
QJsonObject loginMessage(const ApiClient::AppliedDevice& device, const QString& video = QString())
{
    // These fields form a login that is valid as a whole. refusedLogins() replaces one of them
    // with insert(), which overwrites an existing key.
    QJsonObject login{{QStringLiteral("type"), QStringLiteral("login")},
                      {QStringLiteral("padCode"), device.padCode},
                      {QStringLiteral("sessionId"), device.sessionId},
                      {QStringLiteral("userId"), QString::number(device.userId)}};
    // The key is left out rather than sent empty, because the case to imitate is a page that names
    // no format at all.
    if (!video.isEmpty()) {
        login.insert(QStringLiteral("video"), video);
    }
    return login;
}

// Builds half of a tap. tap(100, 900, 0) presses with x [100] and y [900]; tap(0, 0, 1) releases,
// where both coordinates become [-1] whatever was passed in. A full tap therefore takes two
// messages.
QJsonObject tap(int x, int y, int action)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("touch")},
                       {QStringLiteral("action"), action},
                       {QStringLiteral("x"), QJsonArray{action == 1 ? -1 : x}},
                       {QStringLiteral("y"), QJsonArray{action == 1 ? -1 : y}}};
}

// What libavformat and libavcodec make of the segments written one after another.
Mp4Probe probeSegments(const QList<QByteArray>& segments)
{
    // The folder is deleted when this object leaves scope, which is after the probe has read the
    // file.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("stream.mp4")));
    if (!file.open(QIODevice::WriteOnly)) {
        return Mp4Probe();
    }
    for (const QByteArray& segment : segments) {
        file.write(segment);
    }
    // Closing flushes what QFile still buffers; the probe opens the file by name and would
    // otherwise miss the tail.
    file.close();
    return Mp4Probe::read(file.fileName());
}

int touchCount(const QJsonArray& events)
{
    int count = 0;
    for (const QJsonValue& event : events) {
        count += event.toObject().value(QStringLiteral("type")).toString() == QLatin1String("touch") ? 1 : 0;
    }
    return count;
}

} // namespace

// All tests share one server process and one applied device, set up once in initTestCase(). Each
// test that streams opens its own PageSocket, so one test's messages and pictures do not mix with
// another's.
class WebStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serviceNamesTheStream_data();
    void serviceNamesTheStream();
    void refusedLogins_data();
    void refusedLogins();
    void onePictureInFlight();
    void h264PageGetsFragmentedMp4();
    void rotationReachesThePage_data();
    void rotationReachesThePage();
    void malformedInputIsDropped();

private:
    DevCloudProcess m_cloud;
    std::unique_ptr<ApiClient> m_api;
    QUrl m_url;
    ApiClient::AppliedDevice m_device;
};

// The order matters: the server must run before its base address is used, and the login comes
// before the two requests made for the user. If a check fails here, Qt Test skips the remaining
// tests, which could not work without m_url and m_device.
void WebStreamTest::initTestCase()
{
    QVERIFY(m_cloud.start());
    m_api = std::make_unique<ApiClient>(m_cloud.baseUrl());
    QVERIFY(!m_api->login(QStringLiteral("demo"), QStringLiteral("demo1234")).isEmpty());
    const ApiClient::Result stream = m_api->post(QStringLiteral("/apiv1/device/webStream"),
                                                 QJsonObject{{QStringLiteral("service_id"), kServiceId}});
    QCOMPARE(stream.code(), 200);
    m_url = QUrl(stream.data().toObject().value(QStringLiteral("url")).toString());
    m_device = m_api->applyDevice(kServiceId);
    QVERIFY(m_device.isValid());
}

// The codes are those of the API reply. Another user's device and an unknown one share 1101, so
// the reply does not reveal which devices exist.
void WebStreamTest::serviceNamesTheStream_data()
{
    QTest::addColumn<QString>("serviceId");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("code");
    QTest::newRow("own device") << kServiceId << true << 200;
    QTest::newRow("another user's device") << QStringLiteral("100013") << true << 1101;
    QTest::newRow("unknown device") << QStringLiteral("999999") << true << 1101;
    QTest::newRow("no token") << kServiceId << false << 401;
}

void WebStreamTest::serviceNamesTheStream()
{
    QFETCH(QString, serviceId);
    QFETCH(bool, signedIn);
    QFETCH(int, code);
    // A client of its own lets the row without a token run while m_api stays signed in for the
    // other tests.
    ApiClient client(m_cloud.baseUrl());
    client.setToken(signedIn ? m_api->token() : QString());
    const ApiClient::Result result = client.post(QStringLiteral("/apiv1/device/webStream"),
                                                 QJsonObject{{QStringLiteral("service_id"), serviceId}});
    QCOMPARE(result.code(), code);
    // Only the granted request is expected to carry an address, so the refused rows end with the
    // code.
    if (code == 200) {
        const QUrl url(result.data().toObject().value(QStringLiteral("url")).toString());
        QCOMPARE(url.scheme(), QStringLiteral("ws"));
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        // QUrl::port() is -1 when the address names no port, hence the lower bound. The stream
        // must also listen apart from the API and device ports.
        QVERIFY(url.port() > 0 && url.port() != m_cloud.apiPort() && url.port() != m_cloud.devicePort());
    }
}

void WebStreamTest::refusedLogins_data()
{
    QTest::addColumn<QString>("first");
    QTest::newRow("wrong session") << QStringLiteral("session");
    QTest::newRow("wrong user") << QStringLiteral("user");
    QTest::newRow("unknown pad code") << QStringLiteral("pad");
    QTest::newRow("input before login") << QStringLiteral("touch");
    QTest::newRow("not JSON") << QStringLiteral("garbage");
}

// The message starts as a valid login and gets one wrong field, so a refusal can be put down to
// that field. The "touch" and "garbage" rows send no login at all.
void WebStreamTest::refusedLogins()
{
    QFETCH(QString, first);
    PageSocket page(m_url);
    QVERIFY(page.waitOpen());
    QJsonObject login = loginMessage(m_device);
    if (first == "session") {
        login.insert(QStringLiteral("sessionId"), QStringLiteral("not-a-session"));
    } else if (first == "user") {
        login.insert(QStringLiteral("userId"), QString::number(m_device.userId + 1000));
    } else if (first == "pad") {
        login.insert(QStringLiteral("padCode"), QStringLiteral("AC0000000000"));
    }
    if (first == "touch") {
        page.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("touch")}});
    } else if (first == "garbage") {
        // Goes around send(), which can only produce valid JSON.
        page.socket.sendTextMessage(QStringLiteral("{{{"));
    } else {
        page.send(login);
    }
    // Waiting for the close first makes the checks below final: no message can arrive afterwards,
    // so a missing "ready" or picture is not merely late.
    QTRY_VERIFY_WITH_TIMEOUT(page.closed, kWaitMs);
    QVERIFY(page.hasControl(QStringLiteral("error")));
    QVERIFY(!page.hasControl(QStringLiteral("ready")));
    QVERIFY(page.pictures.isEmpty());
}

// Checks the flow control of the JPEG stream: the login names no format, the first picture comes
// unasked, and the next one has to wait for an "ack".
void WebStreamTest::onePictureInFlight()
{
    DevDevice device(m_cloud.baseUrl(), m_device.padCode);
    PageSocket page(m_url);
    QVERIFY(page.waitOpen());
    page.send(loginMessage(m_device));
    QTRY_VERIFY_WITH_TIMEOUT(page.hasControl(QStringLiteral("ready")), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(page.pictures.size(), 1, kWaitMs);
    const QImage first = QImage::fromData(page.pictures.first(), "JPG");
    QCOMPARE(first.size(), QSize(720, 1280));

    // The screen changes while the page has not acknowledged: nothing more is sent.
    const int framesBefore = device.stats().value(QStringLiteral("framesSent")).toInt();
    // Three taps at x 100, 200 and 300, each a press and a release, to make the screen change
    // several times while the picture is unacknowledged.
    for (int i = 0; i < 3; ++i) {
        page.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("touch")},
                              {QStringLiteral("action"), 0},
                              {QStringLiteral("x"), QJsonArray{100 + 100 * i}},
                              {QStringLiteral("y"), QJsonArray{900}}});
        page.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("touch")},
                              {QStringLiteral("action"), 1},
                              {QStringLiteral("x"), QJsonArray{-1}},
                              {QStringLiteral("y"), QJsonArray{-1}}});
    }
    // Three presses and three releases make six touch events. The count is a lower bound because
    // the device's event list is not cleared beforehand.
    QTRY_COMPARE_WITH_TIMEOUT(touchCount(device.events()) >= 6, true, kWaitMs);
    // The device coalesces a burst of input into fewer frames, so one new frame is what is sure.
    QTRY_VERIFY_WITH_TIMEOUT(device.stats().value(QStringLiteral("framesSent")).toInt() > framesBefore,
                             kWaitMs);
    // The device has sent new frames by now, so a list still holding one picture means that they
    // were held back, not that the screen stood still.
    QCOMPARE(page.pictures.size(), 1);

    // One acknowledgement brings exactly the newest screen.
    page.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("ack")}});
    // Several changes were made, but a single acknowledgement releases a single picture, so the
    // list goes from 1 to 2.
    QTRY_COMPARE_WITH_TIMEOUT(page.pictures.size(), 2, kWaitMs);
    QVERIFY(!QImage::fromData(page.pictures.last(), "JPG").isNull());
}

// Follows one H.264 page through two tracks: the one that starts with the login, and the one it
// asks for later. Each track is also decoded, since correct box names alone do not prove that it
// plays.
void WebStreamTest::h264PageGetsFragmentedMp4()
{
    PageSocket page(m_url);
    QVERIFY(page.waitOpen());
    page.send(loginMessage(m_device, QStringLiteral("h264")));
    QTRY_VERIFY_WITH_TIMEOUT(page.hasControl(QStringLiteral("ready")), kWaitMs);
    // A track starts at once with the device's key frame: its codec and size, then its init segment.
    QTRY_VERIFY_WITH_TIMEOUT(page.pictures.size() >= 2, kWaitMs);
    // value(0) gives an empty object when no such message came, so the checks below fail cleanly
    // instead of reading past the end of the list.
    const QJsonObject stream = page.controlsOf(QStringLiteral("stream")).value(0);
    // The two hex digits after "avc1." are the H.264 profile; 42 is decimal 66, the Baseline
    // profile.
    QVERIFY(stream.value(QStringLiteral("codec")).toString().startsWith(QLatin1String("avc1.42")));
    QCOMPARE(stream.value(QStringLiteral("width")).toInt(), 720);
    QCOMPARE(stream.value(QStringLiteral("height")).toInt(), 1280);
    QCOMPARE(page.pictures.first().mid(4, 4), QByteArray("ftyp"));

    // Changes of the screen keep coming without acknowledgements, one fragment per picture.
    const int before = page.pictures.size();
    for (int i = 0; i < 3; ++i) {
        page.send(tap(100 + 100 * i, 900, 0));
        page.send(tap(0, 0, 1));
    }
    QTRY_VERIFY_WITH_TIMEOUT(page.pictures.size() >= before + 3, kWaitMs);
    // Starts at 1 because index 0 is the init segment. Another "ftyp" here would mean that the
    // track had been restarted without a request.
    for (int i = 1; i < page.pictures.size(); ++i) {
        QCOMPARE(page.pictures.at(i).mid(4, 4), QByteArray("moof"));
    }
    const Mp4Probe first = probeSegments(page.pictures);
    QVERIFY2(first.opened, qPrintable(first.error));
    QCOMPARE(first.size, QSize(720, 1280));
    // Each message after the init segment must hold one packet: with six messages, five packets.
    // The event loop does not run between the probe and this check, so the list still has the
    // length that was probed.
    QCOMPARE(first.packets, page.pictures.size() - 1);
    QCOMPARE(first.decoded, first.packets);

    // A page that rebuilt its player asks for a new track: it starts at a key frame.
    const int received = page.pictures.size();
    page.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("keyframe")}});
    QTRY_COMPARE_WITH_TIMEOUT(page.initSegments(), 2, kWaitMs);
    QCOMPARE(page.controlsOf(QStringLiteral("stream")).size(), 2);
    // Fragments of the old track may still arrive after the request, so the new init segment need
    // not be at `received`. With five messages received and one late fragment at index 5, it is
    // found at index 6. The loop ends because the wait above saw a second init segment, and the
    // first lies at index 0.
    int start = received;
    while (page.pictures.at(start).mid(4, 4) != "ftyp") {
        ++start;
    }
    // The init segment alone has nothing to decode, so at least one fragment must follow it.
    QTRY_VERIFY_WITH_TIMEOUT(page.pictures.size() > start + 1, kWaitMs);
    // The new track is probed without the old one, which shows that it can be decoded from its own
    // init segment onwards.
    const QList<QByteArray> track = page.pictures.mid(start);
    const Mp4Probe second = probeSegments(track);
    QVERIFY2(second.opened, qPrintable(second.error));
    QCOMPARE(second.decoded, second.packets);
    QVERIFY(second.keyFrames >= 1);
}

void WebStreamTest::rotationReachesThePage_data()
{
    QTest::addColumn<QString>("video");
    QTest::newRow("h264") << QStringLiteral("h264");
    QTest::newRow("jpeg") << QStringLiteral("jpeg");
}

void WebStreamTest::rotationReachesThePage()
{
    QFETCH(QString, video);
    DevDevice device(m_cloud.baseUrl(), m_device.padCode);
    PageSocket page(m_url);
    QVERIFY(page.waitOpen());
    page.send(loginMessage(m_device, video));
    QTRY_VERIFY_WITH_TIMEOUT(page.hasControl(QStringLiteral("ready")), kWaitMs);
    // The device is turned only after a picture has arrived, so the change happens in a running
    // stream.
    QTRY_VERIFY_WITH_TIMEOUT(!page.pictures.isEmpty(), kWaitMs);
    QVERIFY(device.rotate());
    // The emptiness test must come first, since last() needs a non-empty list. Only the newest
    // message counts, as earlier ones may report another rotation.
    QTRY_VERIFY_WITH_TIMEOUT(
        !page.controlsOf(QStringLiteral("rotation")).isEmpty() &&
            page.controlsOf(QStringLiteral("rotation")).last().value("rotation").toInt() == 1,
        kWaitMs);
    QVERIFY(device.rotate());
    // last() needs no guard here: the wait above found a rotation message and the list never
    // shrinks. The second turn brings the value back from 1 to 0.
    QTRY_COMPARE_WITH_TIMEOUT(page.controlsOf(QStringLiteral("rotation")).last().value("rotation").toInt(), 0,
                              kWaitMs);
}

void WebStreamTest::malformedInputIsDropped()
{
    DevDevice device(m_cloud.baseUrl(), m_device.padCode);
    PageSocket page(m_url);
    QVERIFY(page.waitOpen());
    page.send(loginMessage(m_device));
    QTRY_VERIFY_WITH_TIMEOUT(page.hasControl(QStringLiteral("ready")), kWaitMs);
    // Drops events left by earlier tests; the exact count at the end depends on an empty list.
    device.clearEvents();
    QJsonArray many;
    for (int i = 0; i < 50; ++i) {
        many.append(i);
    }
    // Each entry is valid JSON with something wrong in it: an action of 7, x and y of different
    // length, 50 points at once, a string as coordinate, a key code of 100000, a text of 5000
    // characters, or a type that is not input.
    const QList<QJsonObject> malformed = {
        {{"type", "touch"}, {"action", 7}, {"x", QJsonArray{1}}, {"y", QJsonArray{1}}},
        {{"type", "touch"}, {"action", 0}, {"x", QJsonArray{1, 2}}, {"y", QJsonArray{1}}},
        {{"type", "touch"}, {"action", 0}, {"x", many}, {"y", many}},
        {{"type", "touch"}, {"action", 0}, {"x", QJsonArray{"a"}}, {"y", QJsonArray{1}}},
        {{"type", "key"}, {"action", 1}, {"code", 100000}},
        {{"type", "text"}, {"text", QString(5000, QLatin1Char('x'))}},
        {{"type", "reboot"}},
    };
    for (const QJsonObject& message : malformed) {
        page.send(message);
    }
    page.socket.sendTextMessage(QStringLiteral("[1, 2"));
    // The connection stays usable, and only the valid message reaches the device.
    page.send(QJsonObject{{"type", "text"}, {"text", "still here"}});
    // The valid message is sent last and a WebSocket keeps the order, so a malformed one that got
    // through would show up as an extra event or as the wrong first one.
    QTRY_VERIFY_WITH_TIMEOUT(!device.events().isEmpty(), kWaitMs);
    const QJsonArray events = device.events();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.at(0).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("still here"));
    QVERIFY(!page.closed);
}

// Needs no display, yet still provides the application object and event loop that the sockets
// depend on.
QTEST_GUILESS_MAIN(WebStreamTest)
#include "tst_webstream.moc"
