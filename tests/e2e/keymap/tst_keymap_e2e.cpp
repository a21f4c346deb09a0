#include "support/apiclient.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/deviceevents.h"
#include "support/mainpage.h"
#include "support/webtest.h"

#include "keymap/kaauxiliarycrosshair.h"
#include "keymap/kaauxiliarykey.h"
#include "keymap/kaauxiliarywalking.h"
#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/schemeformat.h"
#include "keymap/shareconfigdlg.h"
#include "session/keymapmode.h"
#include "session/menubar.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "widgets/kacombobox.h"
#include "widgets/kacomboboxeditableitem.h"
#include "widgets/kamasktipsdialog.h"
#include "widgets/kaslider.h"
#include "widgets/menubutton.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>

#include <functional>
#include <memory>

using webtest::evalJs;

namespace {

// An upper limit for one wait, not a delay: the polling macros go on as soon as their condition
// holds, so the large value costs time only when a check fails.
constexpr int kWaitMs = 30000;
// The same id picks the device in the cloud's list, the row in the page and the window held by the
// bridge.
const QString kServiceId = QStringLiteral("100001");
// The device's size in portrait. openWindow() waits until the video has exactly this size, which
// is what makes the points from devicePoint() comparable with the touches the device reports.
const QSize kDevice(720, 1280);

// Whether a touch of `action` whose pointers satisfy `match` arrived.
bool hasTouch(const QJsonArray& events, int action, const std::function<bool(const QJsonArray&)>& match)
{
    // The tests wait for action 0 when a finger lands, 2 when it moves and 1 when it lifts. One
    // logged event must meet both conditions; an action from one event and pointers from another
    // do not add up to a match.
    return deviceevents::hasEvent(events, QStringLiteral("touch"), [&](const QJsonObject& event) {
        return event.value(QStringLiteral("action")).toInt() == action &&
               match(event.value(QStringLiteral("pointers")).toArray());
    });
}

// The slack applies to each axis by itself: with slack 1 around (360, 640), x may be 359 to 361
// and y 639 to 641.
bool onePointerAt(const QJsonArray& pointers, const QPoint& p, int slack = 0)
{
    // A second finger on the glass fails the match even if the first is in the right place.
    if (pointers.size() != 1) {
        return false;
    }
    const QJsonObject q = pointers.at(0).toObject();
    return qAbs(q.value(QStringLiteral("x")).toInt() - p.x()) <= slack &&
           qAbs(q.value(QStringLiteral("y")).toInt() - p.y()) <= slack;
}

// The device point of a key's relative centre.
QPoint devicePoint(const KaAuxiliaryKey* key)
{
    // The int conversion cuts the fraction off: relX 0.333 gives 239.76 and so 239. The client may
    // round differently, so callers compare with a slack of 1.
    return QPoint(int(kDevice.width() * key->relX()), int(kDevice.height() * key->relY()));
}

// Runs `action` on the modal dialog of type T once the event loop shows it.
template <typename T> void whenShown(QWidget* window, std::function<void(T*)> action)
{
    // Call this before the click that opens the dialog. A modal dialog keeps that click from
    // returning, and the timer still ticks inside the dialog's own event loop. As a child of the
    // window, the timer also ends with it.
    auto* timer = new QTimer(window);
    timer->setInterval(50);
    // The action is captured by value because whenShown() has returned long before the dialog
    // appears.
    QObject::connect(timer, &QTimer::timeout, window, [timer, window, action] {
        for (T* dialog : window->findChildren<T*>()) {
            // findChildren also returns dialogs that exist but are hidden, and those must not be
            // answered.
            if (dialog->isVisible()) {
                // Stopped before the action runs: the action may spin the event loop itself, and
                // another tick would then answer the same dialog twice.
                timer->stop();
                // Deleted later, not at once, because this code is running inside the timer's own
                // signal.
                timer->deleteLater();
                action(dialog);
                return;
            }
        }
    });
    timer->start();
}

// Searches nested children too and returns the first button whose text matches exactly, or null.
QPushButton* buttonWithText(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Catches the addresses the client hands to the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Has to be a slot, since QDesktopServices calls its handler by name through the meta-object
    // system.
    void openUrl(const QUrl& url) { urls.append(url); }
};

} // namespace

// One device window opened from the real page, shared by the tests. Each test's starting state is
// set up by init() when an earlier test has not left it: a saved scheme, the scheme applied in play,
// or the key editor open on it; so any one test can run alone.
class KeymapEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void placeBindAndSave();
    void reopenAndApplyWithOneClick();
    void editorOpensOnTheAppliedScheme();
    void boundKeyTapsAtItsPlace();
    void padGlidesAndFocusLossLiftsIt();
    void crosshairDragsTheLookFinger();
    void sharingCodeAddsAScheme();
    void copyRenameDeleteAndTutorial();
    void leavingWithUnsavedChangesAsks();
    void keysRestWhileTheScreenIsTurned();
    void switchTurnsTheKeysOffAndOn();
    void gameKeysRestAtHomeAndPlayInTheGame();

