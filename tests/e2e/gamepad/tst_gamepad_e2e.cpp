/*
 * Drives a virtual game controller through SDL and checks the touches that a streamed device
 * receives in return. Setup signs in, connects a simulated device, opens a window that streams it,
 * loads a four-key scheme and plugs the controller in; the tests then share that window, device
 * and controller. Each test moves a control, polls the device's recorded events until the expected
 * touch turns up, and compares that with the state of the on-screen keys. Events are cleared
 * before each test, but key bindings and the controller's state carry over, so a test must let go
 * of what it pressed.
 */
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/deviceevents.h"
#include "support/devicewindow.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliarykey.h"
#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/lookplay.h"
#include "keymap/padplay.h"
#include "keymap/schemeformat.h"
#include "platform/gamepadsource.h"
#include "platform/virtualgamepad.h"
#include "session/keymapmode.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SDL.h>

#include <functional>
#include <memory>

namespace {

// Upper limit in milliseconds for a single wait. The polling macros return as soon as their
// condition holds, so a passing run rarely spends it.
constexpr int kWaitMs = 30000;
// Used both to look up the simulated device's pad code and to start streaming, so that the two
// ends meet on the same device.
const QString kServiceId = QStringLiteral("100003");
// The stream's expected video size, and also the scale for devicePoint. Setup waits for this size
// before any position is compared.
const QSize kDevice(720, 1280);

// Whether a touch of `action` with one pointer within `slack` of `p` arrived.
bool touchAt(const QJsonArray& events, int action, const QPointF& p, int slack = 1)
{
    // The pointer count is part of the match: an event carrying two fingers is rejected even if
    // one of them is at the right place. In these tests action 0 is a finger going down, 1 is it
    // lifting and 2 is a move.
    return deviceevents::hasEvent(events, QStringLiteral("touch"), [&](const QJsonObject& event) {
        const QJsonArray pointers = event.value(QStringLiteral("pointers")).toArray();
        if (event.value(QStringLiteral("action")).toInt() != action || pointers.size() != 1) {
            return false;
        }
        const QJsonObject q = pointers.at(0).toObject();
        return qAbs(q.value(QStringLiteral("x")).toInt() - p.x()) <= slack &&
               qAbs(q.value(QStringLiteral("y")).toInt() - p.y()) <= slack;
    });
}

// Looks at the action alone, for cases where the position doesn't matter, such as a lift, or where
// no touch at all is expected.
bool anyTouch(const QJsonArray& events, int action)
{
    return deviceevents::hasEvent(events, QStringLiteral("touch"), [action](const QJsonObject& event) {
        return event.value(QStringLiteral("action")).toInt() == action;
    });
}

// Turns a key's relative position into device pixels, dropping the fraction. A relX of 0.3333 on
// the 720 wide screen gives 239.976, hence 239; the slack in touchAt absorbs a one pixel
// difference in rounding.
QPointF devicePoint(const KaAuxiliaryKey* key)
{
    return QPointF(int(kDevice.width() * key->relX()), int(kDevice.height() * key->relY()));
}

} // namespace

// A device window streaming from a kavio-devcloud plays a scheme whose click keys are bound to a
// controller's A button and right trigger and whose crosshair is bound to R3; SDL's virtual
// controller is plugged in, moved and unplugged, and the device's received events are checked.
class GamepadEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void controlTapsItsKey_data();
    void controlTapsItsKey();
    void leftStickPushesThePadInProportion_data();
    void leftStickPushesThePadInProportion();
    void rightStickTurnsTheLookFinger();
    void unplugLiftsEveryFingerAndReplugPlays();
    // Qt Test runs the slots in the order they are declared. This one rebinds the "Pad RT" key,
    // which controlTapsItsKey looks up by that name, so it has to stay after it.
    void editingBindsThePressedControl();

private:
    KeyboardMapMgr* manager() const { return m_window->keyMapMode()->manager(); }
    KaAuxiliaryKey* clickBoundTo(const QString& name) const;
    void plugIn();

    // Members are destroyed in reverse order, so the device goes before the cloud process it
    // connects to, and the data directory goes last. The two QPointers own nothing: the window and
    // controller are deleted by hand, and the pointers then read as null.
    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    std::unique_ptr<DevDevice> m_device;
    QPointer<SingleController> m_window;
    QPointer<VirtualGamepad> m_pad;
};

