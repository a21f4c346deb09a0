/*
 * Drives a four-phone group window end to end and checks the outcome from the far side. Input goes
 * in through the master's view, the window's own controls or script run in the page; results are
 * read back from the DevDevice objects (events, stats, screens, notes, downloads), the captured
 * log and the page's state. The cloud, the devices and the signed-in page are set up once, and the
 * window is then passed from test to test with whatever the earlier ones changed in it. Effects
 * arrive asynchronously, so checks poll with a timeout, and a check that something did not arrive
 * comes after a later event has been seen to arrive.
 */
#include "support/apiclient.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/deviceevents.h"
#include "support/framecompare.h"
#include "support/logcapture.h"
#include "support/mainpage.h"
#include "support/webtest.h"

#include "group/groupcontroller.h"
#include "group/groupfilesend.h"
#include "group/maincontroller.h"
#include "group/removedevicedialog.h"
#include "group/savegroupdialog.h"
#include "group/subcontroller.h"
#include "group/subcontrolpage.h"
#include "net/httphelper.h"
#include "platform/virtualkey.h"
#include "session/deviceclipboard.h"
#include "session/devicesession.h"
#include "session/devicesound.h"
#include "session/fileprogresspanel.h"
#include "session/macrocontrol.h"
#include "session/macroformat.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/keyboard.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "widgets/kacombobox.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>

#include <atomic>
#include <memory>
#include <vector>

using deviceevents::hasKey;
using deviceevents::hasText;
using deviceevents::hasTouch;
using framecompare::meanDifference;
using webtest::evalJs;

namespace {

// A limit in milliseconds, not a delay: the polling macros go on as soon as their condition holds,
// so a large value costs time only when a check is failing.
constexpr int kWaitMs = 30000;
// Members that do not expire during the run, in ascending id order.
const QStringList kMembers{QStringLiteral("100001"), QStringLiteral("100002"), QStringLiteral("100003"),
                           QStringLiteral("100004")};

// The shown screen against the device's own, both reduced to the same small size (a tile's stream
// is a fraction of the device's resolution).
bool showsScreen(const QImage& frame, const QImage& screen, double tolerance)
{
    // A view has no picture until its first frame is shown. Answering false for a null image lets
    // a polling caller simply try again.
    if (frame.isNull() || screen.isNull()) {
        return false;
    }
    // Scaling with QImage's default mode ignores the aspect ratio, so both pictures end up exactly
    // 90 x 160 whatever their sizes were: a 720 x 1280 screen shrinks by 8, a tile's 218 rows
    // become 160.
    const QSize small(90, 160);
    // Both sides are brought to the same pixel format before they are compared. Callers pass 12
    // for the master's full-size stream and 20 for tiles, whose pictures have lost more detail
    // before they get here.
    return meanDifference(frame.convertToFormat(QImage::Format_RGB32).scaled(small),
                          screen.convertToFormat(QImage::Format_RGB32).scaled(small)) < tolerance;
}

// Clicks the Confirm button of the next shown overlay of type T.
template <typename T> void confirmNext()
{
    // Must be called before the dialog is opened. The code that opens it does not return until the
    // dialog is closed, so the answer has to come from a timer that fires inside the dialog's own
    // event loop. The timer has no parent and deletes itself once it has found its dialog.
    auto* timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        // The dialog is looked for among the application's widgets because the caller has no
        // pointer to it. Hidden dialogs of the same type are passed over, and if none is visible
        // yet the next tick, 50 ms later, looks again.
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* dialog = qobject_cast<T*>(widget);
            if (dialog && dialog->isVisible()) {
                // Stopped before accept(), so that no further tick can act on another dialog while
                // this one closes.
                timer->stop();
                timer->deleteLater();
                dialog->accept();
                return;
            }
        }
    });
    timer->start();
}

} // namespace

// One group window opened from the real web application over four devices, shared by the tests
// below. Each test that works on the window starts from init(): the window open (opened from the
// page when none is) with its master and tiles streaming; so any one of them can run alone.
class GroupWinTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs this before every test function and before every data row, so the repairs and
    // waits in it also apply between two rows of the same test.
    void init();
    // Qt Test runs these slots in the order they are declared, and that order matters. The tests
    // that take kMembers.first() for the master come before setAsMasterSwaps, which changes the
    // master. Saving the group expects all four members, so it precedes the two tests that remove
    // one, and closing the window comes last.
    void openFromPageStreamsMasterAndTiles();
    void clickOnMasterTouchesEveryMember();
    void onlyTheMasterPlaysSound();
    void keysAndPasteReachEveryMember();
    void macroReplayedOnTheMasterReachesEveryMember();
    void typingInTheGroupsDialogsReachesNoDevice_data();
    void typingInTheGroupsDialogsReachesNoDevice();
    void inputMethodTextReachesTheMasterOnly();
    void copyReachesThePcClipboardFromTheMasterOnly();
    void fileDropReachesEveryConnectedMember_data();
    void fileDropReachesEveryConnectedMember();
    void setAsMasterSwaps();
    void singleWindowOfAMemberHandsTheStreamBack();
    void saveGroupAppearsInThePage();
    void removeMemberUnbindsIt();
    void expiryFromThePageRemovesTheTile();
    void closeUnbindsEveryMember();

