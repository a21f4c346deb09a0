/*
 * Drives HttpHelper over real loopback connections to a TestHttpServer, plus direct calls to its
 * static parser and base URL lookup. A networked test starts a server, sets routes, sends through
 * a helper, lets the event loop run until an Outcome is done, and then compares what the server
 * recorded with what the callbacks received. Login values and language are static in HttpHelper,
 * so they outlive any helper, and init() resets them. The later tests cover lifetime: what happens
 * to replies and callbacks when a helper or its parent is destroyed.
 */
#include "net/httphelper.h"

#include "kavioconfig.h"
#include "support/testhttpserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

// Outcome of one request as seen through the callbacks.
struct Outcome
{
    // Counts instead of flags, so a callback that runs twice, or both callbacks running for one
    // request, fails the comparisons with 1 and 0.
    int successCalls = 0;
    int failureCalls = 0;
    ResponseData response;
    QString error;

    // The lambda keeps a pointer to this Outcome, so the Outcome must stay in place for as long as
    // the request can still call back.
    HttpHelper::SuccessCallback onSuccess()
    {
        return [this](const ResponseData& r) {
            ++successCalls;
            response = r;
        };
    }
    HttpHelper::FailureCallback onFailure()
    {
        return [this](const QString& e) {
            ++failureCalls;
            error = e;
        };
    }
    // True after a callback of either kind, so a wait ends at once on an unexpected outcome and
    // the count checks after it report which one came.
    bool done() const { return successCalls + failureCalls > 0; }
};

class TestHttpHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void headersOnTheWire_data();
    void headersOnTheWire();
    void loginChangesAffectOnlyLaterRequests();
    void postBodyIsUtf8();

    void parseResponse_data();
    void parseResponse();
    void envelopeOverTheWire();

    void failures_data();
    void failures();
    void connectionRefused();

    void downloadProgress();
    void emptyCallbacksAndReplyDeleted();
    void destroyedCallerGetsNoCallback();
    void helpersShareOneManagerAndCancelOnlyTheirOwn();
    void callbackMayDestroyItsCaller_data();
    void callbackMayDestroyItsCaller();

    void baseUrl();

private:
    // Lower case, because received names are lowered before they are looked up here. The order is
    // the one expected on the wire, and headersOnTheWire() pairs the list by index with its
    // expected values, so a new name needs a value at the same position.
    static const QList<QByteArray> kLoginHeaders;
    TestHttpServer* startServer();
};

const QList<QByteArray> TestHttpHelper::kLoginHeaders = {"access-token", "login-id", "lang", "terminal",
                                                         "pc-version"};

// QtTest calls this before each test function and each data row. Without the reset, the "zh" set
// by one row would still be sent by the tests after it.
void TestHttpHelper::init()
{
    HttpHelper::setLoginParams(QString(), QString());
    HttpHelper::setLang(QStringLiteral("en"));
}

// Each call makes a new server, so its recorded requests start empty and routes set by one test do
// not reach another. The test object is passed as the parent, and no test deletes the server
// itself.
TestHttpServer* TestHttpHelper::startServer()
{
    auto* server = new TestHttpServer(this);
    // Ends the whole run, since without a server the networked tests would only run into their
    // timeouts. QVERIFY does not fit here because it returns without a value.
    if (!server->listen()) {
        qFatal("test server could not listen");
    }
    // The last field is true only on the /hold routes, whose tests call release() later to let the
    // answer go.
    server->setRoute("/ok", {200, R"({"code":200,"msg":"ok","data":{}})", false});
    return server;
}

