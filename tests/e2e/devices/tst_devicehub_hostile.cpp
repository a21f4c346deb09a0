#include "devices/devicehub.h"
#include "support/devcloudprocess.h"
#include "swplay/wire/encoder.h"
#include "wireclient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

// Hostile peers of the device port, over real sockets: the bounds hold, and legitimate clients (and
// the service's API) keep being served while they are attacked.
class TestDeviceHubHostile : public QObject
{
    Q_OBJECT

private:
    static constexpr const char* kPad = "PAD-A";
    static constexpr const char* kOtherPad = "PAD-B";

    static swwire::Hello hello(const char* pad, const QString& session = QStringLiteral("s"),
                               int castMode = 3, qint64 userId = 42)
    {
        swwire::Hello h;
        h.userId = uint64_t(userId);
        h.sessionId = session.toStdString();
        h.padCode = pad;
        h.castMode = uint8_t(castMode);
        return h;
    }
    static QByteArray bytesOf(const swwire::Message& message)
    {
        const std::vector<uint8_t> bytes = swwire::encode(message);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    }
    // A raw connection from the given loopback address (127.0.0.x), so that peers can be told apart.
    static std::unique_ptr<QTcpSocket> connectFrom(const QString& address, quint16 port)
    {
        auto socket = std::make_unique<QTcpSocket>();
        if (!socket->bind(QHostAddress(address)))
            return nullptr;
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(10000))
            return nullptr;
        return socket;
    }
    static int connectedCount(const std::vector<std::unique_ptr<QTcpSocket>>& sockets)
    {
        int count = 0;
        for (const auto& socket : sockets)
            count += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return count;
    }
    static bool loginAndStream(WireClient& client, quint16 port, const swwire::Hello& h)
    {
        return client.connectAndLogin(port, h) && client.waitFor<swwire::Accept>() &&
               client.waitFor<swwire::Video>();
    }
    int connections(const char* pad) const
    {
        return m_hub->stats(QLatin1String(pad)).value(QStringLiteral("connections")).toInt();
    }
    static qint64 residentKiB(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

    std::unique_ptr<DeviceHub> m_hub;

private slots:
    void init()
    {
        m_hub = std::make_unique<DeviceHub>();
        DeviceHub::Limits limits;
        limits.maxConnections = 12;
        limits.maxConnectionsPerPeer = 6;
        limits.maxStreamsPerSession = 3;
        limits.maxWriteBytes = 512 * 1024;
        m_hub->setLimits(limits);
        QVERIFY(m_hub->listen(QHostAddress::LocalHost, 0));
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Phone A"));
        m_hub->addDevice(QLatin1String(kOtherPad), QStringLiteral("Phone B"));
    }
    void cleanup() { m_hub.reset(); }

    // Idle connections from one peer make room for each other, never for a logged-in stream; a peer
    // that never reads is cut off at the write bound. A client of another address streams throughout.
    void devicePortBoundsConnectionsAndUnreadBytes()
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 20; ++i) {
            idle.push_back(connectFrom(QStringLiteral("127.0.0.2"), m_hub->port()));
            QVERIFY(idle.back());
        }
        QTRY_COMPARE_WITH_TIMEOUT(connectedCount(idle), 6, 15000); // the per-peer cap
        for (int i = 0; i < 14; ++i)
            QCOMPARE(idle[size_t(i)]->state(), QAbstractSocket::UnconnectedState); // the oldest made room

        WireClient client;
        QVERIFY(loginAndStream(client, m_hub->port(), hello(kPad)));

        // The total cap: idle connections of another peer push out the oldest idle ones, not the stream.
        std::vector<std::unique_ptr<QTcpSocket>> more;
        for (int i = 0; i < 10; ++i) {
            more.push_back(connectFrom(QStringLiteral("127.0.0.3"), m_hub->port()));
            QVERIFY(more.back());
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            connectedCount(more) == 6 && connectedCount(idle) + connectedCount(more) <= 12 - 1, 15000);
        QVERIFY(client.isConnected());
        QVERIFY(client.roundTrip());
        idle.clear();
        more.clear();

        // A logged-in peer that floods pings and reads nothing is cut off once its replies pile up.
        auto reader = connectFrom(QStringLiteral("127.0.0.4"), m_hub->port());
        QVERIFY(reader);
        reader->setReadBufferSize(4096); // reads nothing beyond this
        reader->write(bytesOf(hello(kOtherPad, QStringLiteral("s"), 0)));
        QTRY_COMPARE_WITH_TIMEOUT(connections(kOtherPad), 1, 15000);
        QByteArray pings;
        for (uint32_t i = 0; i < 8192; ++i)
            pings += bytesOf(swwire::Ping{i, 0});
        QElapsedTimer flooding;
        flooding.start();
        while (connections(kOtherPad) == 1 && flooding.elapsed() < 60000) {
            if (reader->bytesToWrite() < 4 * pings.size())
                reader->write(pings);
            QTest::qWait(5);
        }
        QCOMPARE(connections(kOtherPad), 0);
        const size_t at = client.messages().size();
        client.send(swwire::Touch{0, {swwire::Pointer{300, 700, 0}}});
        QVERIFY(client.waitFor<swwire::Video>(at));
    }

    // One session opens a few streams at most; another session of the same device still gets its own.
    void streamsPerSessionAreCapped()
    {
        std::vector<std::unique_ptr<WireClient>> streams;
        for (int i = 0; i < 3; ++i) {
            streams.push_back(std::make_unique<WireClient>());
            QVERIFY(loginAndStream(*streams.back(), m_hub->port(), hello(kPad, QStringLiteral("one"))));
        }
        WireClient extra;
        QVERIFY(extra.connectAndLogin(m_hub->port(), hello(kPad, QStringLiteral("one"))));
        const auto refuse = extra.waitFor<swwire::Refuse>();
        QVERIFY(refuse);
        QCOMPARE(int(refuse->reason), int(swwire::RefuseReason::Busy));
        QCOMPARE(QString::fromStdString(refuse->message),
                 QStringLiteral("this session has 3 streams open already"));
        QVERIFY(extra.waitForDisconnect());

        WireClient other;
        QVERIFY(loginAndStream(other, m_hub->port(), hello(kPad, QStringLiteral("two"))));
        QCOMPARE(connections(kPad), 4);
        for (const auto& stream : streams)
            QVERIFY(stream->roundTrip());

        // A closed stream gives its place back.
        streams.pop_back();
        QTRY_COMPARE_WITH_TIMEOUT(connections(kPad), 3, 15000);
        WireClient again;
        QVERIFY(loginAndStream(again, m_hub->port(), hello(kPad, QStringLiteral("one"))));
    }

    // A flood of input on a valid session, against the real cloud: the API keeps answering during and
    // after it, the cloud's memory stays bounded, and a client of another device streams.
    void inputFloodLeavesTheApiAnswering()
    {
        DevCloudProcess cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.errorString()));
        const QJsonObject login = cloud.login();
        const QString token = login.value(QStringLiteral("access_token")).toString();
        const QString loginId = login.value(QStringLiteral("login_id")).toString();
        QVERIFY(!token.isEmpty());
        const auto apply = [&](const char* serviceId) {
            return cloud
                .call("POST", QStringLiteral("/apiv1/device/actionDevice"),
                      {{QStringLiteral("service_id"), QLatin1String(serviceId)},
                       {QStringLiteral("action_type"), QStringLiteral("device_apply")}},
                      token, loginId)
                .value(QStringLiteral("data"))
                .toObject();
        };
        const auto helloFor = [](const QJsonObject& data, int castMode) {
            const QJsonObject info = data.value(QStringLiteral("resultInfo")).toObject();
            const QByteArray pad = data.value(QStringLiteral("padCode")).toString().toUtf8();
            swwire::Hello h = hello(pad.constData(), info.value(QStringLiteral("sessionId")).toString(),
                                    castMode, qint64(info.value(QStringLiteral("userId")).toDouble()));
            return h;
        };
        const QJsonObject flooded = apply("100001");
        const QJsonObject watched = apply("100002");
        QVERIFY(!flooded.isEmpty() && !watched.isEmpty());

        QTcpSocket attacker;
        attacker.connectToHost(QHostAddress::LocalHost, cloud.devicePort());
        QVERIFY(attacker.waitForConnected(10000));
        attacker.write(bytesOf(helloFor(flooded, 0)));
        QByteArray burst;
        for (int i = 0; i < 8192; ++i)
            burst += bytesOf(swwire::Touch{2, {swwire::Pointer{i % 720, 600, 0}}});
        qint64 written = 0;
        connect(&attacker, &QTcpSocket::bytesWritten, this, [&](qint64 bytes) {
            written += bytes;
            if (attacker.bytesToWrite() < 2 * burst.size())
                attacker.write(burst);
        });
        attacker.write(burst);
        attacker.write(burst);
        QTRY_VERIFY_WITH_TIMEOUT(written > 4 * 1024 * 1024, 120000);
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's quarantine keeps freed memory resident
        const qint64 residentBefore = residentKiB(cloud.processId());