private:
    QVariant js(const QString& script) { return evalJs(m_container->webView()->page(), script); }
    // Gives null for an id that is not in the map; initTestCase makes sure that all of kMembers
    // are. The map keeps ownership, so the pointer is not to be deleted.
    DevDevice* device(const QString& serviceId) { return m_devices.value(serviceId).get(); }
    void clearEvents();
    // Selects the four members in the page and starts the group; sets m_window.
    void openGroup();
    // Reads the page's own view of whether a group is open, which can lag behind the native
    // window. Callers therefore poll it.
    bool clusterOpen() { return js(QStringLiteral("Kavio.app.state.clusterOpen === true")).toBool(); }

    QTemporaryDir m_data;
    // Declared before m_devices, so it is destroyed after them: the devices that were given its
    // address go away first.
    DevCloudProcess m_cloud;
    std::unique_ptr<LogCapture> m_log;
    // Keyed by service id. The pointers are shared ones because QMap needs values it can copy.
    QMap<QString, std::shared_ptr<DevDevice>> m_devices;
    // Service id to device id, as the cloud's device list gives them. The expiry test needs both
    // ids for its call and the device id for the expected message.
    QMap<QString, QString> m_deviceIds;
    KaWebContainer* m_container = nullptr;
    QPointer<KaMainWindowJsApi> m_bridge;
    // Becomes null by itself when the window is deleted. init() relies on that to know that a new
    // one must be opened, and the closing test to see that the window is gone.
    QPointer<GroupController> m_window;
};

// Sets up from the bottom up: the cloud, the four devices with their ids, then the page signed in
// with the session stored in m_data. A failed check here leaves the tests unrun.
void GroupWinTest::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    QVERIFY(m_data.isValid());
    // The page's session; the API client below signs in on its own.
    const cloudsignin::Session login =
        cloudsignin::start(m_cloud, cloudsignin::Client::PointedAt, m_data.path());
    QVERIFY2(login.ok(), qPrintable(login.error));

    ApiClient api(m_cloud.baseUrl());
    QVERIFY(!api.login(QStringLiteral("demo"), QStringLiteral("demo1234")).isEmpty());
    const QMap<QString, QString> padCodes = DevDevice::padCodes(m_cloud.baseUrl());
    for (const QString& serviceId : kMembers) {
        if (padCodes.contains(serviceId)) {
            m_devices.insert(serviceId,
                             std::make_shared<DevDevice>(m_cloud.baseUrl(), padCodes.value(serviceId)));
        }
    }
    // A member without a pad code was skipped in the loop above. Comparing the sizes turns that
    // into a failure here, instead of a null device() in some later test.
    QCOMPARE(m_devices.size(), kMembers.size());
    const ApiClient::Result list = api.get(QStringLiteral("/apiv1/device/deviceList"));
    for (const QJsonValue& value : list.data().toArray()) {
        m_deviceIds.insert(value.toObject().value(QStringLiteral("service_id")).toString(),
                           value.toObject().value(QStringLiteral("device_id")).toString());
    }

    const mainpage::Shown shown = mainpage::show(QSize(1100, 720));
    m_container = shown.container;
    m_bridge = shown.bridge;
    // The result is an error text, and an empty one means that the sign-in worked.
    const QString stored = mainpage::signInFromStoredSession(m_container, login, {}, kWaitMs);
    QVERIFY2(stored.isEmpty(), qPrintable(stored));
    QTRY_VERIFY_WITH_TIMEOUT(js(QStringLiteral("!!document.getElementById('start-group')")).toBool(),
                             kWaitMs);
    // The page showing its start button does not prove that the native side holds a token, so that
    // is waited for separately.
    QTRY_VERIFY_WITH_TIMEOUT(!HttpHelper::accessToken().isEmpty(), kWaitMs);
}

// The window goes before the page it was opened from. Deleting m_window is harmless when the
// closing test has already destroyed it, because the QPointer is null by then.
void GroupWinTest::cleanupTestCase()
{
    delete m_window;
    delete m_container;
    m_log.reset();
}

void GroupWinTest::clearEvents()
{
    for (const auto& d : qAsConst(m_devices)) {
        d->clearEvents();
    }
}

