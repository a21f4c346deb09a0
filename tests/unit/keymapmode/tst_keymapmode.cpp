#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliarycrosshair.h"
#include "keymap/kaauxiliarykey.h"
#include "keymap/kaauxiliarywalking.h"
#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "session/keymapmode.h"
#include "session/menubar.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "support/logcapture.h"
#include "swplay/swdatasourcelistener.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimerEvent>

#include <memory>

namespace {

// A window with a click key on J, the pad and a crosshair on Q, all held down.
struct HeldWindow
{
    // Owns the window; the raw pointers below are borrowed from its key map and are used only
    // while it lives.
    std::unique_ptr<SingleController> window = std::make_unique<SingleController>();
    KeyboardMapMgr* manager = nullptr;
    KaAuxiliaryWalking* pad = nullptr;
    KaAuxiliaryKey* crosshair = nullptr;
    QVector<int> actions;

    // The signal handlers capture this object's address, so it must stay where it was built.
    HeldWindow()
    {
        // The unique_ptr deletes the window, so closing it must not delete it as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setStandbyTime(0);
        window->show();
        manager = window->keyMapMode()->manager();
        window->onCreateAuxiliaryClickKey();
        manager->lastClickKey()->setKeyText("J");
        window->onCreateAuxiliaryWalkingKey();
        window->onCreateAuxiliaryCrosshairKey();
        crosshair = manager->crosshairKey();
        crosshair->setKeyText("Q");
        pad = qobject_cast<KaAuxiliaryWalking*>(manager->walkingKey());
        // Connected before the presses below, otherwise the first actions would be missing from
        // the list.
        for (KaAuxiliaryKey* key : window->videoView()->findChildren<KaAuxiliaryKey*>()) {
            QObject::connect(key, &KaAuxiliaryKey::sigAuxiliaryKeyAction,
                             [this](int a) { actions.append(a); });
        }
        // J and Q were bound above; W is not set here, so the pad has to answer to it by default.
        for (int key : {Qt::Key_J, Qt::Key_W, Qt::Key_Q}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(window.get(), &press);
        }
    }
};

} // namespace

class TestKeymapMode : public QObject
{
    Q_OBJECT

private slots:
    void losingTheKeyboardLiftsEveryFinger_data();
    void losingTheKeyboardLiftsEveryFinger();
    void enteringAndLeavingTheMode_data();
    void enteringAndLeavingTheMode();
    void toolDroppedOnTheVideoLandsThere();
};

namespace {

bool wholeInside(const QWidget* child, const QWidget* parent)
{
    return QRect(QPoint(0, 0), parent->size()).contains(child->geometry());
}

} // namespace

void TestKeymapMode::losingTheKeyboardLiftsEveryFinger_data()
{
    // The number selects the case in loseTheKeyboard(); 5 lands in its default branch, as would a
    // new row without a case of its own.
    QTest::addColumn<int>("how");
    QTest::newRow("deactivated") << 0;
    QTest::newRow("hidden") << 1;
    QTest::newRow("minimised") << 2;
    QTest::newRow("key editing") << 3;
    QTest::newRow("standby") << 4;
    QTest::newRow("stream reconnecting") << 5;
}

// The window stops seeing the keyboard in one of the ways a user meets.
void loseTheKeyboard(SingleController* w, int how)
{
    switch (how) {
    case 0: {
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(w, &event);
        break;
    }
    case 1:
        w->hide();
        break;
    case 2: {
        // The event carries only the old state, so a handler reads the new one from the window; it
        // must be set first.
        w->setWindowState(Qt::WindowMinimized);
        QWindowStateChangeEvent event(Qt::WindowNoState);
        QCoreApplication::sendEvent(w, &event);
        break;
    }
    case 3:
        w->onKeyboardMapBtnClicked();
        break;
    case 4: {
        // The timer id is read after the time is set, and the tick is sent by hand so the test
        // need not wait.
        w->setStandbyTime(5);
        QTimerEvent tick(w->standbyTimerId());
        QCoreApplication::sendEvent(w, &tick);
        break;
    }
    default:
        emit w->streamController()->sigConnectionStateChanged(SWDataSourceListener::StateReconnecting, -1);
        break;
    }
}

void TestKeymapMode::losingTheKeyboardLiftsEveryFinger()
{
    QFETCH(int, how);
    HeldWindow held;
    QVERIFY(held.manager->hasPressedKey());
    // An action of 0 is a press and 1 a release. Checking the three presses first proves that
    // there is something to lift.
    QCOMPARE(held.actions, (QVector<int>{0, 0, 0}));
    QCOMPARE(held.window->videoView()->cursor().shape(), Qt::BlankCursor);
    loseTheKeyboard(held.window.get(), how);
    // One release per finger; the pad stops, the look ends and the cursor comes back.
    QCOMPARE(held.actions, (QVector<int>{0, 0, 0, 1, 1, 1}));
    QVERIFY(!held.manager->hasPressedKey());
    QVERIFY(!held.pad->isStepping());
    QCOMPARE(held.pad->directionMask(), 0);
    QCOMPARE(held.window->videoView()->cursor().shape(), Qt::ArrowCursor);
    // Releases that come afterwards change nothing.
    for (int key : {Qt::Key_J, Qt::Key_W, Qt::Key_Q}) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(held.window.get(), &release);
    }
    // Three presses and three lifts make 6; a key released a second time would make it 7.
    QCOMPARE(held.actions.size(), 6);
}

