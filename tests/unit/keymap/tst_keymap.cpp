/*
 * Drives the keyboard mapping widgets with synthetic key and mouse events and checks the touches,
 * toasts and saved schemes that come out. A Rig sets up a window, a view, a manager and an editor;
 * its keys filter the window's events, and each action a key signals goes into actions while the
 * manager's touch points of that moment go into sent. Action 0 puts the finger down, 1 lifts it
 * and 2 moves it. Scheme tests feed JSON through the editor's loadScheme and read the resulting
 * keys back. The rendering tests at the end show single widgets without a Rig.
 */
#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliaryclick.h"
#include "keymap/kaauxiliarycrosshair.h"
#include "keymap/kaauxiliarykeyeditor.h"
#include "keymap/kaauxiliarywalking.h"
#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/localschemestore.h"
#include "keymap/schemeformat.h"
#include "widgets/kabubble.h"
#include "widgets/kaslider.h"
#include "widgets/katoast.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSet>
#include <QStyleOptionButton>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Touch points are expected in this upright 720 x 1280 space for both orientations. That is why a
// landscape test expects the view's up to raise x and the view's right to raise y.
const QSize kDevice(720, 1280);

// Counts the key events that reach it, after the filters installed on it.
class Window : public QWidget
{
public:
    // Presses and releases count alike, auto-repeats included. The mapping keys are event filters
    // on the window, and Qt stops an event once a filter returns true, so whatever a key consumes
    // is missing from this count.
    int keyEvents = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keyEvents; }
    void keyReleaseEvent(QKeyEvent*) override { ++keyEvents; }
};

// A device window in miniature: a window, a 340 x 600 "video view" inside it, a manager and an
// editor, and key creation wired as the device window wires it.
struct Rig
{
    Window window;
    QWidget* view = nullptr;
    KeyboardMapMgr* manager = nullptr;
    KeyboardMapEditor* editor = nullptr;
    ScreenOrientation orientation = Portrait;
    QVector<int> actions;
    // Entry i holds the touch points right after action i, because one handler appends to both
    // lists. The indexes match only until a test clears actions on its own.
    QVector<QVector<QPoint>> sent;

    explicit Rig(ScreenOrientation o = Portrait) : orientation(o)
    {
        // The view gets exactly the design frame's size, so a design position and a view pixel are
        // the same number. In portrait the window is 660 x 620 and the editor starts at x 350,
        // clear of the 340 px view.
        const QSize frame = SchemeFormat::designFrame(o);
        window.resize(frame + QSize(320, 20));
        window.setMouseTracking(true); // as the device window: moves without buttons reach it
        view = new QWidget(&window);
        view->setGeometry(QRect(QPoint(0, 0), frame));
        manager = new KeyboardMapMgr(&window);
        editor = new KeyboardMapEditor(&window);
        editor->move(frame.width() + 10, 0);
        editor->setOrientation(o);
        manager->setScreenOrientation(o);
        // Loading a scheme makes the editor ask for its keys through these signals as well. They
        // all pass through create(), so loaded keys are recorded in actions and sent like those a
        // test makes directly.
        QObject::connect(editor, &KeyboardMapEditor::sigCreateAuxiliaryClickKey, [this] { create(Click); });
        QObject::connect(editor, &KeyboardMapEditor::sigCreateAuxiliaryWalkingKey,
                         [this] { create(Walking); });
        QObject::connect(editor, &KeyboardMapEditor::sigCreateAuxiliaryCrosshairKey,
                         [this] { create(Crosshair); });
        editor->setKeyboardMapMgr(manager);
        window.show();
    }

    // Builds a key in the view, registers it with the manager and starts recording its actions.
    // The manager is asked first, so a refused type returns null with nothing built or registered.
    KaAuxiliaryKey* create(int type)
    {
        if (manager->keyCreationBlocked(type)) {
            return nullptr;
        }
        KaAuxiliaryKey* key = nullptr;
        if (type == Walking) {
            key = new KaAuxiliaryWalking(view, manager);
        } else if (type == Crosshair) {
            key = new KaAuxiliaryCrosshair(view, manager);
        } else {
            key = new KaAuxiliaryClick(view, manager);
        }
        manager->addAuxiliaryKey(type, key);
        key->onScreenRotation(orientation);
        // The walking pad keeps its own size. The other kinds get 30, the same key_size that
        // localScheme() writes, so keys made here and keys loaded from a scheme are equally large.
        if (type != Walking) {
            key->setKeySize(30);
        }
        key->show();
        // Every key filters the window separately, and Qt calls the filter installed last first.
        // An event travels from key to key until one consumes it or it reaches Window's handlers.
        window.installEventFilter(key);
        // As the video view does: every action collects the points of all pressed keys.
        QObject::connect(key, &KaAuxiliaryKey::sigAuxiliaryKeyAction, [this](int a) {
            // The touch points are read inside the signal handler, so they show the state the key
            // is in while it signals: a lift must already have dropped its own point by then.
            actions.append(a);
            sent.append(touches());
        });
        return key;
    }

    // Uses the result of create() without a check, so call it only where the manager still allows
    // the type. A click key gets its name here at once, which is what lets the next click key be
    // created.
    KaAuxiliaryKey* bound(int type, const QString& name, const QPoint& designPos)
    {
        KaAuxiliaryKey* key = create(type);
        key->setKeyText(name);
        key->setDesignPosition(designPos.x(), designPos.y());
        return key;
    }

    // The event carries no text, so a mapping key has to recognise it by its key code. sendEvent()
    // runs the filters before it returns, which lets a test check the result on the next line.
    void key(QEvent::Type type, int qtKey, bool autoRepeat = false)
    {
        QKeyEvent event(type, qtKey, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&window, &event);
    }

