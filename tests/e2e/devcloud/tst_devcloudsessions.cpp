// Device sessions of kavio-devcloud: what "device_apply" issues is what the simulated device takes
// at login, bound to its pad code and user, and "device_unbind" ends it.

#include "support/apiclient.h"
#include "support/devcloudprocess.h"

#include "swplay/wire/decoder.h"
#include "swplay/wire/encoder.h"

#include <QJsonArray>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Connection = ApiClient::AppliedDevice;

// Logs in to the device as the streaming library does; the first answer's type, or 0 on none.
// For a refusal, `reason` gets its reason code.
int login(const Connection& connection, int* reason = nullptr)
{
    // The blocking waits below drive this socket by themselves, so the function needs no running
    // event loop.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), connection.controlPort);
    if (!socket.waitForConnected(10000)) {
        return 0;
    }
    swwire::Hello hello;
    hello.userId = connection.userId;
    hello.sessionId = connection.sessionId.toStdString();
    hello.padCode = connection.padCode.toStdString();
    const std::vector<uint8_t> bytes = swwire::encode(swwire::Message{hello});
    socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // The decoder lives outside the loop, so a message split over several reads can be completed
    // by a later one.
    swwire::Decoder decoder;
    std::vector<swwire::Message> messages;
    QElapsedTimer timer;
    timer.start();
    while (messages.empty() && timer.elapsed() < 30000) {
        // waitForReadyRead() is false after a quiet second too, so a timeout alone only starts the
        // next round; the loop gives up early only when the connection is gone as well.
        if (!socket.waitForReadyRead(1000) && socket.state() != QAbstractSocket::ConnectedState) {
            break;
        }
        const QByteArray received = socket.readAll();
        decoder.feed(reinterpret_cast<const uint8_t*>(received.constData()), size_t(received.size()),
                     messages);
    }
    if (messages.empty()) {
        return 0;
    }
    // For any other answer, or for none, `reason` keeps the value the caller gave it.
    if (const auto* refuse = std::get_if<swwire::Refuse>(&messages.front()); refuse && reason) {
        *reason = refuse->reason;
    }
    return int(swwire::messageType(messages.front()));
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

QTEST_GUILESS_MAIN(TestDevCloudSessions)
#include "tst_devcloudsessions.moc"