void GamepadEndToEnd::initTestCase()
{
    QVERIFY(m_data.isValid());
    const cloudsignin::Session session =
        cloudsignin::start(m_cloud, cloudsignin::Client::SignedIn, m_data.path());
    QVERIFY2(session.ok(), qPrintable(session.error));
    const QString padCode = DevDevice::padCodes(m_cloud.baseUrl()).value(kServiceId);
    QVERIFY(!padCode.isEmpty());
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), padCode);
    m_window = new SingleController;
    QVERIFY(devicewindow::startStreaming(m_window, kServiceId, kWaitMs));
    // Streaming must have delivered its real size, and the device must count one connection,
    // before the scheme is loaded and input is sent.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->streamController()->videoSize(), kDevice, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("connections")).toInt(), 1, kWaitMs);

    // The walking key has no control name because the left stick drives it. The crosshair replaces
    // the default mouse DPI with 2.0.
    QVector<SchemeFormat::Key> keys(4);
    keys[0] = {Click, QStringLiteral("Pad A"), 200, 400, QString(), SchemeFormat::kDefaultMouseDpi};
    keys[1] = {Click, QStringLiteral("Pad RT"), 250, 100, QString(), SchemeFormat::kDefaultMouseDpi};
    keys[2] = {Walking, QString(), 40, 420, QString(), SchemeFormat::kDefaultMouseDpi};
    keys[3] = {Crosshair, QStringLiteral("Pad R3"), 150, 250, QString(), 2.0};
    QJsonObject scheme;
    scheme.insert(QStringLiteral("config"), SchemeFormat::toText(keys));
    scheme.insert(QStringLiteral("screen_orientation"), 0);
    m_window->keyMapMode()->editor()->loadScheme(scheme, true);
    // Confirms that the scheme produced all four keys. Several tests use the walking and crosshair
    // keys without a null check of their own and rely on this.
    QVERIFY(clickBoundTo(QStringLiteral("Pad A")));
    QVERIFY(clickBoundTo(QStringLiteral("Pad RT")));
    QVERIFY(manager()->walkingKey());
    QVERIFY(manager()->crosshairKey());
    plugIn();
}

void GamepadEndToEnd::cleanupTestCase()
{
    delete m_pad;
    delete m_window;
}

// Activates the window first and clears the events last, so whatever the previous test or the
// activation caused can't satisfy this test's waits.
void GamepadEndToEnd::init()
{
    if (m_window) {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window, kWaitMs));
        m_device->clearEvents();
    }
}

// Returns once the shared source reports a connection, since attaching the virtual device and the
// application noticing it are separate steps. It is called again after an unplug, when m_pad is
// null.
void GamepadEndToEnd::plugIn()
{
    m_pad = new VirtualGamepad;
    QVERIFY(m_pad->isAttached());
    QTRY_VERIFY_WITH_TIMEOUT(GamepadSource::shared()->isConnected(), kWaitMs);
}

// Searches the click keys by their present text, so a rebound key is found under its new name
// only. The crosshair is not among them, and an unknown name gives nullptr.
KaAuxiliaryKey* GamepadEndToEnd::clickBoundTo(const QString& name) const
{
    for (KaAuxiliaryKey* key : manager()->clickKeys()) {
        if (key->keyText() == name) {
            return key;
        }
    }
    return nullptr;
}

void GamepadEndToEnd::controlTapsItsKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("button"); // an SDL button, or -1 for the right trigger
    QTest::newRow("button A") << QStringLiteral("Pad A") << int(SDL_CONTROLLER_BUTTON_A);
    QTest::newRow("right trigger") << QStringLiteral("Pad RT") << -1;
}

void GamepadEndToEnd::controlTapsItsKey()
{
    QFETCH(QString, name);
    QFETCH(int, button);
    KaAuxiliaryKey* key = clickBoundTo(name);
    QVERIFY(key);
    const auto press = [&](bool down) {
        if (button >= 0) {
            m_pad->setButton(button, down);
        } else {
            // Pulled in most of the way, then let go (a virtual trigger rests at the axis' minimum).
            m_pad->setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, down ? 24000 : -32768);
        }
    };
    press(true);
    // The wait is on the device's side, the far end of the path. Once the touch has arrived there,
    // the key must already be pressed locally, so the next check needs no wait.
    QTRY_VERIFY_WITH_TIMEOUT(touchAt(m_device->events(), 0, devicePoint(key)), kWaitMs);
    QVERIFY(key->isPressed());
    press(false);
    QTRY_VERIFY_WITH_TIMEOUT(anyTouch(m_device->events(), 1), kWaitMs);
    QVERIFY(!key->isPressed());
    // A control reaches the phone only as its key's touch.
    QVERIFY(!deviceevents::hasEvent(m_device->events(), QStringLiteral("key"),
                                    [](const QJsonObject&) { return true; }));
}

