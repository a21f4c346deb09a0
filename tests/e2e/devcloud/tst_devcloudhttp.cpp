// The HTTP/1.1 server of kavio-devcloud on raw sockets: keep-alive, pipelining, CORS, routing
// errors, and malformed or oversized requests answered with their status without harm.

#include "support/devcloudprocess.h"
#include "support/rawhttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

using RawReply = RawHttp::Reply;
using RawHttp::readReply;
using RawHttp::request;

} // namespace

// Drives one cloud process, started once in initTestCase and shared by the socket cases, so damage
// done by one case would show in those after it. A socket case opens its own connection through
// connectSocket, writes bytes built by request() or by hand, and takes replies with readReply.
// Application results are read from the "code" member of the JSON body, protocol results from the
// HTTP status. optionsAndHelp runs the executable directly instead.
class TestDevCloudHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keepAliveAndPipelining();
    void connectionClose();
    void preflight();
    // Qt Test runs a slot ending in _data first, then calls the slot of the same name once for
    // each row.
    void routingErrors_data();
    void routingErrors();
    void malformed_data();
    void malformed();
    void bodySplitAcrossWrites();
    void bodyAtCapIsRead();
    void floodBeforeReading();
    void abandonedRequests();
    void optionsAndHelp();

private:
    bool connectSocket(QTcpSocket& socket);
    // A QVERIFY that fails in here leaves only this helper, not the calling case. The failure is
    // still recorded, and both callers make this their last step.
    void verifyAlive();

    // Declared before m_cloud so that it is destroyed after it: members go in reverse order, and
    // the folder must outlive the process that uses it.
    QTemporaryDir m_dataDir;
    DevCloudProcess m_cloud;
};

// A failure here makes Qt Test skip the other cases, so they can rely on a running cloud.
void TestDevCloudHttp::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
    QVERIFY(m_cloud.start(m_dataDir.path()));
}

// Returns false after ten seconds without a connection. Callers wrap it in QVERIFY, so a case
// stops before writing to a dead socket.
bool TestDevCloudHttp::connectSocket(QTcpSocket& socket)
{
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_cloud.apiPort());
    return socket.waitForConnected(10000);
}

void TestDevCloudHttp::verifyAlive()
{
    QTcpSocket socket;
    QVERIFY(connectSocket(socket));
    socket.write(request("GET", "/api/apiv1/app/release"));
    QByteArray buffer;
    RawReply reply;
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(reply.status, 200);
}

void TestDevCloudHttp::keepAliveAndPipelining()
{
    QTcpSocket socket;
    QVERIFY(connectSocket(socket));
    // One buffer serves all replies of this connection, because a single read from TCP may bring
    // the end of one reply together with the start of the next.
    QByteArray buffer;
    RawReply reply;
    socket.write(request("GET", "/api/apiv1/app/release"));
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.headers.value("connection"), QByteArray("keep-alive"));

    // Three requests in one write, the middle one slow (a password check): replies keep the order.
    const QByteArray login = R"({"user_name":"demo","password":"wrong"})";
    // The first request carries no access token, and the last leaves out the /api prefix yet is
    // expected to reach the same route.
    socket.write(request("GET", "/api/apiv1/device/deviceList") +
                 request("POST", "/api/apiv1/user/login", login) + request("GET", "/apiv1/app/release"));
    QList<int> codes;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(readReply(socket, buffer, &reply));
        QCOMPARE(reply.status, 200);
        codes.append(QJsonDocument::fromJson(reply.body).object().value("code").toInt());
    }
    // A quick reply overtaking the password check would give 401, 200, 1001 instead. These are
    // codes from the bodies; the HTTP status is 200 for all three.
    QCOMPARE(codes, (QList<int>{401, 1001, 200}));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

void TestDevCloudHttp::connectionClose()
{
    QTcpSocket socket;
    QVERIFY(connectSocket(socket));
    socket.write(request("GET", "/api/apiv1/app/release", QByteArray(), "Connection: close\r\n"));
    QByteArray buffer;
    RawReply reply;
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(reply.headers.value("connection"), QByteArray("close"));
    // The QTRY macro runs the event loop while it waits, which is how the socket notices that the
    // server has closed.
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 10000);
}