#endif

        // The API is probed while the flood goes on: at least 20 times, and until another MiB of it
        // was sent, however slowly a busy machine lets it through.
        const qint64 floodStart = written;
        QElapsedTimer flooding;
        flooding.start();
        for (int probe = 0; probe < 20 || (written - floodStart <= 1024 * 1024 && flooding.elapsed() < 90000);
             ++probe) {
            QElapsedTimer answered;
            answered.start();
            const QJsonObject reply =
                cloud.call("GET", QStringLiteral("/apiv1/device/deviceList"), {}, token, loginId);
            QCOMPARE(reply.value(QStringLiteral("code")).toInt(), 200);
            // Starvation, not speed: a request that takes milliseconds on an idle machine may take
            // seconds under a loaded sanitizer run, but it is answered.
            QVERIFY2(answered.elapsed() < 10000, qPrintable(QString::number(answered.elapsed())));
            QTest::qWait(50);
        }
        // The flood went on while the API answered (a loaded sanitizer run may not get the whole MiB
        // through in the time the loop allows).
        QVERIFY2(written > floodStart, qPrintable(QString::number(written - floodStart)));
        QVERIFY(attacker.state() == QAbstractSocket::ConnectedState);
#if !defined(__SANITIZE_ADDRESS__)
        const qint64 residentAfter = residentKiB(cloud.processId());
        QVERIFY2(residentAfter - residentBefore < 200 * 1024,
                 qPrintable(QStringLiteral("%1 -> %2 KiB").arg(residentBefore).arg(residentAfter)));
#endif

        WireClient client;
        QVERIFY(loginAndStream(client, cloud.devicePort(), helloFor(watched, 3)));
        attacker.abort();
        const QJsonObject reply =
            cloud.call("GET", QStringLiteral("/apiv1/device/deviceList"), {}, token, loginId);
        QCOMPARE(reply.value(QStringLiteral("code")).toInt(), 200);
        QVERIFY(cloud.stop());
    }
};

QTEST_MAIN(TestDeviceHubHostile)
#include "tst_devicehub_hostile.moc"