private:
    QVariant js(const QString& script) { return evalJs(m_container->webView()->page(), script); }
    void openWindow();
    MenuButton* barButton(const QString& tip) const;
    void enterEditing();
    // In the editor: a new scheme with a click key bound to J, the pad and a crosshair bound to Q,
    // each dragged to its place, saved; sets m_mapId and m_savedPlaces.
    void placeKeysAndSave();
    // The fixture steps: the scheme saved (placeKeysAndSave once), applied in play in portrait, or
    // open in the editor.
    void ensureSavedScheme();
    void ensureApplied();
    void ensureEditing();
    // Drags a key by `delta` with real mouse events, as a user does in editing.
    void drag(KaAuxiliaryKey* key, const QPoint& delta);
    // Taps the home screen's game icon in the view; the phone opens the game and turns landscape.
    void openTheGame();
    // Clicks the letters over the view: each arrives as text, none as a touch.
    void expectTyped(const QString& letters);
    // A click of J taps the click key's place and types nothing.
    void expectTap(KaAuxiliaryKey* click);
    bool activate(QWidget* window);
    KeyboardMapMgr* manager() const { return m_window->keyMapMode()->manager(); }
    // The scheme list's row of a scheme, and its action button with the given tip.
    KaComboBoxEditableItem* row(const QString& mapId) const;
    MenuButton* rowButton(const QString& mapId, const QString& tip) const;
    int schemeIndex(const QString& name) const;
    KeyboardMapEditor* editor() const { return m_window->keyMapMode()->editor(); }

    // Declared before m_cloud and so destroyed after it: the directory outlasts the process object
    // that was started on it.
    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<DevDevice> m_device;
    KaWebContainer* m_container = nullptr;
    QPointer<KaMainWindowJsApi> m_bridge;
    // Turns null by itself when the window is destroyed, which is how the reopening test knows
    // that the old window is really gone.
    QPointer<SingleController> m_window;
    // The scheme made in placeBindAndSave(); later tests find it again by this id, since its
    // position in the list is not fixed.
    QString m_mapId;
    // In the order click key, pad, crosshair, the same order in which the saved scheme lists its
    // keys.
    QVector<QPoint> m_savedPlaces;
};

void KeymapEndToEnd::initTestCase()
{
    QVERIFY(m_data.isValid());
    // The page's session; the API client below signs in on its own.
    const cloudsignin::Session login =
        cloudsignin::start(m_cloud, cloudsignin::Client::PointedAt, m_data.path());
    QVERIFY2(login.ok(), qPrintable(login.error));
    m_api = std::make_unique<ApiClient>(m_cloud.baseUrl());
    QVERIFY(!m_api->login(QStringLiteral("demo"), QStringLiteral("demo1234")).isEmpty());
    const QString padCode = DevDevice::padCodes(m_cloud.baseUrl()).value(kServiceId);
    QVERIFY(!padCode.isEmpty());
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), padCode);

    const mainpage::Shown shown = mainpage::show(QSize(1000, 720));
    m_container = shown.container;
    m_bridge = shown.bridge;
    const QString stored = mainpage::signInFromStoredSession(m_container, login, {}, kWaitMs);
    QVERIFY2(stored.isEmpty(), qPrintable(stored));
    openWindow();
}

void KeymapEndToEnd::cleanupTestCase()
{
    // The device window goes before the container whose bridge opened it. Deleting is harmless if
    // the pointer is already null.
    delete m_window;
    delete m_container;
}

void KeymapEndToEnd::openWindow()
{
    m_window = mainpage::openDevice(m_container, m_bridge, kServiceId, kWaitMs);
    QVERIFY(m_window);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isStreaming(), kWaitMs);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->streamController()->videoSize(), kDevice, kWaitMs);
    // Input counts only once the device holds this window's connection alone (a closed window's
    // connection may still be going away) and its pictures arrive.
    QTRY_COMPARE_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("connections")).toInt(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->videoView()->lastFrame().isNull(), kWaitMs);
}

MenuButton* KeymapEndToEnd::barButton(const QString& tip) const
{
    // Bar buttons are told apart by their tip; the result is null if none matches.
    for (MenuButton* button : m_window->menuBar()->findChildren<MenuButton*>()) {
        if (button->tipText() == tip) {
            return button;
        }
    }
    return nullptr;
}