void TestKeymapMode::enteringAndLeavingTheMode_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSize>("editing");
    QTest::addColumn<QSize>("editor");
    QTest::addColumn<QSize>("normal");
    // Editing adds 250 to the width in both rows (390 to 640, 650 to 900) and keeps the height.
    // The editor is 40 lower than the content: 640 gives 600, 380 gives 340.
    QTest::newRow("portrait") << false << QSize(640, 640) << QSize(300, 600) << QSize(390, 640);
    QTest::newRow("landscape") << true << QSize(900, 380) << QSize(300, 340) << QSize(650, 380);
}

void TestKeymapMode::enteringAndLeavingTheMode()
{
    QFETCH(bool, landscape);
    QFETCH(QSize, editing);
    QFETCH(QSize, editor);
    QFETCH(QSize, normal);
    auto window = std::make_unique<SingleController>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    if (landscape) {
        window->onScreenRotateBtnClicked();
    }
    KeyMapMode* mode = window->keyMapMode();
    LogCapture log;
    window->onKeyboardMapBtnClicked();
    QVERIFY(mode->isActive());
    // Entering fetches the list; the unreachable service is logged in the fixed two-line form.
    const QString failed = QStringLiteral("refresh map config request failed!\nresponse data --> ");
    QTRY_VERIFY(log.contains(failed));
    const QString line = log.linesContaining(failed).first();
    QVERIFY2(line.startsWith(failed) && !line.at(failed.size()).isSpace(), qPrintable(line));
    QVERIFY(mode->manager()->isRecording());
    QVERIFY(window->videoView()->isRecording());
    QVERIFY(mode->toolbar()->isVisible());
    QVERIFY(!mode->editor()->isHidden()); // on the video page, not shown before a device streams
    QVERIFY(window->menuBar()->isHidden());
    QVERIFY(window->isSizeLocked());
    QCOMPARE(window->contentSize(), editing);
    QCOMPARE(mode->editor()->size(), editor);
    // A pending unbound click key blocks a second one; pad and crosshair exist once.
    window->onAuxiliaryClickBtnClicked();
    window->onAuxiliaryClickBtnClicked();
    window->onAuxiliaryWalkingClicked();
    window->onAuxiliaryWalkingClicked();
    QCOMPARE(window->videoView()->findChildren<KaAuxiliaryKey*>().size(), 2);
    window->onAuxiliaryCrosshairClicked();
    // New keys start whole inside the video, in either orientation.
    QCoreApplication::processEvents();
    for (KaAuxiliaryKey* key : window->videoView()->findChildren<KaAuxiliaryKey*>()) {
        QVERIFY2(wholeInside(key, window->videoView()),
                 qPrintable(QStringLiteral("%1 outside the view").arg(key->metaObject()->className())));
    }
    // Save and Reset sit below the scrolled part of the panel, inside it at its smallest height.
    KeyboardMapEditor* panel = mode->editor();
    panel->layout()->activate();
    QPushButton* save = panel->saveButton();
    QCOMPARE(save->parentWidget(), static_cast<QWidget*>(panel));
    QVERIFY(wholeInside(save, panel));
    QVERIFY(wholeInside(panel->resetButton(), panel));
    // New keys are laid out for the window's orientation.
    QCOMPARE(mode->manager()->walkingKey()->orientation(), int(landscape ? Landscape : Portrait));
    // Save sends the orientation with the scheme.
    QCOMPARE(mode->editor()->schemeMap().value("screen_orientation").toInt(), landscape ? 1 : 0);
    // Leaving without changes asks nothing and restores the (empty) applied scheme.
    window->onExitKeyBoardEditBtnClicked();
    QVERIFY(!mode->isActive());
    QVERIFY(!mode->manager()->isRecording());
    QVERIFY(mode->editor()->isHidden());
    QVERIFY(!window->menuBar()->isHidden());
    QVERIFY(!window->isSizeLocked());
    QCOMPARE(window->contentSize(), normal);
    QVERIFY(window->videoView()->findChildren<KaAuxiliaryKey*>().isEmpty());
}

// A key tool dragged from the panel and dropped on the video makes its key there, whole inside the
// video even at its edge; outside key editing the video takes no tool.
void TestKeymapMode::toolDroppedOnTheVideoLandsThere()
{
    auto window = std::make_unique<SingleController>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    VideoView* view = window->videoView();
    KeyboardMapMgr* manager = window->keyMapMode()->manager();
    const auto drop = [view](int type, const QPoint& at) {
        std::unique_ptr<QMimeData> mime(KeyboardMapEditor::toolMimeData(type));
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &dropped);
        return dropped.isAccepted();
    };
    QVERIFY(!drop(Crosshair, QPoint(50, 50)));
    QVERIFY(!manager->crosshairKey());

    window->onKeyboardMapBtnClicked();
    QCoreApplication::processEvents();
    const QPoint at(view->width() / 3, view->height() / 4);
    QVERIFY(drop(Crosshair, at));
    KaAuxiliaryKey* crosshair = manager->crosshairKey();
    QVERIFY(crosshair);
    QVERIFY((QRectF(crosshair->geometry()).center() - at).manhattanLength() <= 2);
    QVERIFY(manager->isModified());

    QVERIFY(drop(Walking, QPoint(view->width() - 1, view->height() - 1)));
    QVERIFY(manager->walkingKey());
    QVERIFY(wholeInside(manager->walkingKey(), view));
    // The manager's rules hold for dropped keys too: one crosshair.
    QVERIFY(drop(Crosshair, QPoint(10, 10)));
    QCOMPARE(view->findChildren<KaAuxiliaryCrosshair*>().size(), 1);
}

QTEST_MAIN(TestKeymapMode)
#include "tst_keymapmode.moc"