    // A mouse move to `delta` pixels from the crosshair's centre, as the window sees it.
    void lookBy(const KaAuxiliaryKey* crosshair, const QPoint& delta)
    {
        // The key's x and y are relative to the view, so the centre goes through the view to
        // global coordinates and from there to the window. Every call measures delta from the
        // centre again, not from the place of the previous move.
        const QPoint centre = view->mapToGlobal(
            QPoint(crosshair->x() + crosshair->width() / 2, crosshair->y() + crosshair->height() / 2));
        QMouseEvent event(QEvent::MouseMove, window.mapFromGlobal(centre + delta), centre + delta,
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }

    // The manager appends to two parallel lists, where xs[i] and ys[i] form one point. With no
    // finger down both stay empty, and so does the result.
    QVector<QPoint> touches() const
    {
        QVector<int> xs;
        QVector<int> ys;
        manager->appendTouches(xs, ys, kDevice);
        QVector<QPoint> points;
        for (int i = 0; i < xs.size(); ++i) {
            points.append(QPoint(xs[i], ys[i]));
        }
        return points;
    }

    // Searches the whole widget tree below the window and counts the toasts that still exist,
    // whatever their text.
    int toasts() const { return window.findChildren<KaToast*>().size(); }
};

QByteArray keyArray(const QString& objects)
{
    return QStringLiteral("[%1]").arg(objects).toUtf8();
}

// A key array of `clicks` click keys, a walking and a crosshair key, with names and notes of the
// given lengths.
QByteArray schemeOf(int clicks, int nameLength, int noteLength)
{
    QStringList objects;
    const QString note(noteLength, QLatin1Char('n'));
    for (int i = 0; i < clicks; ++i) {
        // Padding on the left keeps the names distinct: with length 4, key 7 becomes "KKK7".
        // rightJustified() doesn't shorten, so with length 1 key 12 is still "12".
        const QString name = QString::number(i).rightJustified(nameLength, QLatin1Char('K'));
        // The remainders keep x below 300 and y below 560, so a 40 px key fits into the 340 x 600
        // frame for any number of clicks.
        objects << QStringLiteral(R"({"key": "%1", "remark": "%2", "x": %3, "y": %4})")
                       .arg(name, note)
                       .arg(i * 5 % 300)
                       .arg(i * 9 % 560);
    }
    objects << QStringLiteral(R"({"key": true, "remark": "%1", "x": 20, "y": 400})").arg(note);
    objects
        << QStringLiteral(
               R"({"key": "Space", "isLockKey": true, "mouseDpi": 2.0, "remark": "%1", "x": 150, "y": 280})")
               .arg(note);
    return QStringLiteral("[%1]").arg(objects.join(QStringLiteral(", "))).toUtf8();
}

// Orientation is 0 for portrait and 1 for landscape here, which are not the ScreenOrientation
// values; callers translate. The config goes in as plain JSON text, unlike the service's Base64
// form.
QJsonObject localScheme(const QByteArray& config, int orientation = 0)
{
    return QJsonObject{{"config", QString::fromUtf8(config)}, {"key_size", 30}, {"key_transparency", 80},
                       {"screen_orientation", orientation},   {"show_key", 1},  {"show_key_desc", 1}};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data first fills the table
// that its partner then runs through row by row. The class has no fields, so tests share nothing
// through it, but saving does write to LocalSchemeStore, which outlives a test.
class TestKeymap : public QObject
{
    Q_OBJECT

private slots:
    void crosshairFollowsTheMouse_data();
    void crosshairFollowsTheMouse();
    void crosshairLiftsAndPressesAtTheEdge();
    void crosshairToggleIgnoresAutoRepeatAndRestores();
    void walkingTargets_data();
    void walkingTargets();
    void walkingGlidesFromWToDiagonal();
    void walkingSWinsAndReleaseLifts();
    void walkingReleaseWithoutPressAndAutoRepeat();
    void clickKeyTapsAndIgnoresUnmatchedRelease();
    void tenKeysGiveTenFingers();
    void releaseAllInputLiftsEveryFinger();
    void keyInUse_data();
    void keyInUse();
    void creationRules();
    void schemeRoundTrip_data();
    void schemeRoundTrip();
    void mapPositionTurnsAQuarter();
    void keysPlayOnlyOnTheirScreen_data();
    void keysPlayOnlyOnTheirScreen();
    void badSchemes_data();
    void badSchemes();
    void schemeBeyondTheBoundsIsRefusedWhole();
    void serviceConfigMustBeBase64_data();
    void serviceConfigMustBeBase64();
    void saveKeepsTheSchemeWhenTheServiceFails();
    void keyEditorClampsAndStoresSensitivity();
    void bindingInEditing();
    void editorSliderBubbleLeavesLabelsClear_data();
    void editorSliderBubbleLeavesLabelsClear();
    void editorCheckBoxesShowTheirBox();
    void keyLabelsAreLegible_data();
    void keyLabelsAreLegible();
};

// Each expected point is the centre (360, 640) plus the part of the view moved, times 0.475, times
// the device size along the matching axis.
void TestKeymap::crosshairFollowsTheMouse_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<QPointF>("expected");
    // One view width to the right in portrait: 0.475 of the device width with the default 1.9.
    QTest::newRow("portrait right") << int(Portrait) << QPoint(340, 0) << QPointF(360 + 342, 640);
    // 60 of the view's 600 px are 0.1, so y grows by 1280 * 0.1 * 0.475 = 60.8 to 700.8.
    QTest::newRow("portrait down") << int(Portrait) << QPoint(0, 60)
                                   << QPointF(360, 640 + 1280 * 0.1 * 0.475);
    // In landscape the view's up is the device's +x.
    QTest::newRow("landscape up") << int(Landscape) << QPoint(0, -34)
                                  << QPointF(360 + 720 * 0.1 * 0.475, 640);
    // The landscape view is 600 px wide, so 60 px are again 0.1, but the view's right runs along
    // the device's long axis and y grows by 60.8.
    QTest::newRow("landscape right") << int(Landscape) << QPoint(60, 0)
                                     << QPointF(360, 640 + 1280 * 0.1 * 0.475);
}

// Presses the crosshair's key at the middle of the view, sends one mouse move and compares the
// finger's place before rounding, which would hide errors below a pixel.
void TestKeymap::crosshairFollowsTheMouse()
{
    QFETCH(int, orientation);
    QFETCH(QPoint, move);
    QFETCH(QPointF, expected);
    Rig rig{ScreenOrientation(orientation)};
    const QSize frame = SchemeFormat::designFrame(ScreenOrientation(orientation));
    // A key of size 30 is a widget 40 px wide and high, so the corner lies 20 px left of and above
    // the frame's middle. The two 0.5 checks below depend on this.
    KaAuxiliaryKey* crosshair =
        rig.bound(Crosshair, "Q", QPoint(frame.width() / 2 - 20, frame.height() / 2 - 20));
    QCOMPARE(crosshair->relX(), 0.5);
    QCOMPARE(crosshair->relY(), 0.5);
    rig.key(QEvent::KeyPress, Qt::Key_Q);
    QCOMPARE(rig.actions, QVector<int>{0});
    QCOMPARE(rig.touches(), QVector<QPoint>{QPoint(360, 640)});
    rig.lookBy(crosshair, move);
    QCOMPARE(rig.actions, (QVector<int>{0, 2}));
    QCOMPARE(rig.touches().size(), 1);
    const QPointF p = crosshair->touchPoint(kDevice);
    QVERIFY2(qAbs(p.x() - expected.x()) < 1e-6 && qAbs(p.y() - expected.y()) < 1e-6,
             qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
}

// Pins down what happens when the finger leaves the device: the mouse can go on turning the view
// without end, so the finger has to be lifted and start again from its first place.
void TestKeymap::crosshairLiftsAndPressesAtTheEdge()
{
    Rig rig;
    KaAuxiliaryKey* crosshair = rig.bound(Crosshair, "Q", QPoint(150, 280));
    rig.key(QEvent::KeyPress, Qt::Key_Q);
    const QPointF start = crosshair->touchPoint(kDevice);
    // 0.3 view widths twice: the second move takes the finger past the right edge.
    rig.lookBy(crosshair, QPoint(102, 0));
    QCOMPARE(rig.actions, (QVector<int>{0, 2}));
    // The first move is 102 of 340 px, or 102.6 device pixels, and brings x from 360 to 462.6.
    // This one adds about 301.8, so x becomes about 764, beyond the width of 720.
    rig.lookBy(crosshair, QPoint(300, 0));
    QCOMPARE(rig.actions, (QVector<int>{0, 2, 2, 1, 0}));
    // The move past the edge is sent as it is, then the finger is lifted and put down at the start.
    QVERIFY(rig.sent[2].value(0).x() > kDevice.width());
    QVERIFY(rig.sent[3].isEmpty());
    QCOMPARE(rig.sent[4], QVector<QPoint>{start.toPoint()});
    QCOMPARE(crosshair->touchPoint(kDevice), start);
    rig.lookBy(crosshair, QPoint(34, 0));
    QVERIFY(crosshair->touchPoint(kDevice).x() > start.x());
    QCOMPARE(rig.actions.last(), 2);
}

// The key switches the crosshair on and off. If auto-repeats counted as presses, holding it down
// would flip the state again and again, so two repeats are sent before the state is checked.
void TestKeymap::crosshairToggleIgnoresAutoRepeatAndRestores()
{
    Rig rig;
    auto* crosshair = static_cast<KaAuxiliaryCrosshair*>(rig.bound(Crosshair, "Q", QPoint(150, 280)));
    rig.key(QEvent::KeyPress, Qt::Key_Q);
    rig.key(QEvent::KeyPress, Qt::Key_Q, true);
    rig.key(QEvent::KeyPress, Qt::Key_Q, true);
    QVERIFY(crosshair->isPressed());
    QCOMPARE(rig.view->cursor().shape(), Qt::BlankCursor);
    rig.lookBy(crosshair, QPoint(20, 0));
    rig.key(QEvent::KeyRelease, Qt::Key_Q);
    QVERIFY(crosshair->isPressed()); // a toggle: releases do nothing
    // The second fresh press ends the mode: it lifts the finger, clears the collected movement and
    // gives the view its arrow cursor back.
    rig.key(QEvent::KeyPress, Qt::Key_Q);
    QVERIFY(!crosshair->isPressed());
    QCOMPARE(rig.actions, (QVector<int>{0, 2, 1}));
    QCOMPARE(crosshair->accumX(), 0.0);
    QCOMPARE(rig.view->cursor().shape(), Qt::ArrowCursor);
}

// The mask adds W = 1, A = 2, S = 4 and D = 8, so 9 is W with D. Targets are offsets from the
// pad's centre in device pixels, with y growing downward, hence -100 for W in portrait.
void TestKeymap::walkingTargets_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPointF>("target");
    QTest::newRow("W") << 1 << int(Portrait) << QPointF(0, -100);
    QTest::newRow("W+D") << 9 << int(Portrait) << QPointF(100, -100);
    QTest::newRow("W+S: S wins") << 5 << int(Portrait) << QPointF(0, 100);
    QTest::newRow("A+D: D wins") << 10 << int(Portrait) << QPointF(100, 0);
    // Landscape turns the portrait offset (x, y) into (-y, x): W goes from (0, -100) to (100, 0),
    // and A from (-100, 0) to (0, -100).
    QTest::newRow("W landscape") << 1 << int(Landscape) << QPointF(100, 0);
    QTest::newRow("A landscape") << 2 << int(Landscape) << QPointF(0, -100);
    QTest::newRow("none") << 0 << int(Portrait) << QPointF(0, 0);
}

void TestKeymap::walkingTargets()
{
    QFETCH(int, mask);
    QFETCH(int, orientation);
    QFETCH(QPointF, target);
    QCOMPARE(KaAuxiliaryWalking::targetFor(mask, orientation), target);
}

// Presses W, adds D halfway and records the pad's offset at every action. The path must bend
// toward the new target without a jump and without the finger being lifted.
void TestKeymap::walkingGlidesFromWToDiagonal()
{
    Rig rig;
    auto* pad = static_cast<KaAuxiliaryWalking*>(rig.bound(Walking, QString(), QPoint(40, 400)));
    const QPointF centre = QPointF(kDevice.width() * pad->relX(), kDevice.height() * pad->relY());
    QVector<QPointF> path;
    connect(pad, &KaAuxiliaryKey::sigAuxiliaryKeyAction, [&] { path.append(pad->current()); });
    rig.key(QEvent::KeyPress, Qt::Key_W);
    QCOMPARE(rig.actions.value(0), 0);
    QCOMPARE(pad->touchPoint(kDevice), centre);
    // The pad advances in steps while the event loop runs, and this wait is what runs it. The
    // check is a bound and not an exact value because several steps may pass between two polls.
    QTRY_VERIFY_WITH_TIMEOUT(pad->current().y() <= -50, 10000);
    const QPointF atD = pad->current();
    QCOMPARE(atD.x(), 0.0);
    rig.key(QEvent::KeyPress, Qt::Key_D);
    QCOMPARE(pad->target(), QPointF(100, -100));
    // Stepping ends only at the target, so after this wait the offset can be compared exactly. The
    // ten seconds are an upper limit for slow machines, not an expected duration.
    QTRY_VERIFY_WITH_TIMEOUT(!pad->isStepping(), 10000);
    QCOMPARE(pad->current(), QPointF(100, -100));
    QCOMPARE(pad->touchPoint(kDevice), centre + QPointF(100, -100));
    // Every step moves each axis by at most 5 and only toward the target; one down, no lift.
    QCOMPARE(rig.actions.count(0), 1);
    QCOMPARE(rig.actions.count(1), 0);
    // Starts at 1 because each step is compared with the one before. D joins while the pad is on
    // its way up, so x may only grow and y may only fall.
    for (int i = 1; i < path.size(); ++i) {
        const QPointF d = path[i] - path[i - 1];
        QVERIFY(qAbs(d.x()) <= 5 && qAbs(d.y()) <= 5);
        QVERIFY(d.x() >= 0 && d.y() <= 0);
    }
}

// With W and S both held, S decides. Releasing S brings W back into force, and only the release of
// the last direction lifts the finger.
void TestKeymap::walkingSWinsAndReleaseLifts()
{
    Rig rig;
    auto* pad = static_cast<KaAuxiliaryWalking*>(rig.bound(Walking, QString(), QPoint(40, 400)));
    rig.key(QEvent::KeyPress, Qt::Key_W);
    rig.key(QEvent::KeyPress, Qt::Key_S);
    QCOMPARE(pad->target(), QPointF(0, 100));
    QTRY_COMPARE_WITH_TIMEOUT(pad->current(), QPointF(0, 100), 10000);
    rig.key(QEvent::KeyRelease, Qt::Key_S);
    QCOMPARE(pad->target(), QPointF(0, -100));
    QTRY_VERIFY_WITH_TIMEOUT(pad->current().y() < 100, 10000);
    // Drops the actions of the glide, so that the release of W can be checked as exactly one lift.
    rig.actions.clear();
    rig.key(QEvent::KeyRelease, Qt::Key_W);
    QCOMPARE(rig.actions, QVector<int>{1});
    QVERIFY(!pad->isPressed());
    QCOMPARE(pad->current(), QPointF());
    QVERIFY(rig.touches().isEmpty());
    // After a lift the next direction starts a new touch at the pad's centre, not at the offset
    // where the last one ended.
    rig.key(QEvent::KeyPress, Qt::Key_A);
    QCOMPARE(rig.actions, (QVector<int>{1, 0}));
    QCOMPARE(rig.touches().value(0), QPoint(int(720 * pad->relX()), int(1280 * pad->relY())));
}

// A release whose press the pad never saw must not change the mask, and the window still receives
// it. The window's counter shows which events the pad's filter keeps to itself.
void TestKeymap::walkingReleaseWithoutPressAndAutoRepeat()
{
    Rig rig;
    auto* pad = static_cast<KaAuxiliaryWalking*>(rig.bound(Walking, QString(), QPoint(40, 400)));
    rig.key(QEvent::KeyRelease, Qt::Key_W);
    QCOMPARE(pad->directionMask(), 0);
    QVERIFY(rig.actions.isEmpty());
    // Auto-repeats of any key are consumed; fresh events go on to the window.
    rig.key(QEvent::KeyPress, Qt::Key_X, true);
    rig.key(QEvent::KeyRelease, Qt::Key_X, true);
    QCOMPARE(rig.window.keyEvents, 1); // only the W release above
    rig.key(QEvent::KeyPress, Qt::Key_X);
    QCOMPARE(rig.window.keyEvents, 2);
}

// Covers one tap with an auto-repeat in it, after a release that had no press. That first release
// sends nothing, since the key was not down.
void TestKeymap::clickKeyTapsAndIgnoresUnmatchedRelease()
{
    Rig rig;
    rig.bound(Click, "J", QPoint(150, 280));
    rig.key(QEvent::KeyRelease, Qt::Key_J);
    QVERIFY(rig.actions.isEmpty());
    rig.key(QEvent::KeyPress, Qt::Key_J);
    rig.key(QEvent::KeyPress, Qt::Key_J, true);
    QCOMPARE(rig.touches(), QVector<QPoint>{QPoint(360, 640)});
    rig.key(QEvent::KeyRelease, Qt::Key_J);
    // The auto-repeated press sends action 0 a second time, but the key still holds a single touch
    // point. The release then sends one lift.
    QCOMPARE(rig.actions, (QVector<int>{0, 0, 1}));
    QVERIFY(rig.touches().isEmpty());
    // The key's presses reach the device only as its touch: the window sees the releases alone.
    QCOMPARE(rig.window.keyEvents, 2);
}

// Holds ten click keys at once and releases them one by one. Each key is named by its digit, which
// matches the code Qt::Key_0 + i.
void TestKeymap::tenKeysGiveTenFingers()
{
    Rig rig;
    for (int i = 0; i < 10; ++i) {
        rig.bound(Click, QString::number(i), QPoint(10 + 30 * i, 100 + 40 * i));
    }
    for (int i = 0; i < 10; ++i) {
        rig.key(QEvent::KeyPress, Qt::Key_0 + i);
    }
    QCOMPARE(rig.touches().size(), 10);
    // A mixed order that contains each digit once. Releasing a key has to take away its own
    // finger, whichever keys were pressed before or after it.
    const int order[10] = {7, 2, 9, 0, 5, 1, 8, 3, 6, 4};
    for (int n = 0; n < 10; ++n) {
        rig.key(QEvent::KeyRelease, Qt::Key_0 + order[n]);
        QCOMPARE(rig.touches().size(), 9 - n);
    }
    QCOMPARE(rig.actions.count(0), 10);
    QCOMPARE(rig.actions.count(1), 10);
}

// Holds two click keys, the pad and the crosshair, then releases everything through the manager.
// Each held key sends one lift, and L, which was never pressed, sends none.
void TestKeymap::releaseAllInputLiftsEveryFinger()
{
    Rig rig;
    rig.bound(Click, "J", QPoint(10, 10));
    rig.bound(Click, "K", QPoint(60, 10));
    auto* pad = static_cast<KaAuxiliaryWalking*>(rig.bound(Walking, QString(), QPoint(40, 400)));
    auto* crosshair = rig.bound(Crosshair, "Q", QPoint(150, 280));
    rig.bound(Click, "L", QPoint(110, 10)); // not held: no release for it
    rig.key(QEvent::KeyPress, Qt::Key_J);
    rig.key(QEvent::KeyPress, Qt::Key_K);
    rig.key(QEvent::KeyPress, Qt::Key_W);
    rig.key(QEvent::KeyPress, Qt::Key_Q);
    QCOMPARE(rig.touches().size(), 4);
    rig.actions.clear();
    rig.manager->releaseAllInput();
    QCOMPARE(rig.actions, (QVector<int>{1, 1, 1, 1}));
    QVERIFY(rig.touches().isEmpty());
    QVERIFY(!rig.manager->hasPressedKey());
    QVERIFY(!pad->isStepping());
    QCOMPARE(rig.view->cursor().shape(), Qt::ArrowCursor);
    // A W released after the focus came back does not push the pad.
    rig.key(QEvent::KeyRelease, Qt::Key_W);
    QCOMPARE(pad->directionMask(), 0);
    QVERIFY(!crosshair->isPressed());
    QCOMPARE(rig.actions.size(), 4);
}

void TestKeymap::keyInUse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inUse");
    // The test creates no walking pad, so W and D count as taken even while no pad exists.
    QTest::newRow("W belongs to the pad") << "W" << true;
    QTest::newRow("D belongs to the pad") << "D" << true;
    QTest::newRow("crosshair's key") << "Q" << true;
    QTest::newRow("a click key's key") << "J" << true;
    QTest::newRow("free key") << "K" << false;
    QTest::newRow("case matters") << "j" << false;
}