void KeymapEndToEnd::enterEditing()
{
    MenuButton* button = barButton(QStringLiteral("Key editing"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(m_window->keyMapMode()->isActive());
    QVERIFY(manager()->isRecording());
    QVERIFY(editor()->isVisible());
    QVERIFY(!m_window->menuBar()->isVisible());
    // The view takes the design frame, where stored positions are measured.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->videoView()->size(), QSize(340, 600), kWaitMs);
    // The list arrives from the service. Tests take its size as their starting count right after
    // this call, so it must be filled first.
    QTRY_VERIFY_WITH_TIMEOUT(manager()->schemeList().size() >= 2, kWaitMs);
}

void KeymapEndToEnd::drag(KaAuxiliaryKey* key, const QPoint& delta)
{
    // The key's centre in its own coordinates. It stays the grip point for the whole drag, while
    // the key moves under it.
    const QPoint start(key->width() / 2, key->height() / 2);
    QTest::mousePress(key, Qt::LeftButton, Qt::NoModifier, start);
    // Each step is the difference of two rounded running totals, so rounding errors cannot add up.
    // For a delta of 150 the totals are 38, 75, 113 and 150, giving steps of 38, 37, 38 and 37.
    for (int step = 1; step <= 4; ++step) {
        // Each step moves the mouse a quarter of the way from where the key now is.
        const QPoint global = key->mapToGlobal(start) + delta * step / 4 - delta * (step - 1) / 4;
        // A move changes no button, hence NoButton, but the left one is still held, and that is
        // what marks the move as a drag.
        QMouseEvent move(QEvent::MouseMove, key->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // Sent, not posted: the key has handled the move before the next step asks where it is.
        QCoreApplication::sendEvent(key, &move);
    }
    QTest::mouseRelease(key, Qt::LeftButton, Qt::NoModifier, key->mapFromGlobal(key->mapToGlobal(start)));
}

bool KeymapEndToEnd::activate(QWidget* window)
{
    // Up to five tries of three seconds each, because other windows on the desktop may take the
    // activation back.
    for (int attempt = 0; attempt < 5; ++attempt) {
        window->activateWindow();
        window->raise();
        if (QTest::qWaitForWindowActive(window, 3000)) {
            return true;
        }
    }
    return false;
}

void KeymapEndToEnd::init()
{
    const QByteArray name = QTest::currentTestFunction();
    static const QList<QByteArray> inPlay{
        "boundKeyTapsAtItsPlace",      "padGlidesAndFocusLossLiftsIt",
        "crosshairDragsTheLookFinger", "keysRestWhileTheScreenIsTurned",
        "switchTurnsTheKeysOffAndOn",  "gameKeysRestAtHomeAndPlayInTheGame"};
    static const QList<QByteArray> inEditor{"copyRenameDeleteAndTutorial", "leavingWithUnsavedChangesAsks"};
    if (name == "reopenAndApplyWithOneClick" || name == "editorOpensOnTheAppliedScheme") {
        ensureSavedScheme();
    } else if (inPlay.contains(name)) {
        ensureApplied();
    } else if (inEditor.contains(name)) {
        ensureEditing();
    }
}

void KeymapEndToEnd::ensureSavedScheme()
{
    if (m_mapId.isEmpty()) {
        placeKeysAndSave();
    }
}

void KeymapEndToEnd::ensureApplied()
{
    ensureSavedScheme();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(!m_window->keyMapMode()->isActive());
    if (manager()->clickKeys().isEmpty()) {
        QTest::mouseClick(barButton(QStringLiteral("Apply Key Binding with One Click")), Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        manager()->lastClickKey() && manager()->walkingKey() && manager()->crosshairKey(), kWaitMs);
    if (m_window->orientation() == Landscape) {
        QVERIFY(m_device->rotate());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Portrait, kWaitMs);
    }
}

void KeymapEndToEnd::ensureEditing()
{
    ensureSavedScheme();
    if (!QTest::currentTestFailed() && !m_window->keyMapMode()->isActive()) {
        enterEditing();
    }
}

void KeymapEndToEnd::placeBindAndSave()
{
    placeKeysAndSave();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(!m_window->keyMapMode()->isActive());
    QVERIFY(!manager()->isRecording());

    // The service holds the scheme with the keys where they were placed.
    QJsonArray keys;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QJsonValue& value :
                 m_api->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray()) {
                const QJsonObject scheme = value.toObject();
                if (scheme.value(QStringLiteral("map_id")).toString() == m_mapId) {
                    keys = QJsonDocument::fromJson(
                               QByteArray::fromBase64(
                                   scheme.value(QStringLiteral("config")).toString().toLatin1()))
                               .array();
                }
            }
            return keys.size() == 3;
        }(),
        kWaitMs);
    QCOMPARE(keys[0].toObject().value(QStringLiteral("key")).toString(), QStringLiteral("J"));
    QCOMPARE(keys[1].toObject().value(QStringLiteral("key")), QJsonValue(true));
    QCOMPARE(keys[2].toObject().value(QStringLiteral("isLockKey")), QJsonValue(true));
    for (int i = 0; i < 3; ++i) {
        const QJsonObject key = keys[i].toObject();
        QCOMPARE(QPoint(key.value(QStringLiteral("x")).toInt(), key.value(QStringLiteral("y")).toInt()),
                 m_savedPlaces[i]);
    }
}