void TestDevCloudHttp::preflight()
{
    QTcpSocket socket;
    QVERIFY(connectSocket(socket));
    socket.write(
        "OPTIONS /api/apiv1/device/deviceList HTTP/1.1\r\nHost: x\r\nOrigin: file://\r\n"
        "Access-Control-Request-Method: GET\r\nAccess-Control-Request-Headers: access-token, lang\r\n\r\n");
    QByteArray buffer;
    RawReply reply;
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(reply.status, 204);
    QCOMPARE(reply.headers.value("access-control-allow-origin"), QByteArray("*"));
    // Header names are case-insensitive, so the list is lowered before it is searched.
    const QByteArray allowed = reply.headers.value("access-control-allow-headers").toLower();
    for (const char* header :
         {"content-type", "access-token", "login-id", "lang", "terminal", "pc-version"}) {
        QVERIFY2(allowed.contains(header), header);
    }
    QVERIFY(reply.headers.value("access-control-allow-methods").contains("POST"));
    // Ordinary replies carry the origin header too.
    socket.write(request("GET", "/api/apiv1/app/release"));
    // A 204 reply has no body, so the next reply on this connection must start directly after its
    // headers.
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(reply.headers.value("access-control-allow-origin"), QByteArray("*"));
}

void TestDevCloudHttp::routingErrors_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/api/apiv1/nothing/here") << 404;
    QTest::newRow("wrong method") << QByteArray("GET") << QByteArray("/api/apiv1/user/login") << 405;
    QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray("/api/apiv1/device/deviceList") << 405;
    // %2e%2e decodes to "..", so the decoded path would climb out of /release to the database
    // file.
    QTest::newRow("encoded traversal")
        << QByteArray("GET") << QByteArray("/release/%2e%2e/devcloud.sqlite") << 404;
    QTest::newRow("release unknown") << QByteArray("GET") << QByteArray("/release/nothing.exe") << 404;
}

void TestDevCloudHttp::routingErrors()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QTcpSocket socket;
    QVERIFY(connectSocket(socket));
    socket.write(request(method, path));
    QByteArray buffer;
    RawReply reply;
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(reply.status, status);
}

void TestDevCloudHttp::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::newRow("garbage") << QByteArray("\x16\x03\x01\x02\x01 hello\r\n\r\n") << 400;
    QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400;
    QTest::newRow("relative target") << QByteArray("GET apiv1 HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("HTTP/2.0") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505;
    QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost 1\r\n\r\n") << 400;
    QTest::newRow("space before colon") << QByteArray("GET / HTTP/1.1\r\nHost : 1\r\n\r\n") << 400;
    QTest::newRow("negative length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << 400;
    // The two lengths disagree about where the body ends: with 1, the "b" would belong to the next
    // request.
    QTest::newRow("two lengths") << QByteArray(
                                        "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
                                 << 400;
    QTest::newRow("chunked") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                             << 501;
    // One byte more than the 1024 * 1024 that bodyAtCapIsRead sends. No body follows, so the
    // refusal has to come from the header alone.
    QTest::newRow("body over cap")
        << QByteArray("POST /api/apiv1/user/login HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n") << 413;
    // Twenty nines exceed the largest unsigned 64-bit value. The number must count as too large,
    // not wrap round to a small length.
    QTest::newRow("huge length") << QByteArray(
                                        "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n")
                                 << 413;
    QTest::newRow("header over cap") << QByteArray("GET / HTTP/1.1\r\nX-Big: " + QByteArray(20000, 'a') +
                                                   "\r\n\r\n")
                                     << 431;
    // Unlike the row above, this header never ends, so the server has to answer without waiting
    // for the blank line.
    QTest::newRow("endless header") << QByteArray("GET / HTTP/1.1\r\nX-Big: " + QByteArray(40000, 'a'))
                                    << 431;
    // 150 short headers come to about 1.4 KB, far less than the 20000 bytes above, so it is their
    // number that is refused and not their size.
    QByteArray many = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 150; ++i) {
        many += "X-" + QByteArray::number(i) + ": 1\r\n";
    }
    QTest::newRow("too many headers") << many + "\r\n" << 431;
}

void TestDevCloudHttp::malformed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QTcpSocket socket;
    QVERIFY(connectSocket(socket));
    socket.write(bytes);
    QByteArray buffer;
    RawReply reply;
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(reply.status, status);
    // After a request that can't be parsed, the start of the next one is unknown, so the
    // connection must not be reused.
    QCOMPARE(reply.headers.value("connection"), QByteArray("close"));
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 10000);
    verifyAlive();
}

void TestDevCloudHttp::bodySplitAcrossWrites()
{
    QTcpSocket socket;
    QVERIFY(connectSocket(socket));
    const QByteArray whole =
        request("POST", "/api/apiv1/user/login",
                QJsonDocument(QJsonObject{{"user_name", "demo"}, {"password", "demo1234"}}).toJson());
    for (char c : whole) {
        // flush() after each byte keeps QTcpSocket from gathering them into one write. The request
        // line and headers are split this way too, not only the body.
        socket.write(&c, 1);
        socket.flush();
    }
    QByteArray buffer;
    RawReply reply;
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(QJsonDocument::fromJson(reply.body).object().value("code").toInt(), 200);
}