// isKeyInUse() also tells the user: a taken name brings up one toast, a free one none. A caller
// should therefore not ask merely out of interest.
void TestKeymap::keyInUse()
{
    QFETCH(QString, name);
    QFETCH(bool, inUse);
    Rig rig;
    rig.bound(Click, "J", QPoint(10, 10));
    rig.bound(Crosshair, "Q", QPoint(150, 280));
    QCOMPARE(rig.manager->isKeyInUse(name), inUse);
    QCOMPARE(rig.toasts(), inUse ? 1 : 0);
}

// A click key without a name blocks further click keys but not the pad or the crosshair, of which
// there can be one each. Clearing the keys lifts these limits again.
void TestKeymap::creationRules()
{
    Rig rig;
    KaAuxiliaryKey* first = rig.create(Click);
    QVERIFY(first != nullptr);
    QVERIFY(rig.manager->keyCreationBlocked(Click)); // one unbound click key at a time
    first->setKeyText("J");
    QVERIFY(!rig.manager->keyCreationBlocked(Click));
    QVERIFY(rig.create(Walking) != nullptr);
    QVERIFY(rig.create(Walking) == nullptr);
    QVERIFY(rig.create(Crosshair) != nullptr);
    QVERIFY(rig.create(Crosshair) == nullptr);
    rig.manager->clearKeys();
    QVERIFY(rig.manager->walkingKey() == nullptr);
    QVERIFY(rig.manager->clickKeys().isEmpty());
    QVERIFY(!rig.manager->keyCreationBlocked(Walking));
}