void KeymapEndToEnd::placeKeysAndSave()
{
    enterEditing();
    const int schemes = manager()->schemeList().size();
    QTest::mouseClick(editor()->addSchemeButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(manager()->schemeList().size(), schemes + 1, kWaitMs);
    m_mapId = manager()->currentMapId();
    QVERIFY(!m_mapId.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(editor()->schemeBox()->currentIndex(), schemes, kWaitMs);
    QVERIFY(editor()->clickButton()->isEnabled());

    QTest::mouseClick(editor()->clickButton(), Qt::LeftButton);
    KaAuxiliaryKey* click = manager()->lastClickKey();
    QVERIFY(click);
    QTest::keyClick(click, Qt::Key_W); // the pad's key: refused
    QVERIFY(!click->hasKey());
    QTest::mouseClick(editor()->clickButton(), Qt::LeftButton);
    QCOMPARE(manager()->clickKeys().size(), 1); // no second key while the first is unbound
    QTest::keyClick(click, Qt::Key_J);
    QCOMPARE(click->keyText(), QStringLiteral("J"));
    drag(click, QPoint(150, 250) - click->pos());

    QTest::mouseClick(editor()->walkingButton(), Qt::LeftButton);
    KaAuxiliaryKey* pad = manager()->walkingKey();
    QVERIFY(pad);
    drag(pad, QPoint(30, 450) - pad->pos());

    QTest::mouseClick(editor()->crosshairButton(), Qt::LeftButton);
    KaAuxiliaryKey* crosshair = manager()->crosshairKey();
    QVERIFY(crosshair);
    QTest::keyClick(crosshair, Qt::Key_Q);
    drag(crosshair, QPoint(200, 150) - crosshair->pos());
    QVERIFY(manager()->isModified());

    m_savedPlaces = {click->pos(), pad->pos(), crosshair->pos()};
    QVERIFY(m_savedPlaces[0] != QPoint(0, 0));
    QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
}

void KeymapEndToEnd::reopenAndApplyWithOneClick()
{
    QVERIFY(m_window);
    m_window->close();
    // Closing destroys the window later, from the event loop. Both the object and the bridge's
    // entry must be gone, or openWindow() could pick up the old window.
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_bridge->deviceWindow(kServiceId), kWaitMs);
    openWindow();
    // The new window starts without keys, so those checked below must come from applying the
    // scheme.
    QVERIFY(manager()->clickKeys().isEmpty());
    QTest::mouseClick(barButton(QStringLiteral("Apply Key Binding with One Click")), Qt::LeftButton);
    // Checked without waiting: the keys have to be there when the click returns.
    QCOMPARE(manager()->clickKeys().size(), 1);
    QVERIFY(manager()->walkingKey());
    QVERIFY(manager()->crosshairKey());
    QVERIFY(!manager()->isRecording());
    QCOMPARE(manager()->lastClickKey()->keyText(), QStringLiteral("J"));
    QVERIFY(manager()->lastClickKey()->isApplied());
    // Key presses reach the bindings through the video view, so applying must leave the focus
    // there.
    QCOMPARE(m_window->focusWidget(), m_window->videoView());
}

// A scheme applied with one click in a new window: the editor opens on it, with its keys and its
// sliders, rather than on "Not using the scheme".
void KeymapEndToEnd::editorOpensOnTheAppliedScheme()
{
    QVERIFY(m_window);
    // The service holds the saved keys before the window goes (its requests go with it).
    const auto savedOnService = [this] {
        for (const QJsonValue& value : manager()->schemeList()) {
            const QJsonObject scheme = value.toObject();
            QByteArray text;
            if (scheme.value(QStringLiteral("map_id")).toString() == m_mapId &&
                SchemeFormat::decodeConfig(scheme.value(QStringLiteral("config")).toString(), &text) &&
                !QJsonDocument::fromJson(text).array().isEmpty()) {
                return true;
            }
        }
        return false;
    };
    for (int attempt = 0; attempt < 20 && !savedOnService(); ++attempt) {
        QSignalSpy refreshed(manager(), &KeyboardMapMgr::sigRefreshConfigSuccess);
        manager()->onRefreshMapConfig();
        QVERIFY(refreshed.wait(kWaitMs));
    }
    QVERIFY(savedOnService());
    m_window->close();
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_bridge->deviceWindow(kServiceId), kWaitMs);
    openWindow();
    QTest::mouseClick(barButton(QStringLiteral("Apply Key Binding with One Click")), Qt::LeftButton);
    QCOMPARE(manager()->clickKeys().size(), 1);
    enterEditing();
    int index = -1;
    const QJsonArray list = manager()->schemeList();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).toObject().value(QStringLiteral("map_id")).toString() == m_mapId) {
            index = i;
        }
    }
    QVERIFY(index >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(editor()->schemeBox()->currentIndex(), index, kWaitMs);
    const QJsonObject scheme = list.at(index).toObject();
    QCOMPARE(editor()->opacitySlider()->value(), scheme.value(QStringLiteral("key_transparency")).toInt());
    QCOMPARE(editor()->sizeSlider()->value(), scheme.value(QStringLiteral("key_size")).toInt());
    QVERIFY(editor()->saveButton()->isEnabled());
    QCOMPARE(manager()->clickKeys().size(), 1);
    QCOMPARE(manager()->lastClickKey()->keyText(), QStringLiteral("J"));
    QPushButton* exit = buttonWithText(m_window->keyMapMode()->toolbar(), QStringLiteral("Exit"));
    QVERIFY(exit);
    QTest::mouseClick(exit, Qt::LeftButton);
    QVERIFY(!m_window->keyMapMode()->isActive());
}

