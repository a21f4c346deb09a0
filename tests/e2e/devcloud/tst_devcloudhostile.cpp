// kavio-devcloud against hostile peers over real sockets: connection floods and slow requests,
// pipelined requests whose replies are never read, sign-in floods, text that is not valid Unicode,
// and the privacy of the data folder. Each case asserts the bound that holds the attack and that a
// legitimate request is answered meanwhile. Attackers connect from other loopback addresses
// (127.0.0.2, ...) than the legitimate client (127.0.0.1), as they would from other machines.

#include "support/apiclient.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/processmemory.h"
#include "support/rawhttp.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

using processmemory::residentKiB;

namespace {

const QString kPassword = QStringLiteral("demo1234");
// The answer a legitimate request must get while an attack runs. It takes milliseconds on an idle
// machine; the bound only tells a starved request from an answered one, so it stays generous for
// machines running many test processes at once and for the address sanitizer's slower cloud.
constexpr int kAnswerWithinMs = 10000;
#if defined(__SANITIZE_ADDRESS__)
// With the sanitizer's slow unwinding on every allocation the cloud answers a flood of pipelined
// requests (until the replies fill the socket buffers, some hundred KiB per connection) for tens
// of seconds; there only the memory and the answers after the peers have gone are checked.
constexpr bool kProbeDuringBurst = false;
#else
constexpr bool kProbeDuringBurst = true;
#endif
// The server's own limits (HttpServer, HttpConnection), as this test relies on them.
constexpr int kMaxPerPeer = 64;
constexpr int kRequestDeadlineMs = 10000;
// A device list while a web page floods the web stream with input: the API's thread does not read
// the page, so the list takes milliseconds; sharing that thread it took 0.7 to 4.8 s.
constexpr qint64 kFloodProbeMs = 1000;

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

// Opens `count` connections from `source` to the port, in batches so that the listen queue never
// overflows; returns when each is connected or refused.
Sockets openFrom(const QString& source, quint16 port, int count)
{
    Sockets sockets;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(source));
        socket->connectToHost(QHostAddress::LocalHost, port);
        sockets.push_back(std::move(socket));
        if (i % 100 == 99 || i == count - 1) {
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 30000 &&
                   !std::all_of(sockets.begin(), sockets.end(), [](const std::unique_ptr<QTcpSocket>& s) {
                       return s->state() == QAbstractSocket::ConnectedState ||
                              s->state() == QAbstractSocket::UnconnectedState;
                   })) {
                QTest::qWait(20);
            }
        }
    }
    return sockets;
}

int openCount(const Sockets& sockets)
{
    return int(std::count_if(sockets.begin(), sockets.end(), [](const std::unique_ptr<QTcpSocket>& s) {
        return s->state() == QAbstractSocket::ConnectedState;
    }));
}

QByteArray loginBody(const QString& user, const QString& password)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("user_name"), user}, {QStringLiteral("password"), password}})
        .toJson(QJsonDocument::Compact);
}