void TestKeymap::schemeRoundTrip_data()
{
    QTest::addColumn<int>("orientation");
    QTest::newRow("portrait") << int(Portrait);
    QTest::newRow("landscape") << int(Landscape);
}

// Writes four keys to JSON in one Rig and loads the text in a second one with the same
// orientation. Equal text and equal widget positions together show that nothing is lost or shifted
// on the way.
void TestKeymap::schemeRoundTrip()
{
    QFETCH(int, orientation);
    const auto o = ScreenOrientation(orientation);
    QVector<QPoint> places;
    QString text;
    {
        Rig rig{o};
        rig.bound(Click, "J", QPoint(10, 20));
        rig.bound(Click, "Space", QPoint(200, 100))->setNote("jump");
        rig.bound(Walking, QString(), QPoint(30, 200));
        auto* crosshair = static_cast<KaAuxiliaryCrosshair*>(rig.bound(Crosshair, "Q", QPoint(250, 150)));
        crosshair->setMouseDpi(3.5);
        // findChildren() lists the keys in the order they were created. The second Rig creates
        // them in the order of the array, so places[i] can be compared with its key i.
        for (KaAuxiliaryKey* key : rig.view->findChildren<KaAuxiliaryKey*>()) {
            places.append(key->pos());
        }
        text = rig.manager->keysToJson();
    }
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    QCOMPARE(array.size(), 4);
    QCOMPARE(array[0].toObject().value("key").toString(), QString("J"));
    QCOMPARE(array[0].toObject().value("x").toInt(), 10);
    QCOMPARE(array[0].toObject().value("y").toInt(), 20);
    // A walking pad is marked by the boolean true under "key", where click and crosshair keys have
    // their name. The crosshair in entry 3 is told apart by isLockKey.
    QCOMPARE(array[2].toObject().value("key"), QJsonValue(true));
    QCOMPARE(array[2].toObject().value("edit"), QJsonValue(false));
    QCOMPARE(array[3].toObject().value("isLockKey"), QJsonValue(true));
    QCOMPARE(array[3].toObject().value("mouseDpi").toDouble(), 3.5);
    for (const QJsonValue& key : array) {
        QCOMPARE(key.toObject().value("format").toInt(), SchemeFormat::kFormatVersion);
        QCOMPARE(key.toObject().value("orientation"), QJsonValue(o == Landscape ? 1 : 0));
    }

    Rig again{o};
    again.editor->loadScheme(localScheme(text.toUtf8(), o == Landscape ? 1 : 0), true);
    QCOMPARE(again.toasts(), 0);
    const QList<KaAuxiliaryKey*> keys = again.view->findChildren<KaAuxiliaryKey*>();
    QCOMPARE(keys.size(), 4);
    QCOMPARE(again.manager->keysToJson(), text);
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(keys[i]->pos(), places[i]);
        QVERIFY(keys[i]->isApplied());
    }
    QCOMPARE(again.manager->clickKeys().at(1)->note(), QString("jump"));
    QVERIFY(!again.manager->isRecording());
}