void TestHttpHelper::headersOnTheWire_data()
{
    QTest::addColumn<bool>("isPost");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("lang");

    QTest::newRow("get") << false << "tok-123"
                         << "42"
                         << "en";
    QTest::newRow("post") << true << "tok-123"
                          << "42"
                          << "zh";
    // The headers must still be sent, with empty values. The hasHeader check tells that apart from
    // leaving them out.
    QTest::newRow("empty login values") << false << ""
                                        << ""
                                        << "en";
    // The é is one character in the QString but must arrive as the two bytes C3 A9.
    QTest::newRow("utf-8 values") << true << QString::fromUtf8("t\xc3\xa9") << "7"
                                  << "de";
    // A value must never end its header line and start one of its own.
    QTest::newRow("line break in value") << false << "a\r\nx-evil: 1"
                                         << "9"
                                         << "en";
}

void TestHttpHelper::headersOnTheWire()
{
    QFETCH(bool, isPost);
    QFETCH(QString, token);
    QFETCH(QString, loginId);
    QFETCH(QString, lang);

    TestHttpServer* server = startServer();
    HttpHelper::setLoginParams(token, loginId);
    HttpHelper::setLang(lang);
    HttpHelper helper;
    Outcome outcome;
    if (isPost) {
        helper.post(server->url("/ok"), "{}", outcome.onSuccess(), outcome.onFailure());
    } else {
        helper.get(server->url("/ok"), outcome.onSuccess(), outcome.onFailure());
    }
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
    QCOMPARE(outcome.successCalls, 1);
    QCOMPARE(server->requests().size(), 1);

    // Exactly one request was recorded, as checked above, so the first entry is the one under
    // test.
    const TestHttpServer::Request& request = server->requests().first();
    QCOMPARE(request.method, isPost ? QByteArray("POST") : QByteArray("GET"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    QVERIFY(!request.hasHeader("x-evil"));

    // Only the line breaks are dropped and the rest of the value stays: "a\r\nx-evil: 1" is
    // expected as "ax-evil: 1" in the access-token header.
    QByteArray expectedToken = token.toUtf8();
    expectedToken.replace("\r", "").replace("\n", "");
    // Same order as kLoginHeaders. The last two values are the same for every row.
    const QList<QByteArray> expectedValues = {expectedToken, loginId.toUtf8(), lang.toUtf8(),
                                              "cluster_control", "1130"};
    // Other headers may stand between the login headers, so only known names are collected.
    // Comparing the whole list then catches a wrong order as well as a missing or repeated header.
    QList<QByteArray> namesInOrder;
    for (const auto& h : request.headers) {
        if (kLoginHeaders.contains(h.first.toLower())) {
            namesInOrder.append(h.first.toLower());
        }
    }
    QCOMPARE(namesInOrder, kLoginHeaders);
    for (int i = 0; i < kLoginHeaders.size(); ++i) {
        QVERIFY2(request.hasHeader(kLoginHeaders.at(i)), kLoginHeaders.at(i).constData());
        QCOMPARE(request.header(kLoginHeaders.at(i)), expectedValues.at(i));
    }
}

// The three requests go out without a wait between them, so the setters run while earlier requests
// may still be unanswered. The expectations hold only if header values are fixed when get() or
// post() is called.
void TestHttpHelper::loginChangesAffectOnlyLaterRequests()
{
    TestHttpServer* server = startServer();
    HttpHelper::setLoginParams("first-token", "1");
    HttpHelper::setLang("en");
    HttpHelper helper;
    Outcome first;
    Outcome second;
    Outcome third;
    helper.get(server->url("/ok?n=1"), first.onSuccess(), first.onFailure());
    HttpHelper::setLang("zh");
    helper.get(server->url("/ok?n=2"), second.onSuccess(), second.onFailure());
    HttpHelper::setAccessToken("second-token");
    HttpHelper::setLoginId("2");
    helper.post(server->url("/ok?n=3"), "{}", third.onSuccess(), third.onFailure());
    QTRY_VERIFY_WITH_TIMEOUT(first.done() && second.done() && third.done(), 10000);
    QCOMPARE(server->requests().size(), 3);

    // The requests may reach the server in any order, so they are looked up by path. The recorded
    // path includes the query, which makes the three distinct.
    QHash<QByteArray, TestHttpServer::Request> byPath;
    for (const auto& r : server->requests()) {
        byPath.insert(r.path, r);
    }
    QCOMPARE(byPath.value("/ok?n=1").header("lang"), QByteArray("en"));
    QCOMPARE(byPath.value("/ok?n=1").header("access-token"), QByteArray("first-token"));
    QCOMPARE(byPath.value("/ok?n=2").header("lang"), QByteArray("zh"));
    // Sent after setLang() but before setLoginId(), so the new language goes with the old id.
    QCOMPARE(byPath.value("/ok?n=2").header("login-id"), QByteArray("1"));
    QCOMPARE(byPath.value("/ok?n=3").header("access-token"), QByteArray("second-token"));
    QCOMPARE(byPath.value("/ok?n=3").header("login-id"), QByteArray("2"));
    QCOMPARE(HttpHelper::accessToken(), QString("second-token"));
    QCOMPARE(HttpHelper::loginId(), QString("2"));
    QCOMPARE(HttpHelper::lang(), QString("zh"));
}

void TestHttpHelper::postBodyIsUtf8()
{
    TestHttpServer* server = startServer();
    HttpHelper helper;
    Outcome outcome;
    // The ä takes two bytes in UTF-8 and the Chinese character three, so a Latin-1 or local
    // conversion of the body would show up in the comparison.
    const QString body = QString::fromUtf8("{\"cc_group_name\": \"Gruppe \xc3\xa4\xe4\xb8\xad\"}");
    helper.post(server->url("/ok"), body, outcome.onSuccess(), outcome.onFailure());
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
    QCOMPARE(server->requests().first().body, body.toUtf8());
}

// Each row pins what a member falls back to when it is absent or of the wrong type: 0 for the
// code, an empty msg and a null data value. A bad member does not spoil the others.
void TestHttpHelper::parseResponse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QJsonValue>("data");

    QTest::newRow("full envelope") << R"({"code":200,"msg":"ok","data":{"a":1}})" << 200 << "ok"
                                   << QJsonValue(QJsonObject{{"a", 1}});
    // A code given as text is not converted, so "200" yields 0 while msg is still read.
    QTest::newRow("code as string") << R"({"code":"200","msg":"x"})" << 0 << "x" << QJsonValue();
    QTest::newRow("numeric msg") << R"({"code":500,"msg":12})" << 500 << "" << QJsonValue();
    QTest::newRow("data array") << R"({"code":200,"data":[1,"b"]})" << 200 << ""
                                << QJsonValue(QJsonArray{1, "b"});
    QTest::newRow("data string") << R"({"data":"text"})" << 0 << "" << QJsonValue("text");
    QTest::newRow("data number") << R"({"data":3.5})" << 0 << "" << QJsonValue(3.5);
    // A false value must come through as false and not be taken for absent data.
    QTest::newRow("data bool") << R"({"data":false})" << 0 << "" << QJsonValue(false);
    QTest::newRow("data null") << R"({"code":200,"data":null})" << 200 << "" << QJsonValue();
    // QJsonObject reports a missing member as Undefined, which does not equal the null
    // QJsonValue() expected here, so the parser has to return null for it.
    QTest::newRow("missing members") << "{}" << 0 << "" << QJsonValue();
    QTest::newRow("negative code") << R"({"code":-1})" << -1 << "" << QJsonValue();
    // Valid JSON that is not an object gives the same defaults as text that is no JSON at all.
    QTest::newRow("array document") << "[1,2]" << 0 << "" << QJsonValue();
    QTest::newRow("invalid json") << "<html>oops</html>" << 0 << "" << QJsonValue();
    QTest::newRow("empty body") << "" << 0 << "" << QJsonValue();
    QTest::newRow("non-ascii msg") << QString::fromUtf8("{\"code\":1,\"msg\":\"\xe5\xa4\xb1\xe8\xb4\xa5\"}")
                                   << 1 << QString::fromUtf8("\xe5\xa4\xb1\xe8\xb4\xa5") << QJsonValue();
}

void TestHttpHelper::parseResponse()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, msg);
    QFETCH(QJsonValue, data);

    const ResponseData response = HttpHelper::parseResponse(text);
    QCOMPARE(response.code, code);
    QCOMPARE(response.msg, msg);
    QCOMPARE(response.data, data);
}