void GroupWinTest::init()
{
    // This test opens the group itself and checks the opening, so it has to start without a
    // window.
    if (QTest::currentTestFunction() == QByteArray("openFromPageStreamsMasterAndTiles")) {
        return;
    }
    if (!m_window) {
        openGroup();
        QVERIFY(m_window);
    }
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Being exposed is not enough: tests compute positions from the view and the stream's size, so
    // the master must have shown a frame. Tiles must be connected too, or a mirrored event could
    // miss one that is still starting.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->mainController()->videoView()->lastFrame().isNull(), kWaitMs);
    SubControlPage* page = m_window->subControlPage();
    for (int i = 0; i < page->tileCount(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(page->controllerAt(i)->status(), SubController::Status::Connected, kWaitMs);
    }
}

// On a timeout the macros in here return from this method only, not from the test that called it.
// Callers therefore check m_window afterwards.
void GroupWinTest::openGroup()
{
    // Selected in the page out of id order (the window sorts them). The page may still rebuild its
    // list after signing in, so the selection is repeated until all four stay selected.
    const QString select =
        QStringLiteral(
            "(function(ids){return ids.every(function(id){var c=document.querySelector("
            "'tr[data-service-id=\"'+id+'\"] input[type=checkbox]'); if(!c||c.disabled) return false;"
            "if(!Kavio.app.state.selected.has(id)) c.click(); return Kavio.app.state.selected.has(id);});})"
            "(['%1','%2','%3','%4'])")
            .arg(kMembers.at(2), kMembers.at(0), kMembers.at(3), kMembers.at(1));
    // The script stops at the first row that is missing or disabled and gives false, and the next
    // poll starts over. It clicks only ids that are not yet selected, so repeating it does not
    // toggle a selection off. The size of 4 rules out other selected rows, and the enabled button
    // shows that the page accepts the selection.
    QTRY_VERIFY_WITH_TIMEOUT(
        js(select).toBool() && js(QStringLiteral("Kavio.app.state.selected.size")).toInt() == 4 &&
            js(QStringLiteral("!document.getElementById('start-group').disabled")).toBool(),
        kWaitMs);
    js(QStringLiteral("document.getElementById('start-group').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->groupWindow(), kWaitMs);
    m_window = m_bridge->groupWindow();
}

void GroupWinTest::openFromPageStreamsMasterAndTiles()
{
    openGroup();
    QVERIFY(m_window);
    QTRY_VERIFY_WITH_TIMEOUT(clusterOpen(), kWaitMs);
    // The members were clicked in the order 100003, 100001, 100004, 100002, so equality with
    // kMembers proves the sorting.
    QCOMPARE(m_window->serviceIds(), kMembers);
    QCOMPARE(m_window->groupName(), QStringLiteral("Temporary grouping"));

    QTRY_COMPARE_WITH_TIMEOUT(m_window->mainController()->serviceId(), kMembers.first(), kWaitMs);
    SubControlPage* page = m_window->subControlPage();
    QCOMPARE(page->tileCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The master takes the lowest id and tiles follow in order: tile 0 is 100002, tile 1 is
        // 100003 and tile 2 is 100004.
        QCOMPARE(page->controllerAt(i)->serviceId(), kMembers.at(i + 1));
    }
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    // Every member device streams and shows its own screen: the master at full size, tiles small.
    for (const QString& id : kMembers) {
        QTRY_COMPARE_WITH_TIMEOUT(device(id)->stats().value(QStringLiteral("connections")).toInt(), 1,
                                  kWaitMs);
    }
    // The heights reported by the devices tell the two kinds of stream apart: 1280 for the master,
    // 218 for a tile. The devices' side is checked before the pictures, so a wrong stream size
    // shows up as such and not as a blurred image.
    QTRY_COMPARE_WITH_TIMEOUT(device(kMembers.first())->stats().value(QStringLiteral("height")).toInt(), 1280,
                              kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(showsScreen(m_window->mainController()->videoView()->lastFrame(),
                                         device(kMembers.first())->screen(), 12.0),
                             kWaitMs);
    for (int i = 0; i < 3; ++i) {
        SubController* tile = page->controllerAt(i);
        QTRY_COMPARE_WITH_TIMEOUT(device(tile->serviceId())->stats().value(QStringLiteral("height")).toInt(),
                                  218, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            showsScreen(tile->videoView()->lastFrame(), device(tile->serviceId())->screen(), 20.0), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), SubController::Status::Connected, kWaitMs);
    }
}

void GroupWinTest::clickOnMasterTouchesEveryMember()
{
    QVERIFY(m_window);
    VideoView* view = m_window->mainController()->videoView();
    // Touches left over from an earlier test would otherwise satisfy the checks below.
    clearEvents();
    // A blank part of the home screen's wallpaper, so the tap opens nothing.
    const QPoint p(int(view->width() * 0.5), int(view->height() * 0.78));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
    // The master converts with its own stream's size, every tile with its device's 720 x 1280 screen.
    const QSize stream = m_window->mainController()->streamController()->videoSize();
    const int x = int(720.0f * view->percentX());
    const int y = int(1280.0f * view->percentY());
    // int(1280 * 0.78) is 998, so a row from 995 to 1001 passes. The margin is needed because the
    // click lands on a whole widget pixel, which can cover more than one row of the device.
    QVERIFY(qAbs(y - int(1280 * 0.78)) <= 3);
    for (const QString& id : kMembers) {
        const bool master = id == kMembers.first();
        // The same float product and the same cut to int are used for both kinds of member,
        // because the coordinates are matched exactly. Rounding here instead of cutting could be
        // off by one.
        const int expectedX = master ? int(float(stream.width()) * view->percentX()) : x;
        const int expectedY = master ? int(float(stream.height()) * view->percentY()) : y;
        QTRY_VERIFY2_WITH_TIMEOUT(hasTouch(device(id)->events(), 0, expectedX, expectedY),
                                  QJsonDocument(device(id)->events()).toJson().left(600).constData(),
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(hasTouch(device(id)->events(), 1, -1, -1), kWaitMs);
    }
}

// Follows sound at both ends: the devices count their sound clients and the packets they sent, and
// a tap on the master's sound counts what reached the PC.
void GroupWinTest::onlyTheMasterPlaysSound()
{
    QVERIFY(m_window);
    MainController* master = m_window->mainController();
    // Atomic, so that the tap may count on another thread while the test reads the value.
    std::atomic<int> packets{0};
    // Without an audio output here, the tap stands in for one.
    master->sound()->setSampleTap([&packets](const int16_t*, int, uint64_t) { ++packets; });
    const auto soundClients = [this](const QString& id) {
        return device(id)->stats().value(QStringLiteral("soundClients")).toInt();
    };
    // The master must be listening before the click, or the sound the click causes could be over
    // before anyone receives it.
    QTRY_COMPARE_WITH_TIMEOUT(soundClients(kMembers.first()), 1, kWaitMs);
    VideoView* view = master->videoView();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                      QPoint(view->width() / 2, view->height() * 78 / 100));
    QTRY_VERIFY_WITH_TIMEOUT(packets > 0, kWaitMs);
    // Checked once, without polling: the master has already received packets by now, and a wait
    // for zero would pass at once anyway.
    for (const QString& id : kMembers.mid(1)) {
        QCOMPARE(soundClients(id), 0);
        QCOMPARE(device(id)->stats().value(QStringLiteral("soundPackets")).toInt(), 0);
    }
    master->sound()->setSampleTap({});
}

// A macro recorded on the master (a tap, a key, the bar's home key) replays on every member.
void GroupWinTest::macroReplayedOnTheMasterReachesEveryMember()
{
    QVERIFY(m_window);
    MainController* master = m_window->mainController();
    MacroControl* macros = master->macros();
    VideoView* view = master->videoView();
    QVERIFY(macros->startRecording());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                      QPoint(view->width() / 2, view->height() * 78 / 100));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(m_window, &press);
    QApplication::sendEvent(m_window, &release);
    emit master->functionBtnClicked(172);
    const Macro macro = macros->stopRecording(QStringLiteral("group run"));
    // The tap and the key each give two steps, press and release, and the home button gives one: 2
    // + 2 + 1 = 5.
    QCOMPARE(macro.steps.size(), 5);

    QTest::qWait(200); // the live input has reached every member before the events are cleared
    clearEvents();
    QVERIFY(macros->play(macro, 1, 1.0));
    // The end of playback means that the steps were sent, not that they arrived, so the checks on
    // the devices below still poll.
    QTRY_VERIFY_WITH_TIMEOUT(!macros->isPlaying(), kWaitMs);
    // The expected code comes from the same key mapping the application has, so the test holds no
    // table of device key codes.
    const int code =
        Keyboard::GetInstance()->getKeyCode(int(VirtualKey::fromQtKey(Qt::Key_5, Qt::NoModifier)));
    for (const QString& id : kMembers) {
        // A replayed tap is matched within 3 pixels of (360, 998), which is half of 720 and
        // int(1280 * 0.78). One target serves the master and the tiles alike, as the position is
        // compared in device pixels.
        const auto pressedNearTheTap = [](const QJsonObject& e) {
            const QJsonArray pointers = e.value(QStringLiteral("pointers")).toArray();
            return e.value(QStringLiteral("action")).toInt() == 0 && pointers.size() == 1 &&
                   qAbs(pointers.at(0)[QStringLiteral("x")].toInt() - 360) <= 3 &&
                   qAbs(pointers.at(0)[QStringLiteral("y")].toInt() - int(1280 * 0.78)) <= 3;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            deviceevents::hasEvent(device(id)->events(), QStringLiteral("touch"), pressedNearTheTap),
            qPrintable(id), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(hasTouch(device(id)->events(), 1, -1, -1), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            hasKey(device(id)->events(), 1, code) && hasKey(device(id)->events(), 2, code), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(hasKey(device(id)->events(), 3, 172), kWaitMs);
    }
}

// Checks two separate paths from the window to the devices: single keys, and the clipboard's text
// sent as a whole.
void GroupWinTest::keysAndPasteReachEveryMember()
{
    QVERIFY(m_window);
    clearEvents();
    const int code =
        Keyboard::GetInstance()->getKeyCode(int(VirtualKey::fromQtKey(Qt::Key_5, Qt::NoModifier)));
    // A key without a mapping would make the checks below look for a meaningless code.
    QVERIFY(code > 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(m_window, &press);
    QApplication::sendEvent(m_window, &release);
    emit m_window->mainController()->functionBtnClicked(172);
    for (const QString& id : kMembers) {
        // A typed key is looked for twice, with 1 and with 2, because its press and its release
        // reach the device as separate events. The function button is looked for once, with 3.
        QTRY_VERIFY_WITH_TIMEOUT(hasKey(device(id)->events(), 1, code), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(hasKey(device(id)->events(), 2, code), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(hasKey(device(id)->events(), 3, 172), kWaitMs);
    }

    // The letters outside ASCII make the check fail if the text is damaged by an encoding on its
    // way.
    const QString text = QStringLiteral("Grüße an alle 42");
    QGuiApplication::clipboard()->setText(text);
    // The clipboard belongs to the whole display and may not give the new text back at once.
    // Pasting earlier could send the old content.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), text, kWaitMs);
    // Ctrl+V is the window's shortcut. Other tests on the same display compete for the keyboard
    // activation, so the shortcut is triggered as the window's own key handling would, without
    // taking the activation away from them.
    QShortcut* paste = nullptr;
    for (QShortcut* shortcut : m_window->findChildren<QShortcut*>()) {
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_V)) {
            paste = shortcut;
        }
    }
    QVERIFY(paste);
    emit paste->activated();
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each poll goes through the members again and is satisfied only when all of them hold
            // the text at the same time.
            for (const QString& id : kMembers) {
                if (!hasText(device(id)->events(), text)) {
                    return false;
                }
            }
            return true;
        },
        kWaitMs));
}

void GroupWinTest::typingInTheGroupsDialogsReachesNoDevice_data()
{
    // The column picks the branch in the test. Anything other than "save" and "remove" falls
    // through to the page size box.
    QTest::addColumn<QString>("where");
    QTest::newRow("save group") << QStringLiteral("save");
    QTest::newRow("remove confirmation") << QStringLiteral("remove");
    QTest::newRow("page size box") << QStringLiteral("pageSize");
}

// A name typed in one of the window's own dialogs, ended with Escape, reaches no member: neither
// its presses, nor its releases, nor the Escape. A key typed afterwards on the master reaches all.
void GroupWinTest::typingInTheGroupsDialogsReachesNoDevice()
{
    QFETCH(QString, where);
    QVERIFY(m_window);
    clearEvents();
    const auto typeName = [](QWidget* target) {
        // The letters are chosen apart from the marker key 7 sent later, so a leaked one can be
        // told from the marker by its code.
        QTest::keyClicks(target, QStringLiteral("Walk farm"));
        QTest::keyClick(target, Qt::Key_Escape);
    };
    SubControlPage* page = m_window->subControlPage();
    if (where == QLatin1String("save")) {
        m_window->findChild<QToolButton*>(QStringLiteral("saveGroupButton"))->click();
        SaveGroupDialog* dialog = m_window->saveGroupDialog();
        QVERIFY(dialog && dialog->isVisible());
        // Whatever name the field was filled with is removed, so the comparison below sees the
        // typed text alone.
        dialog->nameField()->clear();
        typeName(dialog->nameField());
        // Proves that the keys did reach the field. Without this, silent devices could just mean
        // that nothing was typed.
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("Walk farm"));
        QVERIFY(!dialog->isVisible());
    } else if (where == QLatin1String("remove")) {
        const int tiles = page->tileCount();
        bool typed = false;
        // Armed before the signal is emitted, because emitting it opens the confirmation and
        // returns only after that is closed. Capturing locals by reference works for the same
        // reason: this function is still waiting when the timer fires.
        QTimer::singleShot(100, [&] {
            for (QWidget* widget : QApplication::allWidgets()) {
                auto* dialog = qobject_cast<RemoveDeviceDialog*>(widget);
                if (dialog && dialog->isVisible()) {
                    typed = true;
                    typeName(dialog);
                }
            }
        });
        emit page->controllerAt(0)->removeController(false);
        // Fails if the confirmation was not visible when the timer fired. The unchanged tile count
        // then shows that Escape was taken as a refusal.
        QVERIFY(typed);
        QCOMPARE(page->tileCount(), tiles);
    } else {
        auto* box = page->findChild<KaComboBox*>();
        QVERIFY(box);
        box->setFocus(Qt::OtherFocusReason);
        box->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget());
        typeName(QApplication::activePopupWidget());
        box->hidePopup();
        // The keys go first to the open list, which is a window of its own, and then to the closed
        // box. The typed name holds a space, which can open a combo box's list again, so the list
        // is hidden once more afterwards.
        typeName(box);
        box->hidePopup();
    }

    // The dialog or the box may still have the focus, and the marker key has to go down the path
    // that is mirrored to the members.
    m_window->mainController()->videoView()->setFocus(Qt::OtherFocusReason);
    const int marker =
        Keyboard::GetInstance()->getKeyCode(int(VirtualKey::fromQtKey(Qt::Key_7, Qt::NoModifier)));
    QTest::keyClick(m_window, Qt::Key_7);
    for (const QString& id : kMembers) {
        if (!m_window->contains(id)) {
            continue;
        }
        // The marker's release is the last thing sent. Once a device has it, anything leaked
        // earlier would be in its list as well, so the loop below can check that list without
        // waiting.
        QTRY_VERIFY_WITH_TIMEOUT(hasKey(device(id)->events(), 2, marker), kWaitMs);
        for (const QJsonValue& value : device(id)->events()) {
            const QJsonObject event = value.toObject();
            const QString type = event.value(QStringLiteral("type")).toString();
            QVERIFY2(type != QLatin1String("text"), qPrintable(id));
            if (type == QLatin1String("key")) {
                QVERIFY2(event.value(QStringLiteral("code")).toInt() == marker,
                         qPrintable(QStringLiteral("%1 got key %2")
                                        .arg(id)
                                        .arg(event.value(QStringLiteral("code")).toInt())));
            }
        }
    }
}

