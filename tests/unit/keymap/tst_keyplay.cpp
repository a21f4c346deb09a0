#include "keymap/keyplay.h"
#include "keymap/lookplay.h"
#include "keymap/padplay.h"
#include "widgets/screenorientation.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QSize kScreen(720, 1280);

struct KeyStep
{
    QString key;
    bool press = true;
    bool autoRepeat = false;
};

} // namespace

Q_DECLARE_METATYPE(QList<KeyStep>)

// The rules of mapped keys in play, as the key widgets hand them the window's key events.
class TestKeyPlay : public QObject
{
    Q_OBJECT

private slots:
    void clickAndLookFollowTheirKey_data();
    void clickAndLookFollowTheirKey();
    void padGlidesTowardTheHeldDirection_data();
    void padGlidesTowardTheHeldDirection();
    void lookFingerLeavingTheScreenIsPutDownAgain();
    void padFollowsTheStickInProportion_data();
    void padFollowsTheStickInProportion();
};

void TestKeyPlay::clickAndLookFollowTheirKey_data()
{
    QTest::addColumn<bool>("look");
    QTest::addColumn<QList<KeyStep>>("steps");
    QTest::addColumn<QList<int>>("actions");
    QTest::addColumn<bool>("pressedAfter");
    const KeyStep jDown{"J", true};
    const KeyStep jUp{"J", false};
    const KeyStep jRepeat{"J", true, true};
    QTest::newRow("click: press and release")
        << false << QList<KeyStep>{jDown, jUp} << QList<int>{0, 1} << false;
    QTest::newRow("click: release without its press")
        << false << QList<KeyStep>{jUp} << QList<int>{} << false;
    QTest::newRow("click: another key")
        << false << QList<KeyStep>{{"K", true}, {"K", false}} << QList<int>{} << false;
    QTest::newRow("click: held, repeated")
        << false << QList<KeyStep>{jDown, jRepeat} << QList<int>{0, 0} << true;
    QTest::newRow("look: a press toggles on") << true << QList<KeyStep>{jDown, jUp} << QList<int>{0} << true;
    QTest::newRow("look: a second press toggles off")
        << true << QList<KeyStep>{jDown, jUp, jDown} << QList<int>{0, 1} << false;
    QTest::newRow("look: holding does not flicker")
        << true << QList<KeyStep>{jDown, jRepeat, jRepeat} << QList<int>{0} << true;
}

void TestKeyPlay::clickAndLookFollowTheirKey()
{
    QFETCH(bool, look);
    QFETCH(QList<KeyStep>, steps);
    QFETCH(QList<int>, actions);
    QFETCH(bool, pressedAfter);
    std::unique_ptr<KeyPlay> play(look ? new LookPlay : new KeyPlay);
    play->setBinding(QStringLiteral("J"));
    play->setCentre(0.25, 0.5);
    QSignalSpy spy(play.get(), &KeyPlay::action);
    // A press of the bound key is taken (the device gets it only as the touch); releases and other
    // keys go on.
    for (const KeyStep& step : steps) {
        QCOMPARE(play->keyEvent(step.key, step.press, step.autoRepeat), step.press && step.key == "J");
    }
    QList<int> seen;
    for (const QList<QVariant>& args : qAsConst(spy)) {
        seen.append(args.at(0).toInt());
    }
    QCOMPARE(seen, actions);
    QCOMPARE(play->isPressed(), pressedAfter);
    QCOMPARE(play->touchPoint(kScreen), pressedAfter ? QPointF(180, 640) : QPointF(-1, -1));
    play->release();
    QVERIFY(!play->isPressed());
    QCOMPARE(spy.count(), actions.size() + (pressedAfter ? 1 : 0));
}

void TestKeyPlay::padGlidesTowardTheHeldDirection_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPointF>("reached");
    QTest::newRow("portrait: up the screen") << int(Portrait) << QPointF(0, -100);
    QTest::newRow("landscape: along the device's x") << int(Landscape) << QPointF(100, 0);
}