void TestHttpHelper::envelopeOverTheWire()
{
    TestHttpServer* server = startServer();
    // The u8 prefix makes the body UTF-8 whatever the compiler's execution character set is. The
    // comparison below spells the same ä as its bytes C3 A4.
    server->setRoute("/envelope", {200, u8R"({"code":500,"msg":"kein Gerät","data":[1]})", false});
    server->setRoute("/notjson", {200, "not json at all", false});
    HttpHelper helper;
    Outcome envelope;
    Outcome notJson;
    helper.post(server->url("/envelope"), "{}", envelope.onSuccess(), envelope.onFailure());
    helper.get(server->url("/notjson"), notJson.onSuccess(), notJson.onFailure());
    QTRY_VERIFY_WITH_TIMEOUT(envelope.done() && notJson.done(), 10000);

    // A service-level error code is still a success of the request.
    QCOMPARE(envelope.successCalls, 1);
    QCOMPARE(envelope.response.code, 500);
    QCOMPARE(envelope.response.msg, QString::fromUtf8("kein Ger\xc3\xa4t"));
    QCOMPARE(envelope.response.data, QJsonValue(QJsonArray{1}));

    // A 200 reply that is not JSON also counts as a success and carries the parser's defaults, so
    // a caller has to look at the code and not just at which callback ran.
    QCOMPARE(notJson.successCalls, 1);
    QCOMPARE(notJson.failureCalls, 0);
    QCOMPARE(notJson.response.code, 0);
    QVERIFY(notJson.response.msg.isEmpty());
    QVERIFY(notJson.response.data.isNull());
}