void KeymapEndToEnd::boundKeyTapsAtItsPlace()
{
    KaAuxiliaryKey* click = manager()->lastClickKey();
    QVERIFY(click);
    const QPoint at = devicePoint(click);
    m_device->clearEvents();
    QTest::keyPress(m_window->videoView(), Qt::Key_J);
    QTRY_VERIFY_WITH_TIMEOUT(
        hasTouch(m_device->events(), 0, [&](const QJsonArray& p) { return onePointerAt(p, at, 1); }),
        kWaitMs);
    QTest::keyRelease(m_window->videoView(), Qt::Key_J);
    QTRY_VERIFY_WITH_TIMEOUT(hasTouch(m_device->events(), 1, [](const QJsonArray&) { return true; }),
                             kWaitMs);
    QVERIFY(!click->isPressed());
    // The key reached the phone only as its touch: anything the press sent would have come before
    // the release's touch, and a key that is not mapped still types.
    QVERIFY(!deviceevents::hasEvent(m_device->events(), QStringLiteral("text"),
                                    [](const QJsonObject&) { return true; }));
    QVERIFY(!deviceevents::hasEvent(m_device->events(), QStringLiteral("key"),
                                    [](const QJsonObject&) { return true; }));
    QTest::keyClick(m_window->videoView(), Qt::Key_K);
    QTRY_VERIFY_WITH_TIMEOUT(deviceevents::hasText(m_device->events(), QStringLiteral("k")), kWaitMs);
}

void KeymapEndToEnd::padGlidesAndFocusLossLiftsIt()
{
    auto* pad = qobject_cast<KaAuxiliaryWalking*>(manager()->walkingKey());
    QVERIFY(pad);
    const QPoint centre = devicePoint(pad);
    // A full push is 100 device pixels, and y grows downward: from a centre at (360, 640), up ends
    // at (360, 540).
    const auto pushedUp = [&] {
        return hasTouch(m_device->events(), 2,
                        [&](const QJsonArray& p) { return onePointerAt(p, centre + QPoint(0, -100), 1); });
    };
    // Windows of tests running beside this one can take the activation (which rightly lifts the
    // finger); the hold is tried again until one glide ran undisturbed.
    bool glided = false;
    for (int attempt = 0; attempt < 5 && !glided; ++attempt) {
        QVERIFY(activate(m_window));
        m_device->clearEvents();
        QTest::keyPress(m_window->videoView(), Qt::Key_W);
        QTRY_VERIFY_WITH_TIMEOUT(
            hasTouch(m_device->events(), 0, [&](const QJsonArray& p) { return onePointerAt(p, centre, 1); }),
            kWaitMs);
        // The wait also ends when the pad lets go, so a lost activation leads to another try and
        // not to a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(pushedUp() || !pad->isPressed(), kWaitMs);
        // If the pad is still pressed, the wait can only have ended because the finger arrived.
        glided = pad->isPressed();
        // W is released only after a failed try. After a good one it stays down, as the next step
        // needs a held key.
        if (!glided) {
            QTest::keyRelease(m_window->videoView(), Qt::Key_W);
        }
    }
    QVERIFY(glided);
    // Another window takes the focus while W is still held: the finger is lifted.
    QVERIFY(activate(m_container));
    QTRY_VERIFY_WITH_TIMEOUT(hasTouch(m_device->events(), 1, [](const QJsonArray&) { return true; }),
                             kWaitMs);
    QVERIFY(!pad->isPressed());
    QCOMPARE(pad->directionMask(), 0);
    // The release that arrives later pushes nothing.
    QTest::keyRelease(m_window->videoView(), Qt::Key_W);
    QCOMPARE(pad->directionMask(), 0);
    QVERIFY(!pad->isPressed());
}