void GroupWinTest::inputMethodTextReachesTheMasterOnly()
{
    QVERIFY(m_window);
    clearEvents();
    // A commit string is how an input method delivers finished text. It comes without key events
    // and so takes a different path from typed keys.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("nur hier"));
    QApplication::sendEvent(m_window->mainController()->videoView(), &commit);
    QTRY_VERIFY_WITH_TIMEOUT(hasText(device(kMembers.first())->events(), QStringLiteral("nur hier")),
                             kWaitMs);
    // A mirrored key sent afterwards has arrived everywhere, so the text would have too.
    emit m_window->mainController()->functionBtnClicked(115);
    for (const QString& id : kMembers.mid(1)) {
        QTRY_VERIFY_WITH_TIMEOUT(hasKey(device(id)->events(), 3, 115), kWaitMs);
        QVERIFY(!hasText(device(id)->events(), QStringLiteral("nur hier")));
    }
}

// The master's taps on its notes app's copy button are mirrored, so every member copies its own
// notes (the master's differ: it alone took the input-method text). Only the master's text goes on
// the PC's clipboard; the tiles' texts reach their sessions and no further.
void GroupWinTest::copyReachesThePcClipboardFromTheMasterOnly()
{
    QVERIFY(m_window);
    MainController* main = m_window->mainController();
    VideoView* view = main->videoView();
    // Device pixels of the home screen's notes icon and of the copy button in the notes title bar.
    const QPoint notesIcon(int(view->width() * 360.0 / 720), int(view->height() * 495.0 / 1280));
    const QPoint copyButton(int(view->width() * 603.0 / 720), int(view->height() * 100.0 / 1280));
    // The home button brings the phones to the home screen, where the icon's position is valid.
    // Being mirrored, it does so for the tiles' phones too.
    emit main->functionBtnClicked(172);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, notesIcon);
    // Every member's notes hold a pasted line; input-method text reaches the master alone, so its
    // notes differ from every tile's.
    const QString shared = QStringLiteral("for all");
    QGuiApplication::clipboard()->setText(shared);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), shared, kWaitMs);
    m_window->onPasteText();
    for (const QString& id : m_window->serviceIds()) {
        // Only the end is compared, because the notes may already hold text from earlier tests.
        QTRY_VERIFY_WITH_TIMEOUT(device(id)->notesText().endsWith(shared), kWaitMs);
    }
    const QString own = QStringLiteral(" master's own");
    QInputMethodEvent commit;
    commit.setCommitString(own);
    QApplication::sendEvent(view, &commit);
    QTRY_VERIFY_WITH_TIMEOUT(device(main->serviceId())->notesText().endsWith(own), kWaitMs);
    const QString masterNotes = device(main->serviceId())->notesText();
    std::vector<std::unique_ptr<QSignalSpy>> tileTexts;
    for (int i = 0; i < m_window->subControlPage()->tileCount(); ++i) {
        // The spies are in place before the copy button is clicked, so no tile's text can be
        // missed. They are held through pointers because a QSignalSpy cannot be copied or moved
        // into the vector.
        tileTexts.push_back(
            std::make_unique<QSignalSpy>(m_window->subControlPage()->controllerAt(i)->streamController(),
                                         &StreamController::sigClipboardText));
    }
    QVERIFY(!tileTexts.empty());

    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, copyButton);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), masterNotes, kWaitMs);
    for (const auto& spy : tileTexts) {
        QTRY_COMPARE_WITH_TIMEOUT(spy->count(), 1, kWaitMs);
        // The first argument of the first signal is the text that the tile received. It must
        // differ from the master's, or the clipboard check could not tell whose text was taken.
        QVERIFY(spy->at(0).at(0).toString() != masterNotes);
    }
    // Looked at again after all tiles' texts have come in: a tile that wrote to the clipboard
    // would have replaced the master's text by now.
    QCOMPARE(QGuiApplication::clipboard()->text(), masterNotes);
    QCOMPARE(main->deviceClipboard()->taken(), 1);
    emit main->functionBtnClicked(172);
}