// A scheme plays on the screen it was laid out for; one that records none takes the screen it is
// applied on. Elsewhere, and while switched off, its keys are hidden and type as usual.
void TestKeymap::keysPlayOnlyOnTheirScreen_data()
{
    QTest::addColumn<int>("madeIn"); // 0: an array of the first version, which records none
    QTest::addColumn<int>("appliedOn");
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("plays");
    QTest::newRow("landscape scheme, landscape screen")
        << int(Landscape) << int(Portrait) << int(Landscape) << true << true;
    QTest::newRow("landscape scheme, portrait screen")
        << int(Landscape) << int(Landscape) << int(Portrait) << true << false;
    QTest::newRow("portrait scheme, landscape screen")
        << int(Portrait) << int(Portrait) << int(Landscape) << true << false;
    QTest::newRow("old scheme on the screen it was applied on")
        << 0 << int(Landscape) << int(Landscape) << true << true;
    QTest::newRow("old scheme after the screen turned")
        << 0 << int(Landscape) << int(Portrait) << true << false;
    QTest::newRow("switched off") << int(Portrait) << int(Portrait) << int(Portrait) << false << false;
}

void TestKeymap::keysPlayOnlyOnTheirScreen()
{
    QFETCH(int, madeIn);
    QFETCH(int, appliedOn);
    QFETCH(int, screen);
    QFETCH(bool, enabled);
    QFETCH(bool, plays);
    SchemeFormat::Key j;
    j.key = QStringLiteral("J");
    j.x = 100;
    j.y = 100;
    // Passing 0 as madeIn writes a scheme that records no orientation, and such a scheme belongs
    // to the screen in use when it is loaded.
    const QByteArray text = SchemeFormat::toText({j}, madeIn).toUtf8();
    Rig rig{ScreenOrientation(appliedOn)};
    rig.editor->loadScheme(localScheme(text, madeIn == Landscape ? 1 : 0), true);
    KaAuxiliaryKey* key = rig.manager->lastClickKey();
    QVERIFY(key);
    // The turn comes after loading, so a scheme without an orientation is already tied to
    // appliedOn when the screen changes.
    rig.manager->setScreenOrientation(ScreenOrientation(screen));
    rig.manager->setMappingEnabled(enabled);

    rig.key(QEvent::KeyPress, Qt::Key_J);
    QCOMPARE(rig.manager->isMappingActive(), plays);
    QCOMPARE(key->isVisible(), plays);
    QCOMPARE(key->isPressed(), plays);
    QCOMPARE(rig.window.keyEvents, plays ? 0 : 1);
    QCOMPARE(rig.actions.size(), plays ? 1 : 0);
    if (!plays) {
        rig.key(QEvent::KeyRelease, Qt::Key_J);
        QCOMPARE(rig.window.keyEvents, 2);
        return;
    }
    // Turning away lifts the held finger; turning back brings the key back.
    const auto other = ScreenOrientation(screen ^ 3);
    rig.manager->setScreenOrientation(other);
    QVERIFY(!key->isPressed());
    QVERIFY(!key->isVisible());
    QCOMPARE(rig.actions.size(), 2);
    QVERIFY(rig.sent.last().isEmpty());
    // The key was released by the turn and no longer plays, so this release goes through to the
    // window. The press after turning back is consumed again, and the count stays at 1.
    rig.key(QEvent::KeyRelease, Qt::Key_J);
    QCOMPARE(rig.window.keyEvents, 1);
    rig.manager->setScreenOrientation(ScreenOrientation(screen));
    QVERIFY(key->isVisible());
    rig.key(QEvent::KeyPress, Qt::Key_J);
    QVERIFY(key->isPressed());
    QCOMPARE(rig.window.keyEvents, 1);
}

// Checks the turn in both directions and then the same numbers through a loaded scheme. The key's
// height enters because a turn moves a different corner of the key to the top left.
void TestKeymap::mapPositionTurnsAQuarter()
{
    // A portrait key at (x, y) with height h lands at (y, 340 - x - h) on a landscape screen.
    QCOMPARE(SchemeFormat::mapPosition(Portrait, Landscape, QPoint(40, 500), QSize(40, 40)),
             QPoint(500, 260));
    // The way back gives x = 340 - 260 - 40 = 40 and y = 500, so turning there and back returns
    // the first position.
    QCOMPARE(SchemeFormat::mapPosition(Landscape, Portrait, QPoint(500, 260), QSize(40, 40)),
             QPoint(40, 500));
    QCOMPARE(SchemeFormat::mapPosition(Portrait, Portrait, QPoint(7, 9), QSize(40, 40)), QPoint(7, 9));

    // A scheme array without an orientation takes it from the settings around it, here 0 for
    // portrait, while the screen is landscape. The 40 px key therefore lands at 340 - 40 - 40 =
    // 260 from the top.
    Rig rig{Landscape};
    const QByteArray portraitScheme = keyArray(R"({"key": "J", "x": 40, "y": 500, "remark": ""})");
    rig.editor->loadScheme(localScheme(portraitScheme, 0), true);
    QCOMPARE(rig.manager->lastClickKey()->pos(), QPoint(500, 260));
}