void TestHttpHelper::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("isPost");
    QTest::newRow("404 get") << 404 << false;
    QTest::newRow("404 post") << 404 << true;
    QTest::newRow("500 post") << 500 << true;
}

void TestHttpHelper::failures()
{
    QFETCH(int, status);
    QFETCH(bool, isPost);

    TestHttpServer* server = startServer();
    // The body claims success with code 200, so the test passes only if the HTTP status decides
    // which callback runs.
    server->setRoute("/fail", {status, R"({"code":200,"msg":"looks fine","data":{}})", false});
    HttpHelper helper;
    Outcome outcome;
    if (isPost) {
        helper.post(server->url("/fail"), "{}", outcome.onSuccess(), outcome.onFailure());
    } else {
        helper.get(server->url("/fail"), outcome.onSuccess(), outcome.onFailure());
    }
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
    QCOMPARE(outcome.successCalls, 0);
    QCOMPARE(outcome.failureCalls, 1);
    QVERIFY(!outcome.error.isEmpty());
}

void TestHttpHelper::connectionRefused()
{
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, which
        // leaves a port nobody listens on, so the connection is refused instead of hanging until a
        // timeout.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    HttpHelper helper;
    Outcome outcome;
    helper.get(QStringLiteral("http://127.0.0.1:%1/x").arg(port), outcome.onSuccess(), outcome.onFailure());
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
    QCOMPARE(outcome.successCalls, 0);
    QCOMPARE(outcome.failureCalls, 1);
    QVERIFY2(outcome.error.contains("refused", Qt::CaseInsensitive), qPrintable(outcome.error));
}