void GroupWinTest::fileDropReachesEveryConnectedMember_data()
{
    // The first column says when the first tile's stream is stopped, before the drop or during the
    // transfer. The second is the wording that the summary must then hold.
    QTest::addColumn<bool>("lostDuring");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a member's stream down before") << false << QStringLiteral("not connected");
    QTest::newRow("a member's stream lost during its transfer") << true << QStringLiteral("interrupted");
}

// A file dropped on the window goes to every member, at most two at a time here, each showing its
// own progress; a member whose stream is down, or goes while it receives, is named with its reason
// in the one summary, and the others still get the file.
void GroupWinTest::fileDropReachesEveryConnectedMember()
{
    QFETCH(bool, lostDuring);
    QFETCH(QString, reason);
    QVERIFY(m_window);
    const QStringList members = m_window->serviceIds();
    // The first tile is the second member: among the first two that receive.
    SubController* down = m_window->subControlPage()->controllerAt(0);
    QVERIFY(down);
    const QString downId = down->serviceId();
    if (!lostDuring) {
        // Stopped before the drop, so the send finds this member already without a stream and has
        // to leave it out from the start.
        down->session()->stop();
    }

    // Large enough that the transfer is still under way when the stream is stopped below.
    QByteArray bytes(24 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char((i * 131) ^ (i >> 9));
    }
    const QString name =
        lostDuring ? QStringLiteral("group-drop-during.bin") : QStringLiteral("group-drop.bin");
    const QString path = m_data.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

    GroupFileSend* send = m_window->fileSend();
    // With four members a limit of two leaves some waiting, so both the limit and the move on to
    // the next member are put to use.
    send->setMaxInFlight(2);
    // Connected before the drop, so the signal is counted even if it comes early.
    QSignalSpy finished(send, &GroupFileSend::finished);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = m_window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &enter);
    // A drop follows only on an accepted enter, as in a real drag. Both events are delivered
    // directly, so their handlers have finished when sendEvent returns.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &drop);
    QVERIFY(drop.isAccepted());
    int strips = 0;
    for (FileProgressPanel* panel : m_window->findChildren<FileProgressPanel*>()) {
        strips += panel->isVisible() ? 1 : 0;
    }
    // Counted right after the drop, before the event loop runs again: two transfers have started
    // and each shows its own strip. Hidden panels are left out of the count.
    QCOMPARE(strips, 2);
    if (lostDuring) {
        down->session()->stop();
    }

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    // With four members and one down, this expects 3 sent of 4, and a summary beginning "Sent
    // group-drop.bin to 3 of 4 devices" in the first row.
    QCOMPARE(finished.at(0).at(0).toInt(), members.size() - 1);
    QCOMPARE(finished.at(0).at(1).toInt(), members.size());
    const QString summary = finished.at(0).at(2).toString();
    QVERIFY2(summary.startsWith(QStringLiteral("Sent %1 to %2 of %3 devices")
                                    .arg(name)
                                    .arg(members.size() - 1)
                                    .arg(members.size())),
             qPrintable(summary));
    QVERIFY2(summary.contains(down->aliasName() + QStringLiteral(": ")) && summary.contains(reason),
             qPrintable(summary));
    // Equality checks two things at once: the limit was not exceeded, and the transfers did
    // overlap instead of running one after another.
    QCOMPARE(send->peakInFlight(), 2);
    for (const QString& id : members) {
        bool stored = false;
        for (const QJsonValue& entry : device(id)->downloads()) {
            stored |= entry.toObject().value(QStringLiteral("name")).toString() ==
                          QLatin1String("group-drop.bin") &&
                      entry.toObject().value(QStringLiteral("sha256")).toString() == sha;
        }
        QVERIFY2(stored == (id != downId), qPrintable(id));
    }
    // The window is shared, and a stopped stream would leave init() waiting for this tile before
    // the next row or test.
    down->restartStream();
    QTRY_COMPARE_WITH_TIMEOUT(down->status(), SubController::Status::Connected, kWaitMs);
}