// A web device page on a raw socket: the WebSocket handshake, text frames (masked with a zero key,
// so that a flood costs this process no work per byte) and what the cloud sent, unparsed.
class RawPage
{
public:
    bool open(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(kAnswerWithinMs)) {
            return false;
        }
        m_socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        return waitFor("\r\n\r\n");
    }
    static QByteArray frame(const QByteArray& text)
    {
        QByteArray frame(1, char(0x81));
        if (text.size() < 126) {
            frame.append(char(0x80 | text.size()));
        } else {
            frame.append(char(0x80 | 126)).append(char(text.size() >> 8)).append(char(text.size() & 0xff));
        }
        return frame.append(QByteArray(4, '\0')).append(text);
    }
    void sendRaw(const QByteArray& bytes) { m_socket.write(bytes); }
    void send(const QJsonObject& message)
    {
        m_socket.write(frame(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    // Signs the page in to the device and waits for the cloud's answer: true on "ready".
    bool login(const ApiClient::AppliedDevice& device)
    {
        send(QJsonObject{{QStringLiteral("type"), QStringLiteral("login")},
                         {QStringLiteral("padCode"), device.padCode},
                         {QStringLiteral("sessionId"), device.sessionId},
                         {QStringLiteral("userId"), QString::number(device.userId)},
                         {QStringLiteral("video"), QStringLiteral("h264")}});
        QElapsedTimer timer;
        timer.start();
        while (!received().contains("\"ready\"") && !m_received.contains("\"error\"") &&
               timer.elapsed() < kAnswerWithinMs && m_socket.state() == QAbstractSocket::ConnectedState) {
            m_socket.waitForReadyRead(20);
        }
        return received().contains("\"ready\"");
    }
    // Sends `burst` again and again from a thread of its own until stop is set; adds the bytes sent
    // to `sent`. The page's socket is not used otherwise until the thread is joined.
    std::thread flood(const QByteArray& burst, const std::atomic_bool& stop, std::atomic<qint64>& sent)
    {
        const int fd = int(m_socket.socketDescriptor());
        return std::thread([fd, burst, &stop, &sent] {
            int offset = 0;
            while (!stop.load()) {
                pollfd writable{fd, POLLOUT, 0};
                if (::poll(&writable, 1, 50) <= 0) {
                    continue;
                }
                if ((writable.revents & (POLLERR | POLLHUP)) != 0) {
                    return;
                }
                const ssize_t n =
                    ::send(fd, burst.constData() + offset, size_t(burst.size() - offset), MSG_NOSIGNAL);
                if (n < 0) {
                    continue;
                }
                sent += n;
                offset = int((offset + n) % burst.size());
            }
        });
    }
    bool waitFor(const QByteArray& what, int timeoutMs = kAnswerWithinMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!received().contains(what)) {
            if (timer.elapsed() >= timeoutMs || m_socket.state() != QAbstractSocket::ConnectedState) {
                return received().contains(what);
            }
            m_socket.waitForReadyRead(20);
        }
        return true;
    }
    // Discards what the cloud sent (the video) and says whether the page is still open.
    bool isOpen()
    {
        received();
        m_received.clear();
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    const QByteArray& received()
    {
        m_received.append(m_socket.readAll());
        return m_received;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

} // namespace

class TestDevCloudHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectionFloodAndSlowRequests();
    void unreadPipelinedReplies();
    void signInFlood();
    void repeatedFailuresSlowDown();
    void loneSurrogatesRefused_data();
    void loneSurrogatesRefused();
    void dataFolderIsOwnerOnly();
    void downloadsListingDoesNotHoldTheApi();
    void pageInputFloodDoesNotHoldTheApi();
    void pagesCountPerUser();
    void logFloodIsSummedUp();

private:
    // The web stream's port, from the service.
    quint16 webStreamPort();
    // A request from the legitimate peer on a new connection (to this case's cloud, or to `port`):
    // the reply, empty (status 0) when none came within kAnswerWithinMs.
    RawHttp::Reply legitimateReply(const QByteArray& request, quint16 port = 0);
    // Its HTTP status, and the envelope's code.
    int legitimateStatus(const QByteArray& request, quint16 port = 0);
    int legitimateCode(const QByteArray& request, quint16 port = 0);

    QTemporaryDir m_dataDir;
    DevCloudProcess m_cloud;
    std::unique_ptr<ApiClient> m_demo;
};

void TestDevCloudHostile::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
    QVERIFY(m_cloud.start(m_dataDir.path()));
    m_demo = std::make_unique<ApiClient>(m_cloud.baseUrl());
    QVERIFY(!m_demo->login(QStringLiteral("demo"), kPassword).isEmpty());
}

RawHttp::Reply TestDevCloudHostile::legitimateReply(const QByteArray& request, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port ? port : m_cloud.apiPort());
    QElapsedTimer timer;
    timer.start();
    RawHttp::Reply reply;
    if (!socket.waitForConnected(kAnswerWithinMs)) {
        return reply;
    }
    socket.write(request);
    QByteArray buffer;
    if (!RawHttp::readReply(socket, buffer, &reply,
                            int(qMax<qint64>(1, kAnswerWithinMs - timer.elapsed())))) {
        return RawHttp::Reply();
    }
    return reply;
}

int TestDevCloudHostile::legitimateStatus(const QByteArray& request, quint16 port)
{
    return legitimateReply(request, port).status;
}

int TestDevCloudHostile::legitimateCode(const QByteArray& request, quint16 port)
{
    return QJsonDocument::fromJson(legitimateReply(request, port).body)
        .object()
        .value(QStringLiteral("code"))
        .toInt();
}

