// Device sessions of kavio-devcloud: what "device_apply" issues is what the simulated device takes
// at login, bound to its pad code and user, and "device_unbind" ends it.

#include "support/apiclient.h"
#include "support/devcloudprocess.h"
#include "support/processmemory.h"

#include "swplay/wire/decoder.h"
#include "swplay/wire/encoder.h"

#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

using processmemory::residentKiB;

namespace {

using Connection = ApiClient::AppliedDevice;

// A connection to a device, logged in as the streaming library does: the first answer's type (0
// on none) and, for a refusal, its reason. An accepted stream stays open, reads its messages and
// counts the video frames among them.
struct Stream
{
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    int type = 0;
    int reason = 0;
    swwire::Decoder decoder;
    int frames = 0;

    void send(const swwire::Message& message)
    {
        const std::vector<uint8_t> bytes = swwire::encode(message);
        socket->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
};

swwire::Touch touchMove(int x, int y)
{
    swwire::Touch touch;
    touch.action = 2;
    touch.pointers.push_back(swwire::Pointer{x, y, 500});
    return touch;
}

std::unique_ptr<Stream> openStream(const Connection& connection)
{
    auto stream = std::make_unique<Stream>();
    QTcpSocket& socket = *stream->socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), connection.controlPort);
    if (!socket.waitForConnected(10000)) {
        return stream;
    }
    swwire::Hello hello;
    hello.userId = connection.userId;
    hello.sessionId = connection.sessionId.toStdString();
    hello.padCode = connection.padCode.toStdString();
    const std::vector<uint8_t> bytes = swwire::encode(swwire::Message{hello});
    socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    swwire::Decoder decoder;
    std::vector<swwire::Message> messages;
    QElapsedTimer timer;
    timer.start();
    while (messages.empty() && timer.elapsed() < 30000) {
        if (!socket.waitForReadyRead(1000) && socket.state() != QAbstractSocket::ConnectedState) {
            break;
        }
        const QByteArray received = socket.readAll();
        decoder.feed(reinterpret_cast<const uint8_t*>(received.constData()), size_t(received.size()),
                     messages);
    }
    if (messages.empty()) {
        return stream;
    }
    stream->type = int(swwire::messageType(messages.front()));
    if (const auto* refuse = std::get_if<swwire::Refuse>(&messages.front())) {
        stream->reason = refuse->reason;
    }
    Stream* open = stream.get();
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [open] {
        const QByteArray received = open->socket->readAll();
        std::vector<swwire::Message> arrived;
        open->decoder.feed(reinterpret_cast<const uint8_t*>(received.constData()), size_t(received.size()),
                           arrived);
        open->frames += int(std::count_if(arrived.begin(), arrived.end(), [](const swwire::Message& m) {
            return std::holds_alternative<swwire::Video>(m);
        }));
    });
    return stream;
}

// Logs in and closes again: the first answer's type, or 0 on none; `reason` gets a refusal's.
int login(const Connection& connection, int* reason = nullptr)
{
    const std::unique_ptr<Stream> stream = openStream(connection);
    if (reason) {
        *reason = stream->reason;
    }
    return stream->type;
}

} // namespace

class TestDevCloudSessions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void appliedSessionLogsIn();
    void sessionIsBound_data();
    void sessionIsBound();
    void unbindEndsSessions();
    void streamsCappedPerUserAndDevice();
    void memoryReturnsAfterStreamsClose();
    void hostileMembersStallNoOther();

private:
    // Declared before m_cloud: members are destroyed in reverse order, so the process object goes
    // before the directory it works in is removed.
    QTemporaryDir m_dataDir;
    DevCloudProcess m_cloud;
    // Two users, logged in once and shared by all tests. Each test applies for service ids of its
    // own, so the unbind of 100003 can't end a session another test relies on.
    std::unique_ptr<ApiClient> m_demo;
    std::unique_ptr<ApiClient> m_demo2;
};

void TestDevCloudSessions::initTestCase()
{
    QVERIFY(m_cloud.start(m_dataDir.path()));
    m_demo = std::make_unique<ApiClient>(m_cloud.baseUrl());
    m_demo2 = std::make_unique<ApiClient>(m_cloud.baseUrl());
    QVERIFY(!m_demo->login(QStringLiteral("demo"), QStringLiteral("demo1234")).isEmpty());
    QVERIFY(!m_demo2->login(QStringLiteral("demo2"), QStringLiteral("demo1234")).isEmpty());
}

void TestDevCloudSessions::appliedSessionLogsIn()
{
    const Connection connection = m_demo->applyDevice(QStringLiteral("100001"));
    // login() connects to the port the answer names, so it has to be the simulated device's own.
    QCOMPARE(connection.controlPort, m_cloud.devicePort());
    QCOMPARE(login(connection), int(swwire::MessageType::Accept));
    // A second login with the same values (a reconnect) is taken too.
    QCOMPARE(login(connection), int(swwire::MessageType::Accept));
}