void GroupWinTest::setAsMasterSwaps()
{
    QVERIFY(m_window);
    SubController* tile = m_window->subControlPage()->controllerAt(0);
    // The swap is checked by exact ids, so it matters that the first tile is still the second
    // member.
    QCOMPARE(tile->serviceId(), kMembers.at(1));
    QPushButton* button = nullptr;
    for (QPushButton* b : tile->hoverPanel()->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Set as master")) {
            button = b;
        }
    }
    QVERIFY(button);
    // Read before the click, because afterwards the same call describes the new master.
    const QString masterAlias = m_window->mainController()->streamingData().aliasName;
    QVERIFY(!masterAlias.isEmpty());
    button->click();
    // Ids change places at once, so they are compared without waiting. The tile object stays where
    // it is and takes over the former master's device; the streams follow later and are polled
    // below.
    QCOMPARE(m_window->mainController()->serviceId(), kMembers.at(1));
    QCOMPARE(tile->serviceId(), kMembers.at(0));
    // The label holds rich text, so the name has to be looked for in its escaped form.
    QVERIFY(tile->nameLabel()->text().contains(masterAlias.toHtmlEscaped()));
    QVERIFY(!m_window->mainController()->nameLabel()->text().isEmpty());
    QVERIFY(m_window->mainController()->nameLabel()->text() != masterAlias);
    // The streams follow: the new master streams at full size, the former master at tile size.
    QTRY_COMPARE_WITH_TIMEOUT(device(kMembers.at(1))->stats().value(QStringLiteral("height")).toInt(), 1280,
                              kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(device(kMembers.at(0))->stats().value(QStringLiteral("height")).toInt(), 218,
                              kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(showsScreen(m_window->mainController()->videoView()->lastFrame(),
                                         device(kMembers.at(1))->screen(), 12.0),
                             kWaitMs);
    // The list keeps its ascending order although the master is now 100002: the position in it
    // does not tell who the master is.
    QCOMPARE(m_window->serviceIds(), kMembers);
}

void GroupWinTest::singleWindowOfAMemberHandsTheStreamBack()
{
    QVERIFY(m_window);
    SubController* tile = m_window->subControlPage()->controllerAt(1);
    const QString id = tile->serviceId();
    emit tile->openSingleController();
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->deviceWindow(id), kWaitMs);
    // The window deletes itself when it is closed; the QPointer then turns null, which is what is
    // waited for below.
    QPointer<SingleController> single = m_bridge->deviceWindow(id);
    QTRY_VERIFY_WITH_TIMEOUT(single->isStreaming(), kWaitMs);

    auto* close = single->titleBar()->findChild<QPushButton*>(QStringLiteral("btnClose"));
    QVERIFY(close);
    // Earlier tests may have logged such lines, so the count before closing is kept and compared
    // instead of expecting zero.
    const int unbinds = m_log->count(QStringLiteral("unbind devices"));
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(single.isNull(), kWaitMs);
    // A member is not released; its tile streams it again.
    QTRY_COMPARE_WITH_TIMEOUT(device(id)->stats().value(QStringLiteral("height")).toInt(), 218, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tile->status(), SubController::Status::Connected, kWaitMs);
    // Compared only after the tile is connected again, so an unbind caused by closing the window
    // has had time to be logged.
    QCOMPARE(m_log->count(QStringLiteral("unbind devices")), unbinds);
}