void TestDevCloudHostile::connectionFloodAndSlowRequests()
{
    const QByteArray deviceList = RawHttp::request("GET", "/api/apiv1/device/deviceList", {},
                                                   "access-token: " + m_demo->token().toUtf8() + "\r\n");

    // 2,000 connections from another peer that send nothing at all.
    Sockets silent = openFrom(QStringLiteral("127.0.0.3"), m_cloud.apiPort(), 2000);
    // 600 slow requests from one peer: a head that grows by one byte every half second.
    Sockets slow = openFrom(QStringLiteral("127.0.0.2"), m_cloud.apiPort(), 600);
    for (const auto& socket : slow) {
        socket->write("GET /api/apiv1/app/release HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    QTimer drip;
    connect(&drip, &QTimer::timeout, this, [&slow] {
        for (const auto& socket : slow) {
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->write("x");
            }
        }
    });
    drip.start(500);

    // Each peer keeps at most its share of connections; the rest were closed or refused.
    QTRY_VERIFY_WITH_TIMEOUT(openCount(slow) <= kMaxPerPeer, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(openCount(silent) <= kMaxPerPeer, 120000);
    // Legitimate requests are answered during the attack.
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(legitimateStatus(RawHttp::request("GET", "/api/apiv1/app/release")), 200);
        QCOMPARE(legitimateStatus(deviceList), 200);
        QTest::qWait(200);
    }
    // A request head that never completes is answered 408 and closed at its deadline, however
    // steadily its bytes come.
    QTRY_COMPARE_WITH_TIMEOUT(openCount(slow), 0, kRequestDeadlineMs + 120000);
    drip.stop();
    QCOMPARE(legitimateStatus(deviceList), 200);
}

void TestDevCloudHostile::unreadPipelinedReplies()
{
    // A cloud of its own, which no earlier case has loaded.
    DevCloudProcess cloud;
    QVERIFY(cloud.start());
    // 50 peers' connections each send about 1 MiB of pipelined requests and never read a reply.
    const QByteArray one = RawHttp::request("GET", "/api/apiv1/app/release");
    QByteArray flood;
    while (flood.size() < 1024 * 1024) {
        flood += one;
    }
    const long rssBefore = residentKiB(cloud.processId());
    Sockets hostile = openFrom(QStringLiteral("127.0.0.4"), cloud.apiPort(), 50);
    for (const auto& socket : hostile) {
        socket->setReadBufferSize(1); // take (almost) nothing off the kernel
        socket->write(flood);
    }
    for (int i = 0; kProbeDuringBurst && i < 10; ++i) {
        QCOMPARE(legitimateStatus(one, cloud.apiPort()), 200);
        QTest::qWait(300);
    }
    const long rssDuring = residentKiB(cloud.processId());

    // The server stopped reading each connection once its replies were not taken: its memory
    // stays far below what buffering the answers to 50 MiB of requests would take.
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's quarantine keeps freed memory resident
    QVERIFY2(rssDuring - rssBefore < 100 * 1024,
             qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(rssDuring - rssBefore)));
#else
    Q_UNUSED(rssBefore)
    Q_UNUSED(rssDuring)
#endif
    // Once the peers have gone, nothing of their flood is left to answer.
    hostile.clear();
    if (kProbeDuringBurst) {
        QCOMPARE(legitimateStatus(one, cloud.apiPort()), 200);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(legitimateStatus(one, cloud.apiPort()), 200, 120000);
    }
}