void GamepadEndToEnd::leftStickPushesThePadInProportion_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // With full travel at 32767, these rows push by about 0.5 right, exactly 1 up, and 0.25 left
    // with 0.75 down. The last row shows that the axes scale independently.
    QTest::newRow("half right") << 16384 << 0;
    QTest::newRow("full up") << 0 << -32768;
    QTest::newRow("down left, unequal") << -8192 << 24576;
}

void GamepadEndToEnd::leftStickPushesThePadInProportion()
{
    QFETCH(int, x);
    QFETCH(int, y);
    KaAuxiliaryKey* pad = manager()->walkingKey();
    const QPointF centre = devicePoint(pad);
    // The negative end of an axis reaches one step further than the positive: -32768 / 32767 is
    // about -1.00003, which the bound brings back to -1 so the expected offset never exceeds
    // kReach.
    const QPointF offset(qBound(-1.0, x / 32767.0, 1.0) * PadPlay::kReach,
                         qBound(-1.0, y / 32767.0, 1.0) * PadPlay::kReach);
    m_pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, x);
    m_pad->setAxis(SDL_CONTROLLER_AXIS_LEFTY, y);
    QTRY_VERIFY_WITH_TIMEOUT(touchAt(m_device->events(), 0, centre), kWaitMs);
    // The finger lands on the pad's centre first and is then dragged to the offset. The two axes
    // are set one after the other, so moves in between may be recorded too; the search merely
    // needs one that matches, within two pixels.
    QTRY_VERIFY_WITH_TIMEOUT(touchAt(m_device->events(), 2, centre + offset, 2), kWaitMs);
    // Both axes must return to zero for the pad to let go. The lift is awaited on the device
    // before the local state is checked.
    m_pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    m_pad->setAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    QTRY_VERIFY_WITH_TIMEOUT(anyTouch(m_device->events(), 1), kWaitMs);
    QVERIFY(!pad->isPressed());
}

void GamepadEndToEnd::rightStickTurnsTheLookFinger()
{
    KaAuxiliaryKey* crosshair = manager()->crosshairKey();
    // The cast is unchecked and relies on the crosshair key's play object being a LookPlay.
    auto* look = static_cast<LookPlay*>(crosshair->play());
    m_pad->setAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    QTRY_VERIFY_WITH_TIMEOUT(touchAt(m_device->events(), 0, devicePoint(crosshair)), kWaitMs);
    // Full travel to the right drags the finger rightwards, and only rightwards.
    QTRY_VERIFY_WITH_TIMEOUT(look->accumX() > 0.05, kWaitMs);
    QCOMPARE(look->accumY(), 0.0);
    const QPointF from = devicePoint(crosshair);
    // Checks the same drag on the device: a move more than 20 pixels right of the crosshair while
    // staying within one pixel of its height.
    QTRY_VERIFY_WITH_TIMEOUT(
        deviceevents::hasEvent(m_device->events(), QStringLiteral("touch"),
                               [&](const QJsonObject& event) {
                                   const QJsonObject p =
                                       event.value(QStringLiteral("pointers")).toArray().at(0).toObject();
                                   return event.value(QStringLiteral("action")).toInt() == 2 &&
                                          p.value(QStringLiteral("x")).toInt() > from.x() + 20 &&
                                          qAbs(p.value(QStringLiteral("y")).toInt() - from.y()) <= 1;
                               }),
        kWaitMs);
    m_pad->setAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    // The source must have read the centred stick before the position is sampled, otherwise the
    // finger could still be turning and the comparison after the pause would fail.
    QTRY_VERIFY_WITH_TIMEOUT(GamepadSource::shared()->stickX(GamepadSource::RightStick) == 0.0, kWaitMs);
    const double held = look->accumX();
    QTest::qWait(50);
    // Centred, the finger stays where it was turned to; R3, the crosshair's control, ends the look.
    QVERIFY(look->isPressed());
    QCOMPARE(look->accumX(), held);
    m_pad->setButton(SDL_CONTROLLER_BUTTON_RIGHTSTICK, true);
    QTRY_VERIFY_WITH_TIMEOUT(anyTouch(m_device->events(), 1), kWaitMs);
    QVERIFY(!look->isPressed());
    m_pad->setButton(SDL_CONTROLLER_BUTTON_RIGHTSTICK, false);
}