void GroupWinTest::saveGroupAppearsInThePage()
{
    QVERIFY(m_window);
    auto* save = m_window->findChild<QToolButton*>(QStringLiteral("saveGroupButton"));
    QVERIFY(save);
    save->click();
    SaveGroupDialog* dialog = m_window->saveGroupDialog();
    QVERIFY(dialog && dialog->isVisible());
    dialog->nameField()->setText(QStringLiteral("Studio farm"));
    dialog->onConfirmBtnClicked();
    // The name is polled because saving goes on after the dialog has been confirmed.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->groupName(), QStringLiteral("Studio farm"), kWaitMs);
    // The page must list the group under its new name with exactly "100001,100002,100003,100004",
    // so both the set of members and their order count.
    QTRY_VERIFY_WITH_TIMEOUT(
        js(QStringLiteral("Kavio.app.state.groups.some(function(g){return g.cc_group_name==='Studio farm' &&"
                          " g.service_ids.join()==='%1';})")
               .arg(kMembers.join(QLatin1Char(','))))
            .toBool(),
        kWaitMs);
}

void GroupWinTest::removeMemberUnbindsIt()
{
    QVERIFY(m_window);
    SubControlPage* page = m_window->subControlPage();
    SubController* tile = page->controllerAt(2);
    const QString id = tile->serviceId();
    // Armed first, since emitting the signal opens the confirmation and comes back only after it
    // has been answered. That is also why the tile count can be compared at once.
    confirmNext<RemoveDeviceDialog>();
    emit tile->removeController(false);
    QCOMPARE(page->tileCount(), 2);
    QVERIFY(!m_window->contains(id));
    QTRY_COMPARE_WITH_TIMEOUT(device(id)->stats().value(QStringLiteral("connections")).toInt(), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->contains(QStringLiteral("unbind devices success!")), kWaitMs);
}