void TestDevCloudHostile::signInFlood()
{
    // A cloud of its own: the failures recorded here must not slow down other cases.
    DevCloudProcess cloud;
    QVERIFY(cloud.start());
    // One peer floods wrong passwords, for a real account and for invented names, on 40
    // connections with 5 sign-ins pipelined on each.
    Sockets hostile = openFrom(QStringLiteral("127.0.0.5"), cloud.apiPort(), 40);
    for (int i = 0; i < int(hostile.size()); ++i) {
        QByteArray pipelined;
        for (int j = 0; j < 5; ++j) {
            const QString name =
                (i + j) % 2 ? QStringLiteral("demo2") : QStringLiteral("nobody%1x%2").arg(i).arg(j);
            pipelined +=
                RawHttp::request("POST", "/api/apiv1/user/login", loginBody(name, QStringLiteral("wrong")));
        }
        hostile[size_t(i)]->write(pipelined);
    }
    // Meanwhile the real user signs in and applies for a device.
    QCOMPARE(legitimateCode(RawHttp::request("POST", "/api/apiv1/user/login", loginBody("demo", kPassword)),
                            cloud.apiPort()),
             200);
    ApiClient client(cloud.baseUrl());
    QVERIFY(client.signInAndApply(QStringLiteral("demo"), kPassword, QStringLiteral("100001")).isValid());

    // Every flooding sign-in gets a clear answer, and most of them never reach a password check:
    // the peer is slowed down after 20 failures, and its waiting line is bounded.
    QHash<int, int> codes;
    for (const auto& socket : hostile) {
        QByteArray buffer;
        for (int j = 0; j < 5; ++j) {
            RawHttp::Reply reply;
            QVERIFY(RawHttp::readReply(*socket, buffer, &reply, 60000));
            ++codes[QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("code")).toInt()];
        }
    }
    QCOMPARE(codes.value(1001) + codes.value(1008) + codes.value(1501), 200);
    QVERIFY2(codes.value(1001) <= 40,
             qPrintable(QStringLiteral("%1 password checks").arg(codes.value(1001))));
    QVERIFY(codes.value(1008) > 0);
}

void TestDevCloudHostile::repeatedFailuresSlowDown()
{
    DevCloudProcess cloud;
    QVERIFY(cloud.start());
    // Five wrong passwords for an account from a peer of its own, one after the other: then even the
    // right password waits until the account's pause is over, and unknown names count the same.
    const QByteArray wrong = RawHttp::request("POST", "/api/apiv1/user/login", loginBody("demo", "wrong"));
    QTcpSocket socket;
    socket.bind(QHostAddress(QStringLiteral("127.0.0.6")));
    socket.connectToHost(QHostAddress::LocalHost, cloud.apiPort());
    QVERIFY(socket.waitForConnected(10000));
    auto codeOf = [&socket](const QByteArray& request, RawHttp::Reply* reply) {
        socket.write(request);
        QByteArray buffer;
        if (!RawHttp::readReply(socket, buffer, reply, 30000)) {
            return 0;
        }
        return QJsonDocument::fromJson(reply->body).object().value(QStringLiteral("code")).toInt();
    };
    RawHttp::Reply reply;
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(codeOf(wrong, &reply), 1001);
    }
    const QByteArray right = RawHttp::request("POST", "/api/apiv1/user/login", loginBody("demo", kPassword));
    QCOMPARE(codeOf(right, &reply), 1008);
    QVERIFY(reply.headers.value("retry-after").toInt() >= 1);
    QVERIFY(QJsonDocument::fromJson(reply.body).object().value("msg").toString().contains("try again"));
    // Another peer's sign-in to another account is not slowed down.
    QCOMPARE(legitimateCode(RawHttp::request("POST", "/api/apiv1/user/login", loginBody("demo2", kPassword)),
                            cloud.apiPort()),
             200);
    // After the pause the right password works again.
    QTRY_COMPARE_WITH_TIMEOUT(codeOf(right, &reply), 200, 10000);

    // Unknown names take the same path as real ones: they fail, and a flood of them is slowed down.
    QTcpSocket other;
    other.bind(QHostAddress(QStringLiteral("127.0.0.7")));
    other.connectToHost(QHostAddress::LocalHost, cloud.apiPort());
    QVERIFY(other.waitForConnected(10000));
    QList<int> answers;
    for (int i = 0; i < 25; ++i) {
        other.write(RawHttp::request("POST", "/api/apiv1/user/login",
                                     loginBody(QStringLiteral("ghost%1").arg(i), QStringLiteral("x"))));
        QByteArray buffer;
        QVERIFY(RawHttp::readReply(other, buffer, &reply, 30000));
        answers.append(QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("code")).toInt());
    }
    QCOMPARE(answers.mid(0, 20), QVector<int>(20, 1001).toList());
    QCOMPARE(answers.last(), 1008);
}

