// The developer endpoints answer only to peers on this machine; replies link to the address the
// peer reached.

#include "http/httprequest.h"

#include <QTest>

// Checks what an HTTP request derives from its socket addresses: whether the peer is on loopback,
// and the origin URL built from the local address and port. The tests fill in the address fields
// directly, so no connection is needed. Qt Test runs loopbackPeer once for each row of
// loopbackPeer_data.
class TestDevCloudPeer : public QObject
{
    Q_OBJECT

private slots:
    void loopbackPeer_data();
    void loopbackPeer();
    void localOrigin();
};

void TestDevCloudPeer::loopbackPeer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
    QTest::newRow("127.5.6.7") << "127.5.6.7" << true;
    QTest::newRow("::1") << "::1" << true;
    // An IPv4 address in IPv6-mapped form, as a dual-stack socket reports it, has to be judged by
    // the IPv4 part.
    QTest::newRow("mapped loopback") << "::ffff:127.0.0.1" << true;
    QTest::newRow("LAN") << "192.168.1.20" << false;
    QTest::newRow("mapped LAN") << "::ffff:10.0.0.1" << false;
    QTest::newRow("IPv6 global") << "2001:db8::1" << false;
    QTest::newRow("any") << "0.0.0.0" << false;
    QTest::newRow("none") << "" << false;
}

void TestDevCloudPeer::loopbackPeer()
{
    QFETCH(QString, address);
    QFETCH(bool, loopback);
    HttpRequest request;
    request.peerAddress = QHostAddress(address);
    QCOMPARE(request.isLoopbackPeer(), loopback);
}

void TestDevCloudPeer::localOrigin()
{
    HttpRequest request;
    request.localPort = 8480;
    request.localAddress = QHostAddress(QStringLiteral("::ffff:127.0.0.1"));
    QCOMPARE(request.localOrigin(), QStringLiteral("http://127.0.0.1:8480"));
    request.localAddress = QHostAddress(QStringLiteral("::1"));
    // An IPv6 host needs brackets so that its colons are not confused with the port's.
    QCOMPARE(request.localOrigin(), QStringLiteral("http://[::1]:8480"));
}

QTEST_GUILESS_MAIN(TestDevCloudPeer)
#include "tst_devcloudpeer.moc"