// Each row gives a config, the number of keys that must survive and whether the user is told. A
// bad object costs only itself, while unreadable text or a broken bound gives 0 keys even when a
// good object stands next to it.
void TestKeymap::badSchemes_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("toast");
    const QString good = R"({"key": "J", "x": 10, "y": 10})";
    // The second key touches the far corner exactly: 300 + 40 = 340 and 560 + 40 = 600.
    QTest::newRow("all good") << keyArray(good + ", " + R"({"key": "K", "x": 300, "y": 560})") << 2 << false;
    QTest::newRow("not JSON") << QByteArray("[{\"key\": \"J\",") << 0 << true;
    QTest::newRow("not an array") << QByteArray(R"({"key": "J"})") << 0 << true;
    QTest::newRow("outside the frame")
        << keyArray(good + R"(, {"key": "K", "x": 341, "y": 10})") << 1 << true;
    QTest::newRow("negative") << keyArray(good + R"(, {"key": "K", "x": 5, "y": -1})") << 1 << true;
    QTest::newRow("position not a number")
        << keyArray(good + R"(, {"key": "K", "x": "5", "y": 1})") << 1 << true;
    // Two objects are skipped here, and the test still expects one toast, so the message comes
    // once for a scheme and not once for an object.
    QTest::newRow("unknown kind") << keyArray(good + R"(, {"key": "K", "isLockKey": "yes"}, {"key": false})")
                                  << 1 << true;
    QTest::newRow("not an object") << keyArray(good + ", 7") << 1 << true;
    // The first pad is kept and the second is skipped, although its position is valid. The
    // crosshair row below does the same and also leaves out x and y, which an object may do.
    QTest::newRow("second walking")
        << keyArray(R"({"key": true, "x": 1, "y": 1}, {"key": true, "x": 90, "y": 90})") << 1 << true;
    QTest::newRow("second crosshair")
        << keyArray(R"({"key": "Q", "isLockKey": true}, {"key": "E", "isLockKey": true, "x": 5})") << 1
        << true;
    QTest::newRow("missing key text") << keyArray(good + R"(, {"x": 20, "y": 20})") << 1 << true;
    QTest::newRow("empty key text") << keyArray(good + R"(, {"key": "", "x": 20, "y": 20})") << 1 << true;
    QTest::newRow("key text a number") << keyArray(good + R"(, {"key": 5, "x": 20, "y": 20})") << 1 << true;
    // Two click keys with the same name both load without a message. A name already in use is
    // refused when the user binds a key, not when a scheme is read.
    QTest::newRow("bound twice") << keyArray(good + ", " + good) << 2 << false;
    // Leaves room for the pad and the crosshair that schemeOf() always adds, so this many clicks
    // give exactly kMaxKeys keys.
    const int clicks = SchemeFormat::kMaxKeys - 2;
    const int name = SchemeFormat::kMaxKeyNameLength;
    const int note = SchemeFormat::kMaxRemarkLength;
    QTest::newRow("at the bounds") << schemeOf(clicks, name, note) << SchemeFormat::kMaxKeys << false;
    QTest::newRow("one key too many") << schemeOf(clicks + 1, 1, 0) << 0 << true;
    QTest::newRow("key name too long") << schemeOf(1, name + 1, 0) << 0 << true;
    QTest::newRow("note too long") << schemeOf(1, 1, note + 1) << 0 << true;
    // The remark's four arrays lie inside the object and the outer array, which makes six levels.
    // The whole scheme is refused, good key included.
    QTest::newRow("nested too deep") << keyArray(good + R"(, {"key": "K", "remark": [[[["x"]]]]})") << 0
                                     << true;
    QTest::newRow("member named twice") << keyArray(R"({"key": "J", "x": [1], "x": [2]})") << 0 << true;
    // The raw string keeps the backslash, so the JSON reader sees an escape that spells "key". An
    // escaped member name is refused with the whole scheme.
    QTest::newRow("member name escaped") << keyArray(R"({"k\u0065y": "J"})") << 0 << true;
    // The spaces alone fill kMaxTextBytes. Without that limit only the trailing 7 would be skipped
    // and one key would load, so the expected 0 shows that the length was checked.
    QTest::newRow("text too long") << keyArray(good + ", " +
                                               QString(SchemeFormat::kMaxTextBytes, QLatin1Char(' ')) + "7")
                                   << 0 << true;
}

// Loads each config as a user would apply it and counts the keys that were really created in the
// view, not those the parser reports.
void TestKeymap::badSchemes()
{
    QFETCH(QByteArray, config);
    QFETCH(int, keys);
    QFETCH(bool, toast);
    Rig rig;
    rig.editor->loadScheme(localScheme(config), true);
    QCOMPARE(rig.view->findChildren<KaAuxiliaryKey*>().size(), keys);
    QCOMPARE(rig.toasts(), toast ? 1 : 0);
    // Nothing is down and nothing was sent for the skipped objects.
    QVERIFY(rig.actions.isEmpty());
    QVERIFY(!rig.manager->isRecording());
}

// Covers the size bounds in parsing, loading, creating and saving. The byte array for the parser
// is given its length of 36, because it holds zero bytes and would otherwise end at the first of
// them.
void TestKeymap::schemeBeyondTheBoundsIsRefusedWhole()
{
    // Looks for the message's words and not just for a toast, since a scheme with a few skipped
    // objects also brings one up.
    const auto toldTooLarge = [](const Rig& rig) {
        for (const KaToast* toast : rig.window.findChildren<KaToast*>()) {
            if (toast->findChild<QLabel*>()->text().contains("too large")) {
                return true;
            }
        }
        return false;
    };
    // Member names that Qt's reader would take as one (they differ after a zero byte) arrive only in
    // the service's Base64 form, which is parsed as bytes.
    QVERIFY(SchemeFormat::parse(QByteArray("[{\"key\": \"J\", \"\0a\": [1], \"\0b\": [2]}]", 36), Portrait)
                .tooLarge);
    // Loading: no key of it is made, and the user is told why.
    {
        Rig rig;
        rig.editor->loadScheme(localScheme(schemeOf(SchemeFormat::kMaxKeys, 1, 0)), true);
        QVERIFY(rig.view->findChildren<KaAuxiliaryKey*>().isEmpty());
        QVERIFY(toldTooLarge(rig));
    }
    // Making keys stops at the bound; saving a key whose note is too long stores nothing.
    Rig rig;
    // One key below the bound, so that the pad created next fills it. The crosshair is then
    // blocked although none exists, which shows that the total is limited and not only each kind.
    for (int i = 0; i < SchemeFormat::kMaxKeys - 1; ++i) {
        QVERIFY(rig.bound(Click, QString::number(i), QPoint(i, i)) != nullptr);
    }
    QVERIFY(rig.create(Walking) != nullptr);
    QVERIFY(rig.manager->keyCreationBlocked(Click));
    QVERIFY(rig.manager->keyCreationBlocked(Crosshair));
    rig.manager->lastClickKey()->setNote(QString(SchemeFormat::kMaxRemarkLength + 1, QLatin1Char('n')));
    // The store may hold a scheme from an earlier test or run, so the check compares with what was
    // there instead of expecting it to be empty.
    const QString before = LocalSchemeStore::read();
    rig.editor->onSaveBtnClicked();
    QCOMPARE(LocalSchemeStore::read(), before);
    QVERIFY(rig.manager->appliedConfig().isEmpty());
    QVERIFY(toldTooLarge(rig));
}

// An empty config is valid and stands for no scheme. Plain JSON has to be refused outright,
// because Qt's Base64 decoder by default skips characters it does not know and would return
// meaningless bytes.
void TestKeymap::serviceConfigMustBeBase64_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("Base64") << QString::fromLatin1(QByteArray("[1]").toBase64()) << true << QByteArray("[1]");
    QTest::newRow("empty") << QString() << true << QByteArray();
    QTest::newRow("plain JSON") << QStringLiteral("[{\"key\": \"J\"}]") << false << QByteArray();
    // W10 alone is the Base64 form of [] without padding. The é after it is outside the Base64
    // alphabet and makes the whole config invalid.
    QTest::newRow("not Latin-1") << QStringLiteral("W10\u00e9") << false << QByteArray();
}