void TestDevCloudHostile::loneSurrogatesRefused_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("member");
    // Bodies as raw JSON text: the escapes are what a hostile client sends.
    QTest::newRow("device name, high half")
        << QByteArray("/api/apiv1/device/renameDevice")
        << QByteArray(R"({"service_id":"100001","alias_name":"A\ud800"})") << "alias_name";
    QTest::newRow("device name, low half")
        << QByteArray("/api/apiv1/device/renameDevice")
        << QByteArray(R"({"service_id":"100001","alias_name":"\udc00B"})") << "alias_name";
    QTest::newRow("halves reversed") << QByteArray("/api/apiv1/device/renameDevice")
                                     << QByteArray(R"({"service_id":"100001","alias_name":"\ude00\ud83d"})")
                                     << "alias_name";
    QTest::newRow("group member list") << QByteArray("/api/apiv1/device/actionCcGroup")
                                       << QByteArray(R"({"action_type":"create","cc_group_name":"G",)"
                                                     R"("service_ids":["100001","\ud800"]})")
                                       << "service_ids";
    QTest::newRow("sign-in name") << QByteArray("/api/apiv1/user/login")
                                  << QByteArray(R"({"user_name":"\ud800","password":"x"})") << "user_name";
}

void TestDevCloudHostile::loneSurrogatesRefused()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, member);

    // What a refused request could have changed (remaining_seconds moves on by itself).
    auto names = [this] {
        QStringList list;
        for (const QJsonValue& device :
             m_demo->get(QStringLiteral("/apiv1/device/deviceList")).data().toArray()) {
            list.append(device.toObject().value(QStringLiteral("alias_name")).toString());
        }
        return list;
    };
    const QStringList before = names();
    const QJsonArray groupsBefore = m_demo->get(QStringLiteral("/apiv1/device/ccGroupList")).data().toArray();
    const ApiClient::Result result = m_demo->postRaw(QString::fromLatin1(path.mid(4)), body);
    QCOMPARE(result.code(), 1007);
    QVERIFY2(result.msg().contains(member), qPrintable(result.msg()));
    QCOMPARE(names(), before);
    QCOMPARE(m_demo->get(QStringLiteral("/apiv1/device/ccGroupList")).data().toArray(), groupsBefore);

    // A complete pair (an emoji) is fine and comes back intact.
    const QString emoji = QString::fromUtf8("Phone \xF0\x9F\x98\x80");
    const ApiClient::Result renamed =
        m_demo->post(QStringLiteral("/apiv1/device/renameDevice"),
                     QJsonObject{{QStringLiteral("service_id"), QStringLiteral("100002")},
                                 {QStringLiteral("alias_name"), emoji}});
    QCOMPARE(renamed.code(), 200);
    QCOMPARE(renamed.data().toObject().value(QStringLiteral("alias_name")).toString(), emoji);
}

void TestDevCloudHostile::dataFolderIsOwnerOnly()
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    auto openToOthers = [others](const QString& root) {
        QStringList found;
        if (QFileInfo(root).permissions() & others) {
            found.append(root);
        }
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).permissions() & others) {
                found.append(path);
            }
        }
        return found;
    };
    // The running cloud's folder (its database has been written to by now).
    QCOMPARE(openToOthers(m_dataDir.path()), QStringList());

    // A folder left readable by an older version is closed on the next start, its data kept.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        DevCloudProcess first;
        QVERIFY(first.start(dir.path()));
        QVERIFY(first.stop());
    }
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
    QVERIFY(QFile::setPermissions(dir.filePath("devcloud.sqlite"), QFileDevice::Permissions(0x6644)));
    QVERIFY(!openToOthers(dir.path()).isEmpty());
    DevCloudProcess second;
    QVERIFY(second.start(dir.path()));
    ApiClient client(second.baseUrl());
    QVERIFY(!client.login(QStringLiteral("demo"), kPassword).isEmpty());
    QCOMPARE(client.get(QStringLiteral("/apiv1/device/deviceList")).data().toArray().size(), 12);
    QCOMPARE(openToOthers(dir.path()), QStringList());
}