void TestDevCloudSessions::sessionIsBound_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("wrong session") << "session";
    QTest::newRow("other pad code") << "pad";
    QTest::newRow("other user") << "user";
    QTest::newRow("no session") << "empty";
}

void TestDevCloudSessions::sessionIsBound()
{
    QFETCH(QString, change);
    // Each row starts from a freshly applied connection and spoils one value of it, so the refusal
    // can only come from that value.
    Connection connection = m_demo->applyDevice(QStringLiteral("100002"));
    const Connection theirs = m_demo2->applyDevice(QStringLiteral("100013"));
    if (change == QLatin1String("session")) {
        connection.sessionId = QString(32, QLatin1Char('0'));
    } else if (change == QLatin1String("pad")) {
        connection.padCode = theirs.padCode; // a live session, but for another device
    } else if (change == QLatin1String("user")) {
        // Session and pad code still belong together here; only the user id is the other
        // account's.
        connection.userId = theirs.userId;
    } else {
        connection.sessionId.clear();
    }
    int reason = 0;
    QCOMPARE(login(connection, &reason), int(swwire::MessageType::Refuse));
    // The same reason is expected for each row: the answer doesn't tell which of the values was
    // wrong.
    QCOMPARE(reason, int(swwire::RefuseReason::BadSession));
}

void TestDevCloudSessions::unbindEndsSessions()
{
    // Two applies by one user for one device, both made before the unbind.
    const Connection first = m_demo->applyDevice(QStringLiteral("100003"));
    const Connection second = m_demo->applyDevice(QStringLiteral("100003"));
    // Shows that the session worked before the unbind; without this the later refusal would prove
    // nothing.
    QCOMPARE(login(first), int(swwire::MessageType::Accept));
    QCOMPARE(m_demo
                 ->post(QStringLiteral("/apiv1/device/actionDevice"),
                        {{"service_id", "100003"}, {"action_type", "device_unbind"}})
                 .code(),
             200);
    int reason = 0;
    QCOMPARE(login(first, &reason), int(swwire::MessageType::Refuse));
    QCOMPARE(reason, int(swwire::RefuseReason::BadSession));
    // This one never logged in before the unbind, so ending only sessions that had been used would
    // fail here.
    QCOMPARE(login(second), int(swwire::MessageType::Refuse));
    // A new apply gives a working session again.
    QCOMPARE(login(m_demo->applyDevice(QStringLiteral("100003"))), int(swwire::MessageType::Accept));
}

void TestDevCloudSessions::streamsCappedPerUserAndDevice()
{
    DevCloudProcess cloud;
    QVERIFY(cloud.start(QString(), {QStringLiteral("--max-streams-per-user"), QStringLiteral("6"),
                                    QStringLiteral("--max-streams-per-device"), QStringLiteral("3")}));
    ApiClient demo(cloud.baseUrl());
    QVERIFY(!demo.login(QStringLiteral("demo"), QStringLiteral("demo1234")).isEmpty());
    std::vector<std::unique_ptr<Stream>> open;
    // Three streams of three sessions fill one device; a fourth session's stream is refused.
    for (int i = 0; i < 3; ++i) {
        open.push_back(openStream(demo.applyDevice(QStringLiteral("100001"))));
        QCOMPARE(open.back()->type, int(swwire::MessageType::Accept));
    }
    std::unique_ptr<Stream> refused = openStream(demo.applyDevice(QStringLiteral("100001")));
    QCOMPARE(refused->type, int(swwire::MessageType::Refuse));
    QCOMPARE(refused->reason, int(swwire::RefuseReason::Busy));
    // Three more on a second device fill the user's share: a third device is refused too.
    const Connection second = demo.applyDevice(QStringLiteral("100002"));
    for (int i = 0; i < 3; ++i) {
        open.push_back(openStream(second));
        QCOMPARE(open.back()->type, int(swwire::MessageType::Accept));
    }
    const Connection third = demo.applyDevice(QStringLiteral("100003"));
    refused = openStream(third);
    QCOMPARE(refused->type, int(swwire::MessageType::Refuse));
    QCOMPARE(refused->reason, int(swwire::RefuseReason::Busy));
    // Another user streams meanwhile.
    ApiClient demo2(cloud.baseUrl());
    QCOMPARE(openStream(demo2.signInAndApply(QStringLiteral("demo2"), QStringLiteral("demo1234"),
                                             QStringLiteral("100013")))
                 ->type,
             int(swwire::MessageType::Accept));
    // A closed stream, and the refused ones, give their places back.
    open.pop_back();
    std::unique_ptr<Stream> again = openStream(third);
    QElapsedTimer waited;
    waited.start();
    while (again->type != int(swwire::MessageType::Accept) && waited.elapsed() < 10000) {
        QTest::qWait(100);
        again = openStream(third);
    }
    QCOMPARE(again->type, int(swwire::MessageType::Accept));
}