void TestHttpHelper::downloadProgress()
{
    TestHttpServer* server = startServer();
    // Larger than the loopback socket buffers of both ends together (at most 32 + 4 MiB here), so
    // the body cannot arrive in one read: the client must take some before the rest is sent.
    const QByteArray big(48 * 1024 * 1024, 'x');
    server->setRoute("/big", {200, big, false});
    HttpHelper helper;
    // Attached before the request is sent, so that the first progress signal is recorded too.
    QSignalSpy progress(&helper, &HttpHelper::sigDownloadProgress);
    Outcome download;
    helper.get(server->url("/big"), download.onSuccess(), download.onFailure());
    QTRY_VERIFY_WITH_TIMEOUT(download.done(), 30000);
    QCOMPARE(download.successCalls, 1);

    // Progress arrived while the body was still streaming, in order, ending at the full size.
    QVERIFY(progress.size() >= 2);
    QVERIFY(progress.first().at(0).toLongLong() < big.size());
    // Starting at -1 accepts a first report of 0 bytes. Equal neighbours are accepted as well;
    // only a step backwards fails.
    qlonglong previous = -1;
    for (const auto& args : progress) {
        const qlonglong received = args.at(0).toLongLong();
        QVERIFY(received >= previous);
        previous = received;
    }
    // The arguments are the bytes received and the total. In the last signal both must be 48 *
    // 1024 * 1024 = 50331648.
    QCOMPARE(progress.last().at(0).toLongLong(), qlonglong(big.size()));
    QCOMPARE(progress.last().at(1).toLongLong(), qlonglong(big.size()));

    // POST replies forward no progress.
    progress.clear();
    server->setRoute("/big", {200, big, false});
    Outcome posted;
    helper.post(server->url("/big"), "{}", posted.onSuccess(), posted.onFailure());
    QTRY_VERIFY_WITH_TIMEOUT(posted.done(), 20000);
    QCOMPARE(progress.size(), 0);
}

// With no callbacks there is nothing to count, so the test watches the replies themselves: a
// QPointer turns null when its object is deleted. Both must go without any help from the caller,
// for a routed path and for one without a route.
void TestHttpHelper::emptyCallbacksAndReplyDeleted()
{
    TestHttpServer* server = startServer();
    HttpHelper helper;
    QPointer<QNetworkReply> ok = helper.get(server->url("/ok"), {}, {});
    QPointer<QNetworkReply> missing = helper.post(server->url("/missing"), "{}", {}, {});
    QVERIFY(ok && missing);
    QTRY_VERIFY_WITH_TIMEOUT(!ok && !missing, 10000);
    QCOMPARE(server->requests().size(), 2);
}

void TestHttpHelper::destroyedCallerGetsNoCallback()
{
    TestHttpServer* server = startServer();
    server->setRoute("/hold", {200, R"({"code":200})", true});
    QSignalSpy received(server, &TestHttpServer::requestReceived);
    QSignalSpy gone(server, &TestHttpServer::clientGone);

    auto* caller = new QObject;
    auto* helper = new HttpHelper(caller);
    Outcome outcome;
    helper->get(server->url("/hold"), outcome.onSuccess(), outcome.onFailure());
    // Waits until the server has the request, so that the deletion below hits a request in flight
    // and not one that was never sent.
    QVERIFY(received.wait(10000));

    // The helper is a child of the caller and is deleted with it, which must drop the open
    // request.
    delete caller;
    // wait() only notices signals emitted after it starts, so a disconnect that is already
    // recorded has to be checked first, or the wait would run to its timeout.
    QVERIFY(gone.count() > 0 || gone.wait(10000));
    server->release();

    // A later request on a new helper completes: the event loop has had every chance to deliver.
    HttpHelper barrier;
    Outcome after;
    barrier.get(server->url("/ok"), after.onSuccess(), after.onFailure());
    QTRY_VERIFY_WITH_TIMEOUT(after.done(), 10000);
    QCOMPARE(outcome.successCalls, 0);
    QCOMPARE(outcome.failureCalls, 0);
}