void TestDevCloudHostile::downloadsListingDoesNotHoldTheApi()
{
    const QByteArray deviceList = RawHttp::request("GET", "/api/apiv1/device/deviceList", {},
                                                   "access-token: " + m_demo->token().toUtf8() + "\r\n");
    const QString pad = DevDevice::padCodes(m_cloud.baseUrl()).value(QStringLiteral("100002"));
    QVERIFY(!pad.isEmpty());
    // A large file put into the downloads by hand has no digest yet: the first listing hashes it.
    const QString folder = QDir(m_dataDir.path()).filePath(QStringLiteral("downloads/") + pad);
    QVERIFY(QDir().mkpath(folder));
    QFile big(QDir(folder).filePath(QStringLiteral("big.bin")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(qint64(1) << 30));
    big.close();

    QTcpSocket listing;
    listing.connectToHost(QHostAddress::LocalHost, m_cloud.apiPort());
    QVERIFY(listing.waitForConnected(kAnswerWithinMs));
    listing.write(RawHttp::request("GET", "/dev/devices/" + pad.toUtf8() + "/downloads"));
    QVERIFY(listing.waitForBytesWritten(kAnswerWithinMs));
    // Device lists sent while the digest is taken are answered before the listing is.
    int answeredMeanwhile = 0;
    while (answeredMeanwhile < 3) {
        QCOMPARE(legitimateStatus(deviceList), 200);
        listing.waitForReadyRead(1);
        if (listing.bytesAvailable() > 0) {
            break;
        }
        ++answeredMeanwhile;
    }
    QCOMPARE(answeredMeanwhile, 3);
    QByteArray buffer;
    RawHttp::Reply first;
    QVERIFY(RawHttp::readReply(listing, buffer, &first, 120000));
    QCOMPARE(first.status, 200);
    const QJsonArray files = QJsonDocument::fromJson(first.body).array();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).toObject().value("size").toDouble(), double(qint64(1) << 30));
    // The digest is kept: a later listing gives it from there.
    QVERIFY(QFileInfo::exists(
        QDir(m_dataDir.path()).filePath(QStringLiteral("downloads/.digests/%1/big.bin").arg(pad))));
    QCOMPARE(DevDevice(m_cloud.baseUrl(), pad).downloads(), files);
}

quint16 TestDevCloudHostile::webStreamPort()
{
    const QString url = m_demo->post(QStringLiteral("/apiv1/device/webStream"), {{"service_id", "100001"}})
                            .data()
                            .toObject()
                            .value(QStringLiteral("url"))
                            .toString();
    return quint16(QUrl(url).port());
}

void TestDevCloudHostile::pageInputFloodDoesNotHoldTheApi()
{
    const QByteArray deviceList = RawHttp::request("GET", "/api/apiv1/device/deviceList", {},
                                                   "access-token: " + m_demo->token().toUtf8() + "\r\n");
    ApiClient flooder(m_cloud.baseUrl());
    RawPage page;
    QVERIFY(page.open(webStreamPort()));
    QVERIFY(page.login(flooder.signInAndApply(QStringLiteral("demo"), kPassword, QStringLiteral("100003"))));
    QByteArray burst;
    const QByteArray touch = RawPage::frame(R"({"type":"touch","action":2,"x":[360],"y":[640]})");
    while (burst.size() < 1024 * 1024) {
        burst.append(touch);
    }
    // Each device list asked for while the page floods is answered at once: the page's messages
    // are read and parsed on the web stream's thread, and the flood waits in its socket.
    std::atomic_bool stop{false};
    std::atomic<qint64> sent{0};
    std::thread flood = page.flood(burst, stop, sent);
    QElapsedTimer probe;
    QElapsedTimer floodTime;
    floodTime.start();
    qint64 slowest = 0;
    int status = 200;
    for (int i = 0; i < 20 && status == 200; ++i) {
        probe.start();
        status = legitimateStatus(deviceList);
        slowest = qMax(slowest, probe.elapsed());
        QTest::qWait(100);
    }
    stop = true;
    flood.join();
    qInfo("flood of %.1f MB/s; slowest device list meanwhile: %lld ms",
          double(sent) / 1000.0 / floodTime.elapsed(), slowest);
    QCOMPARE(status, 200);
    QVERIFY2(slowest < kFloodProbeMs, qPrintable(QString::number(slowest)));
    QVERIFY(page.isOpen());
}