void TestDevCloudHttp::bodyAtCapIsRead()
{
    QTcpSocket socket;
    QVERIFY(connectSocket(socket));
    QByteArray body = "{}";
    // Two bytes of "{}" and 1048574 spaces make exactly 1048576. JSON allows trailing white space,
    // so the body still parses as an empty object.
    body += QByteArray(1024 * 1024 - body.size(), ' ');
    socket.write(request("POST", "/api/apiv1/user/login", body));
    QByteArray buffer;
    RawReply reply;
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(reply.status, 200);
    // An application code in a 200 reply shows that the body was read and handled instead of being
    // refused with 413.
    QCOMPARE(QJsonDocument::fromJson(reply.body).object().value("code").toInt(), 1003);
    QCOMPARE(reply.headers.value("connection"), QByteArray("keep-alive"));
}

void TestDevCloudHttp::floodBeforeReading()
{
    // Many pipelined requests sent before any reply is read: all answered, in order.
    constexpr int Count = 3000;
    QTcpSocket socket;
    QVERIFY(connectSocket(socket));
    QByteArray all;
    for (int i = 0; i < Count; ++i) {
        // Requests 0, 3, 6 and so on expect 200, the others 404. A lost or extra reply shifts this
        // pattern and fails within the next few comparisons.
        all +=
            request("GET", i % 3 ? QByteArray("/api/apiv1/nothing") : QByteArray("/api/apiv1/app/release"));
    }
    // write() only queues the bytes in the socket's own buffer, so it returns without waiting for
    // the server to take them.
    socket.write(all);
    QByteArray buffer;
    RawReply reply;
    for (int i = 0; i < Count; ++i) {
        QVERIFY2(readReply(socket, buffer, &reply), qPrintable(QString::number(i)));
        QCOMPARE(reply.status, i % 3 ? 404 : 200);
    }
    // The connection must still serve a new request after the flood.
    socket.write(request("GET", "/api/apiv1/app/release"));
    QVERIFY(readReply(socket, buffer, &reply));
    QCOMPARE(reply.status, 200);
}

void TestDevCloudHttp::abandonedRequests()
{
    // Peers that leave in the middle of a request, or during a slow reply, do no harm.
    for (const QByteArray& bytes :
         {QByteArray("POST /api/apiv1/user/login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"user"),
          QByteArray("GET /api/apiv1/device/dev"),
          request("POST", "/api/apiv1/user/login", R"({"user_name":"demo","password":"demo1234"})")}) {
        QTcpSocket socket;
        QVERIFY(connectSocket(socket));
        socket.write(bytes);
        // abort() throws away whatever is still in the write buffer, so the bytes have to leave
        // first or the server would see an empty connection.
        QVERIFY(socket.waitForBytesWritten(5000));
        socket.abort();
    }
    verifyAlive();
}

void TestDevCloudHttp::optionsAndHelp()
{
    QProcess help;
    help.start(DevCloudProcess::executable(), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(20000));
    QCOMPARE(help.exitCode(), 0);
    const QByteArray text = help.readAllStandardOutput();
    for (const char* option : {"--data", "--bind", "--api-port", "--device-port", "--demo-user",
                               "--demo-password", "--demo-devices"}) {
        QVERIFY2(text.contains(option), option);
    }
    // 70000 is above 65535, the highest port number. For the device count, 0, 201 and a word that
    // is no number must all be turned down.
    const QList<QStringList> badArguments{{QStringLiteral("--api-port"), QStringLiteral("70000")},
                                          {QStringLiteral("--demo-devices"), QStringLiteral("0")},
                                          {QStringLiteral("--demo-devices"), QStringLiteral("201")},
                                          {QStringLiteral("--demo-devices"), QStringLiteral("many")}};
    for (const QStringList& arguments : badArguments) {
        QProcess bad;
        bad.start(DevCloudProcess::executable(), arguments);
        // A cloud that accepted the bad value would go on running, and this wait would time out
        // and fail the case.
        QVERIFY(bad.waitForFinished(20000));
        QCOMPARE(bad.exitCode(), 2);
        QVERIFY(bad.readAllStandardError().contains(arguments.first().toUtf8()));
    }
}

// Sets up a QCoreApplication, whose event loop the QTRY waits need, without requiring a display.
QTEST_GUILESS_MAIN(TestDevCloudHttp)
#include "tst_devcloudhttp.moc"