void TestKeymap::serviceConfigMustBeBase64()
{
    QFETCH(QString, config);
    QFETCH(bool, ok);
    QFETCH(QByteArray, text);
    // Starts with other content to prove that the output is always written: a refused or empty
    // config must leave it empty, not as it was.
    QByteArray decoded("stale");
    QCOMPARE(SchemeFormat::decodeConfig(config, &decoded), ok);
    QCOMPARE(decoded, text);
}

// Saving writes to the local store and asks to be closed before the call returns; the answer about
// the service comes later, through the event loop. A failed upload must therefore leave the stored
// scheme and the applied one untouched.
void TestKeymap::saveKeepsTheSchemeWhenTheServiceFails()
{
    Rig rig;
    rig.bound(Click, "J", QPoint(10, 20));
    rig.manager->setCurrentMapId("KM1");
    rig.editor->opacitySlider()->setValue(70);
    QSignalSpy closed(rig.editor, &KeyboardMapEditor::sigSaveAndClose);
    rig.editor->onSaveBtnClicked();
    QCOMPARE(closed.count(), 1);
    const QJsonObject stored = QJsonDocument::fromJson(LocalSchemeStore::read().toUtf8()).object();
    // QJsonObject keeps its members sorted by name, so the list can be compared as a whole. A
    // setting that is added or renamed has to be changed here as well.
    QCOMPARE(stored.keys(), (QStringList{"config", "key_size", "key_transparency", "screen_orientation",
                                         "show_key", "show_key_desc"}));
    QCOMPARE(stored.value("key_transparency").toInt(), 70);
    QCOMPARE(stored.value("config").toString(), rig.manager->keysToJson());
    QCOMPARE(rig.manager->appliedConfig(), LocalSchemeStore::read());
    // The service is unreachable: the user is told the scheme stayed on this computer.
    const auto told = [&rig] {
        for (const KaToast* toast : rig.window.findChildren<KaToast*>()) {
            if (toast->findChild<QLabel*>()->text().contains("kept on this computer")) {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(told(), 20000);
}

// A sensitivity of 0.0 lies below the box's range, so the box shows 1.0. Opening the editor and
// cancelling must not write this corrected value back to the key; only confirming does.
void TestKeymap::keyEditorClampsAndStoresSensitivity()
{
    Rig rig;
    auto* crosshair = static_cast<KaAuxiliaryCrosshair*>(rig.bound(Crosshair, "Q", QPoint(150, 280)));
    crosshair->setMouseDpi(0.0);
    crosshair->onNoteBtnClicked();
    KaAuxiliaryKeyEditor* editor = crosshair->keyEditor();
    QCOMPARE(editor->sensitivityBox()->value(), 1.0);
    editor->onCancelBtnClicked();
    QCOMPARE(crosshair->mouseDpi(), 0.0);
    // Opens the same editor object again. It is fetched once above and stays valid over both
    // rounds.
    crosshair->onNoteBtnClicked();
    editor->noteEdit()->setText("aim");
    editor->onConfirmBtnClicked();
    QCOMPARE(crosshair->mouseDpi(), 1.0);
    QCOMPARE(crosshair->note(), QString("aim"));
    // A click key has no sensitivity, so its editor comes without the box and callers have to
    // expect null.
    QVERIFY(rig.create(Click)->keyEditor()->sensitivityBox() == nullptr);
}

// While recording is on, a key press on a focused key binds it instead of sending a touch. The
// events go straight to the key widget here, not through the window's filters.
void TestKeymap::bindingInEditing()
{
    Rig rig;
    rig.manager->setRecording(true);
    KaAuxiliaryKey* first = rig.bound(Click, "J", QPoint(10, 10));
    KaAuxiliaryKey* key = rig.create(Click);
    key->setFocus();
    // Qt normally uses Tab to move the focus to the next widget. The key has to catch it earlier,
    // or Tab could never be bound.
    QTest::keyClick(key, Qt::Key_Tab);
    QCOMPARE(key->keyText(), QString("Tab"));
    QVERIFY(rig.manager->isModified());
    QTest::keyClick(key, Qt::Key_J); // first's key: refused, binding kept
    QCOMPARE(key->keyText(), QString("Tab"));
    QCOMPARE(rig.toasts(), 1);
    // In editing the keys send nothing.
    rig.key(QEvent::KeyPress, Qt::Key_J);
    QVERIFY(!first->isPressed());
    QVERIFY(rig.actions.isEmpty());
}

namespace {

// The editor as the device window shows it in portrait, on its own.
std::unique_ptr<KeyboardMapEditor> shownEditor()
{
    auto editor = std::make_unique<KeyboardMapEditor>();
    editor->setGeometry(100, 100, 300, 600);
    editor->show();
    return editor;
}

} // namespace

void TestKeymap::editorSliderBubbleLeavesLabelsClear_data()
{
    QTest::addColumn<bool>("opacity");
    QTest::addColumn<bool>("atMinimum");
    QTest::newRow("transparency 0") << true << true;
    QTest::newRow("transparency 100") << true << false;
    QTest::newRow("key size 20") << false << true;
    QTest::newRow("key size 40") << false << false;
}

// The value bubble above a hovered slider covers none of the editor's label texts.
void TestKeymap::editorSliderBubbleLeavesLabelsClear()
{
    QFETCH(bool, opacity);
    QFETCH(bool, atMinimum);
    // Belongs to this test alone and is deleted at its end, together with its sliders and labels.
    const auto editor = shownEditor();
    KaSlider* slider = opacity ? editor->opacitySlider() : editor->sizeSlider();
    // The two ends of the range are where the handle, and the bubble with it, lies farthest to
    // either side.
    slider->setValue(atMinimum ? slider->minimum() : slider->maximum());
    // The bubble appears on hovering. Sending the enter event directly makes the test independent
    // of where the real pointer is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(slider, &enter);
    // This rectangle is compared with label rectangles in global coordinates, which is why each
    // label below is mapped to the screen first.
    const QRect bubble = slider->valueBubble()->geometry();
    QVERIFY(slider->valueBubble()->isVisible());

    for (const QLabel* label : editor->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        // Where the text is painted: a label laid out wider than its text draws it at its left.
        const QRect text(label->mapToGlobal(QPoint(0, 0)),
                         QSize(qMin(label->width(), label->sizeHint().width()), label->height()));
        QVERIFY2(!bubble.intersects(text), qPrintable(label->text()));
    }
}

// Both check boxes draw a box, and a checked one looks different from an unchecked one.
void TestKeymap::editorCheckBoxesShowTheirBox()
{
    const auto editor = shownEditor();
    for (QCheckBox* box : {editor->showButtonsBox(), editor->showNotesBox()}) {
        QStyleOptionButton option;
        option.initFrom(box);
        // Asks the style where it draws the box itself, without the text beside it. An empty
        // rectangle would make the image comparisons below meaningless, so it is ruled out first.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QVERIFY(!indicator.isEmpty());
        const auto indicatorImage = [&] {
            // Grabs from the editor and not from the check box, so that the image includes the
            // editor's background that the user sees behind the box.
            return editor->grab(QRect(box->mapTo(editor.get(), indicator.topLeft()), indicator.size()))
                .toImage();
        };
        // Counts the different colours. A single one means that nothing stands out from the
        // background, so no box is visible.
        const auto colours = [](const QImage& image) {
            QSet<QRgb> seen;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    seen.insert(image.pixel(x, y));
                }
            }
            return seen.size();
        };
        box->setChecked(false);
        const QImage off = indicatorImage();
        box->setChecked(true);
        const QImage on = indicatorImage();
        QVERIFY2(colours(off) > 1, qPrintable(box->text()));
        QVERIFY2(colours(on) > 1, qPrintable(box->text()));
        QVERIFY(on != off);
    }
}

namespace {

// Relative luminance of a colour as the contrast rule defines it.
double luminance(QRgb rgb)
{
    // Turns an 8-bit channel into linear light: nearly linear for dark values, a power of 2.4
    // above. The weights below add up to 1, so black gives 0 and white gives 1.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

} // namespace

void TestKeymap::keyLabelsAreLegible_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("behind");
    // Runs from single letters to names too long for the smallest plate, plus gamepad names. With
    // the three backgrounds this makes 18 * 3 = 54 rows.
    const QStringList names{"J",        "W",         "5",          "F12",   "Tab",    "Esc",
                            "Ctrl",     "Alt",       "Shift",      "Space", "Return", "PgDown",
                            "CapsLock", "Backspace", "ScrollLock", "Pad A", "Pad RT", "Pad R3"};
    const QList<QPair<const char*, QColor>> pictures{
        {"white", Qt::white}, {"grey", QColor(128, 128, 128)}, {"black", Qt::black}};
    for (const QString& name : names) {
        for (const auto& picture : pictures) {
            QTest::addRow("%s over %s", qPrintable(name), picture.first) << name << picture.second;
        }
    }
}

// At the smallest key size and the faintest face a key's name (or its short form) is drawn whole
// inside its plate, in type of 8 px or more, at a contrast of 4.5:1 or more against the plate
// whatever the picture behind it; read from the rendered pixels.
void TestKeymap::keyLabelsAreLegible()
{
    QFETCH(QString, name);
    QFETCH(QColor, behind);
    QWidget picture;
    picture.setAutoFillBackground(true);
    QPalette palette = picture.palette();
    palette.setColor(QPalette::Window, behind);
    picture.setPalette(palette);
    picture.resize(80, 80);
    // Made without a manager, since only the drawing matters here. The picture is its parent and
    // deletes it.
    auto* key = new KaAuxiliaryClick(&picture, nullptr);
    key->move(20, 20);
    key->setKeySize(KaAuxiliaryKey::kMinKeySize);
    key->setAlpha(1);
    key->setKeyText(name);
    // Only the label may show a short form. The binding and the name given to assistive tools stay
    // complete.
    QCOMPARE(key->keyText(), name);
    QCOMPARE(key->accessibleName(), name);
    picture.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picture));
    QLabel* label = key->findChild<QLabel*>();
    QVERIFY(label);
    // 0x2026 is the ellipsis character, the sign of a name that was cut instead of shortened.
    QVERIFY2(!label->text().contains(QChar(0x2026)), qPrintable(label->text()));
    // Setting the size and the name may leave a layout request waiting in the queue. Handling it
    // now gives the label its final geometry before it is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QRect plate(label->mapTo(&picture, QPoint(0, 0)), label->size());
    QVERIFY2(QRect(key->mapTo(&picture, QPoint(0, 0)), key->size()).contains(plate),
             qPrintable(QStringLiteral("plate %1 x %2").arg(plate.width()).arg(plate.height())));
    label->ensurePolished();
    // QFontInfo tells the size of the font really used, which can differ from the size requested.
    const int typeSize = QFontInfo(label->font()).pixelSize();
    QVERIFY2(typeSize >= 8, qPrintable(QStringLiteral("%1 px type").arg(typeSize)));
    const QStringList lines = label->text().split('\n');
    for (const QString& line : lines) {
        const int advance = QFontMetrics(label->font()).horizontalAdvance(line);
        QVERIFY2(advance <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1: %2 px of text in %3 px")
                                .arg(line)
                                .arg(advance)
                                .arg(label->contentsRect().width())));
    }
    // The line checks above cover only the width. This asks for the height of all lines together,
    // since a name broken over two lines may fit across and still be too tall.
    const QRect needed =
        QFontMetrics(label->font()).boundingRect(label->contentsRect(), Qt::AlignCenter, label->text());
    QVERIFY2(needed.height() <= label->contentsRect().height(),
             qPrintable(QStringLiteral("%1 px of lines in %2 px")
                            .arg(needed.height())
                            .arg(label->contentsRect().height())));

    const QImage image = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The plate is its commonest colour (the text covers less); the text its brightest.
    QHash<QRgb, int> counts;
    QRgb text = 0;
    // The plate's rounded corners (4 px) show the picture behind.
    const QRect sides = plate.adjusted(0, 4, 0, -4);
    const QRect middle = plate.adjusted(4, 0, -4, 0);
    for (int y = plate.top(); y <= plate.bottom(); ++y) {
        for (int x = plate.left(); x <= plate.right(); ++x) {
            if (!sides.contains(x, y) && !middle.contains(x, y)) {
                continue;
            }
            const QRgb pixel = image.pixel(x, y);
            ++counts[pixel];
            if (luminance(pixel) > luminance(text)) {
                text = pixel;
            }
        }
    }
    // 0 is not a key in counts, because pixels of an RGB32 image are read with full alpha. Its
    // count is therefore 0 and the first colour in the table replaces it.
    QRgb plateColour = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(plateColour)) {
            plateColour = it.key();
        }
    }
    // Both colours come from the same pixels, so the ratio is at least 1; white on black would
    // give 1.05 / 0.05 = 21. The measure assumes light type on a darker plate: dark type would not
    // be found as the brightest colour.
    const double contrast = (luminance(text) + 0.05) / (luminance(plateColour) + 0.05);
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
    // A name cut by the plate runs into its edges: the outer columns show the plate only.
    for (int y = sides.top(); y <= sides.bottom(); ++y) {
        for (int x : {sides.left(), sides.right()}) {
            // Compares each edge pixel with the plate by the same formula. Darker pixels give less
            // than 1 and pass; only clearly lighter ones count as type that touches the edge.
            const double edge = (luminance(image.pixel(x, y)) + 0.05) / (luminance(plateColour) + 0.05);
            QVERIFY2(edge < 1.5, qPrintable(QStringLiteral("text at the plate's edge, column %1").arg(x)));
        }
    }
    // KAVIO_KEY_LABEL_SHOTS names a folder to keep each rendered key in, to be looked at.
    if (!qEnvironmentVariableIsEmpty("KAVIO_KEY_LABEL_SHOTS")) {
        // The file is named after the data row, such as "J over white.png". QImage doesn't create
        // the folder, and the result is not checked, so a failed save leaves the test's outcome
        // unchanged.
        image.save(QStringLiteral("%1/%2.png")
                       .arg(qEnvironmentVariable("KAVIO_KEY_LABEL_SHOTS"),
                            QString::fromLatin1(QTest::currentDataTag())));
    }
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// after it because a class with Q_OBJECT that is declared in a .cpp file has no header from which
// it could be built separately.
QTEST_MAIN(TestKeymap)
#include "tst_keymap.moc"