void TestDevCloudSessions::memoryReturnsAfterStreamsClose()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer keeps freed memory in quarantine");
#endif
    DevCloudProcess cloud;
    QVERIFY(cloud.start());
    ApiClient demo(cloud.baseUrl());
    QVERIFY(!demo.login(QStringLiteral("demo"), QStringLiteral("demo1234")).isEmpty());
    std::vector<Connection> devices;
    for (int i = 1; i <= 8; ++i) {
        devices.push_back(demo.applyDevice(QStringLiteral("1000%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
    // One stream per device opened and closed first, so that idle counts what a first stream sets
    // up for good (the devices' renderers, the encoder library).
    for (const Connection& device : devices) {
        QCOMPARE(openStream(device)->type, int(swwire::MessageType::Accept));
    }
    // Idle is read once the first streams' set-up has settled: on a loaded machine their threads
    // may still be starting or winding down after a fixed wait.
    long idle = residentKiB(cloud.processId());
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(i < 6 ? 500 : 250);
        const long now = residentKiB(cloud.processId());
        const bool settled = i >= 5 && std::abs(now - idle) <= idle / 100;
        idle = now;
        if (settled) {
            break;
        }
    }
    std::vector<std::unique_ptr<Stream>> open;
    for (int round = 0; round < 3; ++round) {
        for (const Connection& device : devices) {
            open.push_back(openStream(device));
            QCOMPARE(open.back()->type, int(swwire::MessageType::Accept));
        }
    }
    QTest::qWait(3000);
    const long streaming = residentKiB(cloud.processId());
    open.clear();
    // The streams' threads end and their memory is handed back a second after each close; on a
    // loaded machine that takes longer, so the return is waited for rather than timed.
    long after = 0;
    QTRY_VERIFY2_WITH_TIMEOUT((after = residentKiB(cloud.processId())) <= idle + idle / 10,
                              qPrintable(QStringLiteral("%1 > %2").arg(after).arg(idle)), 60000);
    qInfo("resident KiB: idle %ld, with %d streams %ld, after they closed %ld", idle, 24, streaming, after);
}

void TestDevCloudSessions::hostileMembersStallNoOther()
{
    // A group's members, one stream each; the devices share the cloud's device threads.
    std::vector<std::unique_ptr<Stream>> members;
    for (int i = 1; i <= 8; ++i) {
        members.push_back(
            openStream(m_demo->applyDevice(QStringLiteral("1000%1").arg(i, 2, 10, QLatin1Char('0')))));
        QCOMPARE(members.back()->type, int(swwire::MessageType::Accept));
    }
    // The first floods input from a thread of its own and reads nothing, the second stops reading,
    // the third goes away without a goodbye.
    Stream& flooder = *members[0];
    QObject::disconnect(flooder.socket.get(), &QTcpSocket::readyRead, nullptr, nullptr);
    QObject::disconnect(members[1]->socket.get(), &QTcpSocket::readyRead, nullptr, nullptr);
    members[2]->socket->abort();
    std::vector<uint8_t> burst;
    for (int i = 0; burst.size() < 1024 * 1024; ++i) {
        const std::vector<uint8_t> bytes =
            swwire::encode(swwire::Message{touchMove(100 + i % 500, 200 + i % 900)});
        burst.insert(burst.end(), bytes.begin(), bytes.end());
    }
    std::atomic_bool stop{false};
    const int fd = int(flooder.socket->socketDescriptor());
    std::thread flood([fd, &burst, &stop] {
        size_t offset = 0;
        while (!stop.load()) {
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, 50) <= 0 || (writable.revents & (POLLERR | POLLHUP)) != 0) {
                continue;
            }
            const ssize_t n = ::send(fd, burst.data() + offset, burst.size() - offset, MSG_NOSIGNAL);
            if (n > 0) {
                offset = (offset + size_t(n)) % burst.size();
            }
        }
    });
    // Every other member's own input is answered with frames all the while, also that of the member
    // whose device shares its thread with the flooder's: the flood is handled a few hundred
    // messages a turn, with the other devices' work in between.
    for (size_t i = 3; i < members.size(); ++i) {
        members[i]->frames = 0;
    }
    constexpr int kTouches = 100;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's cloud handles the flood several times slower: its device thread is all but
    // saturated, and the neighbour gets a smaller share (a fifth; six in a hundred unbounded).
    constexpr int kAnswered = kTouches / 5;
#else
    constexpr int kAnswered = kTouches * 3 / 4;
#endif
    for (int t = 0; t < kTouches; ++t) {
        for (size_t i = 3; i < members.size(); ++i) {
            members[i]->send(touchMove(200 + (t % 2) * 200, 400 + t * 4));
        }
        QTest::qWait(50);
    }
    stop = true;
    flood.join();
    for (size_t i = 3; i < members.size(); ++i) {
        qInfo("member %d: %d frames for %d touches", int(i + 1), members[i]->frames, kTouches);
        QVERIFY2(members[i]->frames >= kAnswered,
                 qPrintable(QStringLiteral("member %1: %2 frames for %3 touches")
                                .arg(i + 1)
                                .arg(members[i]->frames)
                                .arg(kTouches)));
    }
}

QTEST_GUILESS_MAIN(TestDevCloudSessions)
#include "tst_devcloudsessions.moc"