// W held: the finger goes down at the pad's centre and glides in steps to the reach; an
// auto-repeat goes no further; the release lifts at once.
void TestKeyPlay::padGlidesTowardTheHeldDirection()
{
    QFETCH(int, orientation);
    QFETCH(QPointF, reached);
    PadPlay pad;
    pad.setCentre(0.5, 0.75);
    pad.setOrientation(orientation);
    QSignalSpy spy(&pad, &KeyPlay::action);
    const QPointF centre(360, 960);
    QVERIFY(pad.keyEvent(QStringLiteral("W"), true, false));
    QVERIFY(!pad.keyEvent(QStringLiteral("K"), true, false));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QCOMPARE(pad.touchPoint(kScreen), centre);
    QVERIFY(pad.keyEvent(QStringLiteral("W"), true, true));
    QTRY_VERIFY_WITH_TIMEOUT(!pad.isStepping(), 10000);
    QCOMPARE(pad.touchPoint(kScreen), centre + reached);
    // Twenty steps of five pixels, then one more that finds the target reached.
    QCOMPARE(spy.count(), 1 + PadPlay::kReach / PadPlay::kStepPixels + 1);
    QVERIFY(!pad.keyEvent(QStringLiteral("W"), false, false));
    QCOMPARE(spy.last().at(0).toInt(), 1);
    QVERIFY(!pad.isPressed());
    QCOMPARE(pad.touchPoint(kScreen), QPointF(-1, -1));
}

// Dragged off the screen, the look finger is lifted and put down again at the crosshair.
void TestKeyPlay::lookFingerLeavingTheScreenIsPutDownAgain()
{
    LookPlay look;
    look.setBinding(QStringLiteral("Q"));
    look.setCentre(0.5, 0.5);
    look.setMouseDpi(2.0);
    QSignalSpy spy(&look, &KeyPlay::action);
    look.keyEvent(QStringLiteral("Q"), true, false);
    look.look(0.5, 0.0); // a quarter of the screen per half view at mouseDpi 2
    QCOMPARE(look.touchPoint(kScreen), QPointF(540, 640));
    look.look(1.5, 0.0);
    QVERIFY(look.touchPoint(kScreen).x() > kScreen.width()); // off the screen: found when read
    look.look(0.1, 0.0);
    QList<int> seen;
    for (const QList<QVariant>& args : qAsConst(spy)) {
        seen.append(args.at(0).toInt());
    }
    QCOMPARE(seen, (QList<int>{0, 2, 2, 2, 1, 0}));
    QCOMPARE(look.touchPoint(kScreen), QPointF(360, 640));
    QCOMPARE(look.accumX(), 0.0);
}

void TestKeyPlay::padFollowsTheStickInProportion_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPointF>("stick");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("portrait: half right") << int(Portrait) << QPointF(0.5, 0) << QPointF(50, 0);
    QTest::newRow("portrait: down left") << int(Portrait) << QPointF(-0.25, 0.75) << QPointF(-25, 75);
    QTest::newRow("landscape: full up is the device's x")
        << int(Landscape) << QPointF(0, -1) << QPointF(100, 0);
}

// Off centre the finger goes down at the pad's centre and moves at once to the stick's share of the
// reach; a held W keeps the finger when the stick comes back, and its release lifts it.
void TestKeyPlay::padFollowsTheStickInProportion()
{
    QFETCH(int, orientation);
    QFETCH(QPointF, stick);
    QFETCH(QPointF, offset);
    PadPlay pad;
    pad.setCentre(0.5, 0.75);
    pad.setOrientation(orientation);
    const QPointF centre(360, 960);
    QList<QPointF> points;
    QList<int> actions;
    connect(&pad, &KeyPlay::action, this, [&](int action) {
        actions.append(action);
        points.append(pad.touchPoint(kScreen));
    });
    pad.stick(stick.x(), stick.y());
    QCOMPARE(actions, (QList<int>{0, 2}));
    QCOMPARE(points, (QList<QPointF>{centre, centre + offset}));
    QVERIFY(!pad.isStepping());
    pad.stick(0, 0);
    QCOMPARE(actions.last(), 1);
    QVERIFY(!pad.isPressed());

    actions.clear();
    pad.stick(stick.x(), stick.y());
    pad.keyEvent(QStringLiteral("W"), true, false);
    pad.stick(0, 0);
    QVERIFY(pad.isPressed());
    pad.keyEvent(QStringLiteral("W"), false, false);
    QVERIFY(!pad.isPressed());
    QCOMPARE(actions.count(0), 1);
    QCOMPARE(actions.count(1), 1);
}

QTEST_GUILESS_MAIN(TestKeyPlay)
#include "tst_keyplay.moc"