void KeymapEndToEnd::crosshairDragsTheLookFinger()
{
    auto* crosshair = qobject_cast<KaAuxiliaryCrosshair*>(manager()->crosshairKey());
    QVERIFY(crosshair);
    VideoView* view = m_window->videoView();
    const QPoint at = devicePoint(crosshair);
    // In the view's coordinates, for moving the mouse, whereas the point above is in device
    // pixels, for comparing touches.
    const QPoint centre(crosshair->x() + crosshair->width() / 2, crosshair->y() + crosshair->height() / 2);
    // Checks the direction and a least distance of more than 20 device pixels, not an exact place.
    // The y coordinate is left out.
    const auto draggedRight = [&] {
        return hasTouch(m_device->events(), 2, [&](const QJsonArray& p) {
            return p.size() == 1 && p.at(0).toObject().value(QStringLiteral("x")).toInt() > at.x() + 20;
        });
    };
    // As for the pad: a look ended by another test's window taking the activation is tried again.
    bool dragged = false;
    for (int attempt = 0; attempt < 5 && !dragged; ++attempt) {
        QVERIFY(activate(m_window));
        m_device->clearEvents();
        // Q works as a switch here: one click starts the look and the next one ends it.
        QTest::keyClick(view, Qt::Key_Q);
        QTRY_VERIFY_WITH_TIMEOUT(
            hasTouch(m_device->events(), 0, [&](const QJsonArray& p) { return onePointerAt(p, at, 1); }),
            kWaitMs);
        // The mouse moves 40 pixels right of the crosshair: the finger follows to the right.
        QTest::mouseMove(view, centre + QPoint(40, 0));
        QTRY_VERIFY_WITH_TIMEOUT(draggedRight() || !crosshair->isPressed(), kWaitMs);
        // Judged by the logged touches and not by the pressed state, so a look that was cut off
        // after the finger had moved still counts.
        dragged = draggedRight();
        // A look that is still on must be switched off first, or the Q of the next try would end
        // it and not start one.
        if (crosshair->isPressed() && !dragged) {
            QTest::keyClick(view, Qt::Key_Q);
        }
    }
    QVERIFY(dragged);
    // The look may already have ended through a lost activation, and another Q would then start a
    // new one.
    if (crosshair->isPressed()) {
        QCOMPARE(view->cursor().shape(), Qt::BlankCursor);
        QTest::keyClick(view, Qt::Key_Q);
    }
    QTRY_VERIFY_WITH_TIMEOUT(hasTouch(m_device->events(), 1, [](const QJsonArray&) { return true; }),
                             kWaitMs);
    QVERIFY(!crosshair->isPressed());
    QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
}

void KeymapEndToEnd::sharingCodeAddsAScheme()
{
    // A second account supplies the scheme, and its map id serves as the sharing code.
    ApiClient second(m_cloud.baseUrl());
    QVERIFY(!second.login(QStringLiteral("demo2"), QStringLiteral("demo1234")).isEmpty());
    const QJsonArray theirs =
        second.get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray();
    QVERIFY(!theirs.isEmpty());
    const QString code = theirs.at(0).toObject().value(QStringLiteral("map_id")).toString();
    const QString name = theirs.at(0).toObject().value(QStringLiteral("map_name")).toString();

    // Editing stays open at the end of this test; the next two tests begin by checking that it is
    // still active.
    enterEditing();
    const int before = manager()->schemeList().size();
    // Set up before the click below, which does not return until the dialog has closed.
    whenShown<ShareConfigDlg>(m_window, [code](ShareConfigDlg* dialog) {
        dialog->codeEdit()->setText(code);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    });
    QPushButton* upload = nullptr;
    for (MenuButton* button : m_window->keyMapMode()->toolbar()->findChildren<MenuButton*>()) {
        if (button->tipText() == QLatin1String("Upload scheme")) {
            upload = button;
        }
    }
    QVERIFY(upload);
    QTest::mouseClick(upload, Qt::LeftButton); // returns when the dialog closed after the upload
    QTRY_COMPARE_WITH_TIMEOUT(manager()->schemeList().size(), before + 1, kWaitMs);
    // The added scheme is expected at the end of the list and under the name its owner gave it.
    QCOMPARE(manager()->schemeList().last().toObject().value(QStringLiteral("map_name")).toString(), name);
}

KaComboBoxEditableItem* KeymapEndToEnd::row(const QString& mapId) const
{
    for (KaComboBoxEditableItem* item : editor()->schemeBox()->findChildren<KaComboBoxEditableItem*>()) {
        // The rows carry their scheme's id as a dynamic property, which tells schemes with equal
        // names apart.
        if (item->property("map_id").toString() == mapId) {
            return item;
        }
    }
    return nullptr;
}

MenuButton* KeymapEndToEnd::rowButton(const QString& mapId, const QString& tip) const
{
    KaComboBoxEditableItem* item = row(mapId);
    // Without a matching row the loop runs over an empty list and the result is null, so callers
    // can poll this while the rows are still being built.
    for (MenuButton* button : item != nullptr ? item->findChildren<MenuButton*>() : QList<MenuButton*>()) {
        if (button->tipText() == tip) {
            return button;
        }
    }
    return nullptr;
}

int KeymapEndToEnd::schemeIndex(const QString& name) const
{
    const QJsonArray list = manager()->schemeList();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).toObject().value(QStringLiteral("map_name")).toString() == name) {
            return i;
        }
    }
    // Names need not be unique; the first match wins, and -1 means there is none.
    return -1;
}

