// The HTTP request parser: input split anywhere parses like input in one piece, and mutated input
// ends in a request, a wait for more or a defined error, never in unbounded buffering.

#include "http/httprequestparser.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Feeds an incremental HTTP parser two back-to-back requests, one with a body and one without.
// Both tests drain the parser through parseAll after each feed, so the status they check is the
// one that ended the drain. The first cuts the unchanged bytes in two at each position and
// compares the parsed fields; the second damages a copy, feeds it in small chunks and checks
// limits and error codes. Content-Length has to match the 17 bytes of the JSON body, or the second
// request would start at the wrong byte.
const QByteArray kTwoRequests = "POST /api/apiv1/user/login?x=1 HTTP/1.1\r\n"
                                "Host: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\n"
                                "access-token: abc\r\n"
                                "Content-Length: 17\r\n"
                                "\r\n"
                                "{\"user_name\": \"\"}"
                                "GET /api/apiv1/device/deviceList HTTP/1.1\r\n"
                                "Connection: close\r\n"
                                "\r\n";

// Calls next() until it reports something other than Ready. That final status goes out through
// last, which must not be null; callers need it to tell a wait for more input from a failure.
QList<HttpRequest> parseAll(HttpRequestParser& parser, HttpRequestParser::Status* last)
{
    QList<HttpRequest> requests;
    HttpRequest request;
    while ((*last = parser.next(&request)) == HttpRequestParser::Status::Ready) {
        requests.append(request);
    }
    return requests;
}

} // namespace

class TestDevCloudParser : public QObject
{
    Q_OBJECT

private slots:
    void splitAnywhere();
    void mutatedInput();
};

void TestDevCloudParser::splitAnywhere()
{
    // Both ends are included: at 0 the first feed is empty, and at size() the second is, after
    // both requests have already come out of the first.
    for (int split = 0; split <= kTwoRequests.size(); ++split) {
        HttpRequestParser parser;
        HttpRequestParser::Status status;
        parser.feed(kTwoRequests.left(split));
        QList<HttpRequest> requests = parseAll(parser, &status);
        QCOMPARE(status, HttpRequestParser::Status::NeedMore);
        parser.feed(kTwoRequests.mid(split));
        requests += parseAll(parser, &status);
        QCOMPARE(status, HttpRequestParser::Status::NeedMore);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].path, QStringLiteral("/api/apiv1/user/login"));
        QCOMPARE(requests[0].query.queryItemValue(QStringLiteral("x")), QStringLiteral("1"));
        // Sent as access-token, so the lookup has to ignore case.
        QCOMPARE(requests[0].header("Access-Token"), QByteArray("abc"));
        QCOMPARE(requests[0].body, QByteArray("{\"user_name\": \"\"}"));
        QVERIFY(requests[0].keepAlive);
        QCOMPARE(requests[1].method, QByteArray("GET"));
        QVERIFY(requests[1].body.isEmpty());
        QVERIFY(!requests[1].keepAlive);
        QCOMPARE(parser.bufferedBytes(), 0);
    }
}

void TestDevCloudParser::mutatedInput()
{
    QRandomGenerator random(20261218); // fixed seed: the same cases on every run
    // Low enough for the edits to reach: the first request's header block is 131 bytes, and one
    // run of 399 digits makes it 530.
    constexpr int HeaderCap = 512;
    constexpr int BodyCap = 256;
    for (int round = 0; round < 20000; ++round) {
        QByteArray input = kTwoRequests;
        const int edits = 1 + int(random.bounded(6));
        for (int e = 0; e < edits; ++e) {
            const int at = int(random.bounded(input.size() + 1));
            switch (random.bounded(4)) {
            case 0:
                input.insert(at, char(random.bounded(256)));
                break;
            case 1:
                input.remove(at, 1 + int(random.bounded(8)));
                break;
            case 2:
                // The position can equal size(), one past the last byte; an insertion there
                // appends, but there is no byte to overwrite.
                if (at < input.size()) {
                    input[at] = char(random.bounded(256));
                }
                break;
            default:
                input.insert(at, QByteArray(int(random.bounded(400)), char('0' + random.bounded(10))));
                break;
            }
        }
        HttpRequestParser parser(HeaderCap, BodyCap);
        HttpRequestParser::Status status = HttpRequestParser::Status::NeedMore;
        // The step varies, so offset advances in the body; it may pass the end, where mid()
        // returns a shorter last chunk.
        for (int offset = 0; offset < input.size() && status != HttpRequestParser::Status::Failed;) {
            const int chunk = 1 + int(random.bounded(64));
            parser.feed(input.mid(offset, chunk));
            offset += chunk;
            for (const HttpRequest& request : parseAll(parser, &status)) {
                QVERIFY(request.body.size() <= BodyCap);
                QVERIFY(request.path.startsWith(QLatin1Char('/')));
            }
            // Room for both caps plus one largest chunk: 512 + 256 + 64 = 832 bytes.
            QVERIFY(parser.bufferedBytes() <= HeaderCap + BodyCap + 64);
        }
        if (status == HttpRequestParser::Status::Failed) {
            const QList<int> known{400, 413, 431, 501, 505};
            QVERIFY2(known.contains(parser.errorStatus()), qPrintable(QString::number(parser.errorStatus())));
        }
    }
}

QTEST_GUILESS_MAIN(TestDevCloudParser)
#include "tst_devcloudparser.moc"