void TestDevCloudHostile::pagesCountPerUser()
{
    const quint16 port = webStreamPort();
    ApiClient demo(m_cloud.baseUrl());
    QVERIFY(!demo.login(QStringLiteral("demo"), kPassword).isEmpty());
    // Four pages on each of two devices: the user's share.
    std::vector<std::unique_ptr<RawPage>> pages;
    for (const QString& serviceId : {QStringLiteral("100004"), QStringLiteral("100005")}) {
        const ApiClient::AppliedDevice device = demo.applyDevice(serviceId);
        for (int i = 0; i < 4; ++i) {
            pages.push_back(std::make_unique<RawPage>());
            QVERIFY(pages.back()->open(port));
            QVERIFY(pages.back()->login(device));
        }
    }
    // A fifth page on one device, and a ninth of the user, are closed with the reason.
    RawPage fifth;
    QVERIFY(fifth.open(port));
    QVERIFY(!fifth.login(demo.applyDevice(QStringLiteral("100004"))));
    QVERIFY(fifth.waitFor("too many pages"));
    RawPage ninth;
    QVERIFY(ninth.open(port));
    QVERIFY(!ninth.login(demo.applyDevice(QStringLiteral("100006"))));
    QVERIFY(ninth.waitFor("too many pages: this user has 8 open"));
    // Another user's page on their own device streams, and closes none of the first user's.
    RawPage other;
    QVERIFY(other.open(port));
    QVERIFY(other.login(ApiClient(m_cloud.baseUrl())
                            .signInAndApply(QStringLiteral("demo2"), kPassword, QStringLiteral("100013"))));
    QTest::qWait(500);
    QVERIFY(other.isOpen());
    for (const auto& page : pages) {
        QVERIFY(page->isOpen());
    }
}

void TestDevCloudHostile::logFloodIsSummedUp()
{
    QTemporaryDir dir;
    const QString logFile = QDir(dir.path()).filePath(QStringLiteral("devcloud.log"));
    DevCloudProcess cloud;
    QVERIFY(cloud.start(QString(), {QStringLiteral("--log-file"), logFile}));
    ApiClient demo(cloud.baseUrl());
    const ApiClient::AppliedDevice device =
        demo.signInAndApply(QStringLiteral("demo"), kPassword, QStringLiteral("100001"));
    const QString url = demo.post(QStringLiteral("/apiv1/device/webStream"), {{"service_id", "100001"}})
                            .data()
                            .toObject()
                            .value("url")
                            .toString();
    RawPage page;
    QVERIFY(page.open(quint16(QUrl(url).port())));
    QVERIFY(page.login(device));
    // Every one of these is logged as dropped.
    constexpr int kMalformed = 20000;
    QByteArray burst;
    for (int i = 0; i < kMalformed; ++i) {
        burst.append(RawPage::frame(R"({"type":"touch","action":7,"x":[1],"y":[1]})"));
    }
    page.sendRaw(burst);
    // A key behind them: once the device has it, the relay has gone through them all.
    page.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("key")},
                          {QStringLiteral("action"), 3},
                          {QStringLiteral("code"), 115}});
    DevDevice phone(cloud.baseUrl(), device.padCode);
    const auto keyArrived = [&phone] {
        for (const QJsonValue& event : phone.events()) {
            if (event[QStringLiteral("type")] == QStringLiteral("key") &&
                event[QStringLiteral("code")] == 115) {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(keyArrived(), 60000);
    // The page stays open: malformed input is dropped, not fatal.
    QVERIFY(page.isOpen());
    QVERIFY(cloud.stop());

    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QCOMPARE(text.split('\n').count("kavio.devcloud.webstream: malformed touch dropped"), 5);
    // The rest is summed up, at the latest when the cloud stops.
    const QRegularExpression summary(QStringLiteral("… and ([0-9,]+) more in the last 10 s: "
                                                    "kavio.devcloud.webstream: malformed touch dropped"));
    qint64 summed = 0;
    for (auto it = summary.globalMatch(QString::fromUtf8(text)); it.hasNext();) {
        summed += it.next().captured(1).remove(QLatin1Char(',')).toLongLong();
    }
    QCOMPARE(summed, qint64(kMalformed - 5));
    QVERIFY(text.size() < 64 * 1024);
    QVERIFY(!cloud.standardError().contains("malformed touch dropped"));
}

QTEST_GUILESS_MAIN(TestDevCloudHostile)
#include "tst_devcloudhostile.moc"
