// Device sessions expire when unused, stay while the device has a connection, and are bound to
// their pad code and user.

#include "store/secrets.h"
#include "store/sessionregistry.h"

#include <QSet>
#include <QTest>

// Tests the lifetime and the ownership checks of device session tokens. Each test builds its own
// registry, issues tokens for a pad code and a numeric user, and then asks validate() whether a
// token still fits; the user is passed there as decimal text. Expiry is observed by polling
// sessionCount(), which keeps the event loop running meanwhile. The secrets store is initialised
// once, before the other tests run.
class TestSessionRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Secrets::init()); }
    void unusedSessionsExpire();
    void boundToPadAndUser();
    void oldestDroppedAtCap();
};

void TestSessionRegistry::unusedSessionsExpire()
{
    SessionRegistry registry(300);
    QSet<QString> connected{QStringLiteral("PAD-LIVE")};
    // The probe captures the set by reference, so changing the set later changes its answer
    // without registering it again.
    registry.setActivityProbe([&connected](const QString& padCode) { return connected.contains(padCode); });
    const QString idle = registry.issue(QStringLiteral("PAD-IDLE"), 7);
    const QString live = registry.issue(QStringLiteral("PAD-LIVE"), 7);
    QVERIFY(registry.validate(QStringLiteral("PAD-IDLE"), idle, QStringLiteral("7"), nullptr));

    QTRY_VERIFY_WITH_TIMEOUT(registry.sessionCount(QStringLiteral("PAD-IDLE")) == 0, 10000);
    QString reason;
    // Here a reason is requested and must be filled in on refusal; the other calls pass null
    // because they need only the verdict.
    QVERIFY(!registry.validate(QStringLiteral("PAD-IDLE"), idle, QStringLiteral("7"), &reason));
    QVERIFY(!reason.isEmpty());
    // The connected device's session outlived the idle one.
    QVERIFY(registry.validate(QStringLiteral("PAD-LIVE"), live, QStringLiteral("7"), nullptr));

    // With the device gone from the set, its session loses the protection and has to expire like
    // the idle one.
    connected.clear();
    QTRY_VERIFY_WITH_TIMEOUT(registry.sessionCount(QStringLiteral("PAD-LIVE")) == 0, 10000);
}

void TestSessionRegistry::boundToPadAndUser()
{
    SessionRegistry registry;
    const QString session = registry.issue(QStringLiteral("PAD-A"), 1);
    registry.issue(QStringLiteral("PAD-B"), 2);
    QVERIFY(registry.validate(QStringLiteral("PAD-A"), session, QStringLiteral("1"), nullptr));
    // Each of these three calls changes one argument of the accepted call above: the pad code, the
    // user, then the token.
    QVERIFY(!registry.validate(QStringLiteral("PAD-B"), session, QStringLiteral("1"), nullptr));
    QVERIFY(!registry.validate(QStringLiteral("PAD-A"), session, QStringLiteral("2"), nullptr));
    QVERIFY(!registry.validate(QStringLiteral("PAD-A"), QString(), QStringLiteral("1"), nullptr));
    registry.endSessions(QStringLiteral("PAD-A"));
    QVERIFY(!registry.validate(QStringLiteral("PAD-A"), session, QStringLiteral("1"), nullptr));
    QCOMPARE(registry.sessionCount(QStringLiteral("PAD-B")), 1);
}

void TestSessionRegistry::oldestDroppedAtCap()
{
    SessionRegistry registry;
    const QString first = registry.issue(QStringLiteral("PAD"), 1);
    QString last;
    // Together with the first token this issues one more than the cap, so exactly one has to go,
    // and it must be the oldest.
    for (int i = 0; i < SessionRegistry::MaxSessionsPerDevice; ++i) {
        last = registry.issue(QStringLiteral("PAD"), 1);
    }
    QCOMPARE(registry.sessionCount(QStringLiteral("PAD")), SessionRegistry::MaxSessionsPerDevice);
    QVERIFY(!registry.validate(QStringLiteral("PAD"), first, QStringLiteral("1"), nullptr));
    QVERIFY(registry.validate(QStringLiteral("PAD"), last, QStringLiteral("1"), nullptr));
}

QTEST_GUILESS_MAIN(TestSessionRegistry)
#include "tst_devcloudsessionregistry.moc"