void KeymapEndToEnd::copyRenameDeleteAndTutorial()
{
    QVERIFY(m_window->keyMapMode()->isActive());
    const int before = manager()->schemeList().size();
    QVERIFY(rowButton(m_mapId, QStringLiteral("Create a copy")));
    const QString name = row(m_mapId)->text();
    // Clicked through click() and not with mouse events, so the row does not have to be visible on
    // screen.
    rowButton(m_mapId, QStringLiteral("Create a copy"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(manager()->schemeList().size(), before + 1, kWaitMs);
    const int copyIndex = schemeIndex(name + QStringLiteral(" (copy)"));
    QVERIFY(copyIndex >= 0);
    // From here on the copy is followed by its id, because its name is about to change.
    const QString copyId = manager()->schemeAt(copyIndex).value(QStringLiteral("map_id")).toString();

    // The button is looked up again before each action, since the row for the new scheme may
    // appear later than its entry in the list.
    QTRY_VERIFY_WITH_TIMEOUT(rowButton(copyId, QStringLiteral("Rename")), kWaitMs);
    rowButton(copyId, QStringLiteral("Rename"))->click();
    KaComboBoxEditableItem* copyRow = row(copyId);
    QVERIFY(copyRow->isEditing());
    copyRow->lineEdit()->setText(QStringLiteral("Renamed copy"));
    // Ending the editing is what commits the new name; the list then shows it after a while.
    copyRow->setEditing(false);
    QTRY_VERIFY_WITH_TIMEOUT(schemeIndex(QStringLiteral("Renamed copy")) >= 0, kWaitMs);

    QTRY_VERIFY_WITH_TIMEOUT(rowButton(copyId, QStringLiteral("Delete")), kWaitMs);
    rowButton(copyId, QStringLiteral("Delete"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(manager()->schemeList().size(), before, kWaitMs);
    QCOMPARE(schemeIndex(QStringLiteral("Renamed copy")), -1);

    // The tutorial opens the service's guide page in the browser.
    UrlCatcher catcher;
    // While this handler is set, http addresses go to the catcher and no real browser opens.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "openUrl");
    QPushButton* tutorial = nullptr;
    for (MenuButton* button : m_window->keyMapMode()->toolbar()->findChildren<MenuButton*>()) {
        if (button->tipText() == QLatin1String("Tutorial")) {
            tutorial = button;
        }
    }
    QVERIFY(tutorial);
    QTest::mouseClick(tutorial, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 1, kWaitMs);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // Only the path is compared, as the host and port depend on the running cloud.
    QVERIFY(catcher.urls.first().path().endsWith(QStringLiteral("/guide/keymap.html")));
}

void KeymapEndToEnd::leavingWithUnsavedChangesAsks()
{
    QVERIFY(m_window->keyMapMode()->isActive());
    // Select the saved scheme and change it.
    const QJsonArray list = manager()->schemeList();
    int index = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).toObject().value(QStringLiteral("map_id")).toString() == m_mapId) {
            index = i;
        }
    }
    QVERIFY(index >= 0);
    editor()->schemeBox()->setCurrentIndex(index);
    QTRY_COMPARE_WITH_TIMEOUT(manager()->clickKeys().size(), 1, kWaitMs);
    // Loading a scheme must not count as a change, or leaving would ask even when nothing was
    // edited.
    QVERIFY(!manager()->isModified());
    drag(manager()->lastClickKey(), QPoint(-40, 0));
    QVERIFY(manager()->isModified());

    // Capturing this by reference works because the click on Exit returns only after the dialog
    // was answered.
    bool asked = false;
    whenShown<KaMaskTipsDialog>(m_window, [&asked](KaMaskTipsDialog* dialog) {
        asked = true;
        // Close is the answer that leaves without saving, as the checks at the end confirm.
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Close")), Qt::LeftButton);
    });
    QPushButton* exit = buttonWithText(m_window->keyMapMode()->toolbar(), QStringLiteral("Exit"));
    QVERIFY(exit);
    QTest::mouseClick(exit, Qt::LeftButton);
    QVERIFY(asked);
    QVERIFY(!m_window->keyMapMode()->isActive());
    // Not saved: the keys are those of the scheme applied last, where they were saved.
    QCOMPARE(manager()->clickKeys().size(), 1);
    // Compared in design coordinates, since the view may have another size outside the editor. Had
    // the drag been kept, x would be 40 less than the saved value.
    QCOMPARE(manager()->lastClickKey()->designPosition(), m_savedPlaces[0]);
    QVERIFY(!manager()->isModified());
}

// The keys' scheme was laid out in portrait. When the device's screen turns (an app in landscape),
// the keys rest: hidden, no touch, and the keys type as usual. They come back when it turns back.
void KeymapEndToEnd::keysRestWhileTheScreenIsTurned()
{
    KaAuxiliaryKey* click = manager()->lastClickKey();
    QVERIFY(click);
    QVERIFY(m_device->rotate());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Landscape, kWaitMs);
    QVERIFY(!click->isVisible());
    QVERIFY(!manager()->walkingKey()->isVisible());
    expectTyped(QStringLiteral("jw"));

    QVERIFY(m_device->rotate());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Portrait, kWaitMs);
    QVERIFY(click->isVisible());
    expectTap(click);
}