void GamepadEndToEnd::unplugLiftsEveryFingerAndReplugPlays()
{
    KaAuxiliaryKey* key = clickBoundTo(QStringLiteral("Pad A"));
    KaAuxiliaryKey* pad = manager()->walkingKey();
    m_pad->setButton(SDL_CONTROLLER_BUTTON_A, true);
    m_pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // Two fingers are down here, so the keys' own state is awaited instead of touchAt, which
    // accepts single pointer events only.
    QTRY_VERIFY_WITH_TIMEOUT(key->isPressed() && pad->isPressed(), kWaitMs);
    // Unplugs while the button and stick are still held, so no release is sent by the test. The
    // lifts checked below have to come from the disconnection itself.
    delete m_pad;
    QTRY_VERIFY_WITH_TIMEOUT(!GamepadSource::shared()->isConnected(), kWaitMs);
    QVERIFY(!key->isPressed());
    QVERIFY(!pad->isPressed());
    QVERIFY(!manager()->hasPressedKey());
    QTRY_VERIFY_WITH_TIMEOUT(anyTouch(m_device->events(), 1), kWaitMs);

    plugIn();
    // The first press left a touch at this same point. Clearing it means the wait below can be met
    // only by the new controller's press.
    m_device->clearEvents();
    m_pad->setButton(SDL_CONTROLLER_BUTTON_A, true);
    QTRY_VERIFY_WITH_TIMEOUT(touchAt(m_device->events(), 0, devicePoint(key)), kWaitMs);
    m_pad->setButton(SDL_CONTROLLER_BUTTON_A, false);
    QTRY_VERIFY_WITH_TIMEOUT(!key->isPressed(), kWaitMs);
}

void GamepadEndToEnd::editingBindsThePressedControl()
{
    KaAuxiliaryKey* key = clickBoundTo(QStringLiteral("Pad RT"));
    QVERIFY(key);
    manager()->setRecording(true);
    // Starts from an unmodified scheme so that the later isModified check reflects the binding
    // made here.
    manager()->setModified(false);
    key->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(key->hasFocus(), kWaitMs);
    // A control another key holds is refused; a free one binds, and editing sends no touch.
    m_pad->setButton(SDL_CONTROLLER_BUTTON_A, true);
    m_pad->setButton(SDL_CONTROLLER_BUTTON_A, false);
    // A refused press changes nothing that could be polled for, so a fixed pause gives it time to
    // be handled before the text is compared.
    QTest::qWait(100);
    QCOMPARE(key->keyText(), QStringLiteral("Pad RT"));
    m_pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QTRY_COMPARE_WITH_TIMEOUT(key->keyText(), QStringLiteral("Pad LB"), kWaitMs);
    // The release is read before the next press (SDL reports changes of state only).
    QSignalSpy released(GamepadSource::shared(), &GamepadSource::button);
    // The spy is created after the press has taken effect, so the single signal it waits for is
    // this release.
    m_pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, kWaitMs);
    QVERIFY(manager()->isModified());
    QVERIFY(!anyTouch(m_device->events(), 0));
    manager()->setRecording(false);

    // In play the new binding taps the key, the old one no longer does.
    m_pad->setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // The trigger is already pulled when the shoulder button goes down, so both the old and the
    // new control act within the same stretch of recorded events.
    m_pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QTRY_VERIFY_WITH_TIMEOUT(touchAt(m_device->events(), 0, devicePoint(key)), kWaitMs);
    m_pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    m_pad->setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    QTRY_VERIFY_WITH_TIMEOUT(anyTouch(m_device->events(), 1), kWaitMs);
    // Counts the touches instead of searching for one, because a search would still succeed if the
    // old control had added a second. Each comparison adds 0 or 1, and the events reach back to
    // the start of the test, so the total of 1 covers the editing part as well.
    int downs = 0;
    for (const QJsonValue& event : m_device->events()) {
        downs += event.toObject().value(QStringLiteral("type")).toString() == QLatin1String("touch") &&
                 event.toObject().value(QStringLiteral("action")).toInt() == 0;
    }
    QCOMPARE(downs, 1);
}

QTEST_MAIN(GamepadEndToEnd)
#include "tst_gamepad_e2e.moc"