void GroupWinTest::expiryFromThePageRemovesTheTile()
{
    QVERIFY(m_window);
    SubControlPage* page = m_window->subControlPage();
    const QString id = page->controllerAt(1)->serviceId();
    const QString deviceId = m_deviceIds.value(id);
    QVERIFY(!deviceId.isEmpty());
    const int tiles = page->tileCount();
    // Makes the call from inside the page, so the expiry takes the route through the bridge to the
    // window.
    js(QStringLiteral("Kavio.bridge.call('deviceExpiration', {params: {service_id: '%1', device_id: '%2'}})")
           .arg(id, deviceId));
    QTRY_COMPARE_WITH_TIMEOUT(page->tileCount(), tiles - 1, kWaitMs);
    QVERIFY(!m_window->contains(id));
    bool toastShown = false;
    // Several messages may exist at the same time, so one match among them is enough. The text
    // names the device id, not the service id that the rest of the test works with.
    for (KaToast* toast : m_window->findChildren<KaToast*>()) {
        toastShown |= toast->findChild<QLabel*>()->text() ==
                      QStringLiteral("Expired device (%1) removed").arg(deviceId);
    }
    QVERIFY(toastShown);
    QTRY_COMPARE_WITH_TIMEOUT(device(id)->stats().value(QStringLiteral("connections")).toInt(), 0, kWaitMs);
}

void GroupWinTest::closeUnbindsEveryMember()
{
    QVERIFY(m_window);
    // Copied while the window still exists; the devices are checked after it is gone. Earlier
    // tests may have removed members, so what is left is asked for instead of using kMembers.
    const QStringList left = m_window->serviceIds();
    QVERIFY(!left.isEmpty());
    auto* close = m_window->titleBar()->findChild<QPushButton*>(QStringLiteral("btnClose"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), kWaitMs);
    // The window's end and the page's knowledge of it are waited for separately, since the page
    // learns of it later.
    QTRY_VERIFY_WITH_TIMEOUT(!clusterOpen(), kWaitMs);
    QVERIFY(!m_bridge->isGroupOpen());
    for (const QString& id : left) {
        QTRY_COMPARE_WITH_TIMEOUT(device(id)->stats().value(QStringLiteral("connections")).toInt(), 0,
                                  kWaitMs);
    }
}

int main(int argc, char* argv[])
{
    // Built before runWebTest receives the arguments, so the test's constructor must not create
    // widgets. The page and the window are made in initTestCase and later.
    GroupWinTest test;
    return webtest::runWebTest(argc, argv, &test);
}

#include "tst_groupwin.moc"