// The function bar's switch and Ctrl+Alt+K turn the keys off and on; the switch shows the state.
void KeymapEndToEnd::switchTurnsTheKeysOffAndOn()
{
    KaAuxiliaryKey* click = manager()->lastClickKey();
    QVERIFY(click);
    MenuButton* toggle = m_window->menuBar()->mappingButton();
    QVERIFY(toggle->isVisible());
    QVERIFY(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked());
    QVERIFY(!click->isVisible());
    expectTyped(QStringLiteral("j"));

    QTest::keyClick(m_window->videoView(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(toggle->isChecked());
    QVERIFY(click->isVisible());
    expectTap(click);
}

void KeymapEndToEnd::openTheGame()
{
    QCOMPARE(m_window->orientation(), Portrait);
    VideoView* view = m_window->videoView();
    // The game's icon on the phone's home screen (the fourth app, second row), in device pixels.
    const QPointF icon(135, 745);
    const QPoint at(int(icon.x() * view->width() / kDevice.width()),
                    int(icon.y() * view->height() / kDevice.height()));
    QVERIFY(activate(m_window));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Landscape, kWaitMs);
}

// A scheme made in the landscape game: when the phone goes Home with the function bar's Home
// button it turns to portrait, the keys rest and J types; back in the game they play again.
void KeymapEndToEnd::gameKeysRestAtHomeAndPlayInTheGame()
{
    openTheGame();
    QTest::mouseClick(barButton(QStringLiteral("Key editing")), Qt::LeftButton);
    QVERIFY(m_window->keyMapMode()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(manager()->schemeList().size() >= 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->videoView()->width() > m_window->videoView()->height(), kWaitMs);
    const int schemes = manager()->schemeList().size();
    QTest::mouseClick(editor()->addSchemeButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(manager()->schemeList().size(), schemes + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(editor()->schemeBox()->currentIndex(), schemes, kWaitMs);
    QTest::mouseClick(editor()->clickButton(), Qt::LeftButton);
    KaAuxiliaryKey* click = manager()->lastClickKey();
    QVERIFY(click);
    QTest::keyClick(click, Qt::Key_J);
    QCOMPARE(click->keyText(), QStringLiteral("J"));
    const QSize view = m_window->videoView()->size();
    drag(click, QPoint(view.width() * 3 / 4, view.height() / 2) - click->pos());
    QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->keyMapMode()->isActive(), kWaitMs);
    QCOMPARE(m_window->orientation(), Landscape);
    QCOMPARE(click->orientation(), int(Landscape));
    QTRY_VERIFY_WITH_TIMEOUT(click->isVisible(), kWaitMs);
    expectTap(click);

    QTest::mouseClick(barButton(QStringLiteral("Home page")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Portrait, kWaitMs);
    QVERIFY(!click->isVisible());
    expectTyped(QStringLiteral("jk"));

    openTheGame();
    QTRY_VERIFY_WITH_TIMEOUT(click->isVisible(), kWaitMs);
    expectTap(click);
    QTest::mouseClick(barButton(QStringLiteral("Home page")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->orientation(), Portrait, kWaitMs);
}

void KeymapEndToEnd::expectTyped(const QString& letters)
{
    QVERIFY(activate(m_window));
    m_device->clearEvents();
    for (const QChar c : letters) {
        QTest::keyClick(m_window->videoView(), c.toLatin1());
    }
    QTRY_VERIFY_WITH_TIMEOUT(deviceevents::hasText(m_device->events(), letters.right(1)), kWaitMs);
    QVERIFY(deviceevents::hasText(m_device->events(), letters.left(1)));
    QVERIFY(!deviceevents::hasEvent(m_device->events(), QStringLiteral("touch"),
                                    [](const QJsonObject&) { return true; }));
}

void KeymapEndToEnd::expectTap(KaAuxiliaryKey* click)
{
    QVERIFY(activate(m_window));
    const QPoint at = devicePoint(click);
    m_device->clearEvents();
    QTest::keyClick(m_window->videoView(), Qt::Key_J);
    QTRY_VERIFY_WITH_TIMEOUT(
        hasTouch(m_device->events(), 0, [&](const QJsonArray& p) { return onePointerAt(p, at, 1); }),
        kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(hasTouch(m_device->events(), 1, [](const QJsonArray&) { return true; }),
                             kWaitMs);
    QVERIFY(!deviceevents::hasEvent(m_device->events(), QStringLiteral("text"),
                                    [](const QJsonObject&) { return true; }));
}

int main(int argc, char* argv[])
{
    KeymapEndToEnd test;
    // The test is handed over by address and lives on this stack until the run is over; the result
    // becomes the exit code.
    return webtest::runWebTest(argc, argv, &test);
}
#include "tst_keymap_e2e.moc"