// Both requests run on the one shared manager, so a helper that is destroyed must abort its own
// replies and leave the manager and the other helper's reply alone.
void TestHttpHelper::helpersShareOneManagerAndCancelOnlyTheirOwn()
{
    TestHttpServer* server = startServer();
    server->setRoute("/hold", {200, R"({"code":200})", true});
    QSignalSpy received(server, &TestHttpServer::requestReceived);
    QSignalSpy gone(server, &TestHttpServer::clientGone);

    auto* leaving = new HttpHelper;
    HttpHelper staying;
    Outcome leavingOutcome;
    Outcome stayingOutcome;
    QNetworkReply* first =
        leaving->get(server->url("/hold"), leavingOutcome.onSuccess(), leavingOutcome.onFailure());
    QNetworkReply* second =
        staying.get(server->url("/hold"), stayingOutcome.onSuccess(), stayingOutcome.onFailure());
    QCOMPARE(first->manager(), HttpHelper::sharedManager());
    QCOMPARE(second->manager(), HttpHelper::sharedManager());
    // Both requests must be held by the server before one helper goes, otherwise there would be
    // nothing in flight to cancel or to spare.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 10000);

    delete leaving;
    QVERIFY(gone.count() > 0 || gone.wait(10000));
    server->release();
    QTRY_VERIFY_WITH_TIMEOUT(stayingOutcome.done(), 10000);
    QCOMPARE(stayingOutcome.successCalls, 1);
    QCOMPARE(leavingOutcome.successCalls + leavingOutcome.failureCalls, 0);
    // One disconnect for two held requests: only the deleted helper's connection was dropped.
    QCOMPARE(gone.count(), 1);
}

// The success and failure callbacks are separate lambdas, so both are tried.
void TestHttpHelper::callbackMayDestroyItsCaller_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("success") << "/ok";
    QTest::newRow("failure") << "/missing";
}

void TestHttpHelper::callbackMayDestroyItsCaller()
{
    QFETCH(QString, path);

    // A window that closes itself from the reply's callback takes its helper and the reply along.
    TestHttpServer* server = startServer();
    // A QPointer, so the test can see the deletion made inside the callback. The lambdas capture
    // by reference, which works because the test function stays in its wait below until they have
    // run.
    QPointer<QObject> caller = new QObject;
    auto* helper = new HttpHelper(caller);
    int calls = 0;
    QPointer<QNetworkReply> reply = helper->get(
        server->url(path),
        [&](const ResponseData&) {
            ++calls;
            delete caller;
        },
        [&](const QString&) {
            ++calls;
            delete caller;
        });
    QTRY_VERIFY_WITH_TIMEOUT(!caller, 10000);
    // The reply may be deleted later than the caller, for instance through deleteLater(), so it is
    // polled for and not checked once.
    QTRY_VERIFY(!reply);
    QCOMPARE(calls, 1);
}

// The variable is changed between calls in one process, so the checks pass only if baseUrl() reads
// the environment anew each time and does not cache the first result.
void TestHttpHelper::baseUrl()
{
    qunsetenv("KAVIO_API_BASE_URL");
    QCOMPARE(HttpHelper::baseUrl(), QString(KAVIO_API_BASE_URL_DEFAULT));
    QVERIFY(HttpHelper::baseUrl().endsWith("/api"));
    qputenv("KAVIO_API_BASE_URL", "http://127.0.0.1:1234/api");
    QCOMPARE(HttpHelper::baseUrl(), QString("http://127.0.0.1:1234/api"));
    // A variable that is set but empty counts as not set and gives the default.
    qputenv("KAVIO_API_BASE_URL", "");
    QCOMPARE(HttpHelper::baseUrl(), QString(KAVIO_API_BASE_URL_DEFAULT));
    qunsetenv("KAVIO_API_BASE_URL");
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestHttpHelper)
#include "tst_httphelper.moc"
