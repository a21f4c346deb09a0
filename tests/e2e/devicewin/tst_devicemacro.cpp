#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/devicewindow.h"

#include "keymap/kaauxiliarykey.h"
#include "keymap/keyboardmapmgr.h"
#include "session/keymapmode.h"
#include "session/macrocontrol.h"
#include "session/macroformat.h"
#include "session/macrolibrary.h"
#include "session/macroplayer.h"
#include "session/menubar.h"
#include "session/singlecontroller.h"
#include "session/videoview.h"
#include "widgets/menubutton.h"

#include <QEventLoop>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int kWaitMs = 60000;
const QString kServiceId = QStringLiteral("100002");
// A replayed step reaches the device within this of its recorded time (relative to the first): wide
// enough for a timer turn on a loaded machine, narrow against a replay at the wrong speed (the steps
// span about 280 ms) or one whose delays add up step after step.
constexpr double kStepToleranceUs = 40000.0;

bool isInput(const QJsonObject& event)
{
    const QString type = event.value(QStringLiteral("type")).toString();
    return type == QLatin1String("touch") || type == QLatin1String("key") || type == QLatin1String("text");
}

QJsonArray inputEvents(const QJsonArray& events)
{
    QJsonArray input;
    for (const QJsonValue& value : events) {
        if (isInput(value.toObject())) {
            input.append(value);
        }
    }
    return input;
}

// The event without its arrival time: what the device was told.
QJsonObject content(QJsonObject event)
{
    event.remove(QStringLiteral("receivedUs"));
    return event;
}

bool hasHomeClick(const QJsonArray& events)
{
    for (const QJsonValue& value : events) {
        const QJsonObject e = value.toObject();
        if (e.value(QStringLiteral("type")).toString() == QLatin1String("key") &&
            e.value(QStringLiteral("action")).toInt() == 3 &&
            e.value(QStringLiteral("code")).toInt() == MenuBar::kKeyHome) {
            return true;
        }
    }
    return false;
}

} // namespace

// Macros in a real device window streaming from a kavio-devcloud: input recorded through the
// window (mouse, keys, text, the bar's home key) replays on the simulated phone as the same events
// in the same order, each at its recorded time; a replay stopped by the user leaves no finger down.
class DeviceMacroTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void replayRepeatsTheRecordedInput_data();
    void replayRepeatsTheRecordedInput();
    void savedMacroIsStoredOnTheService();
    void userInputStopsAReplayAndLiftsTheFinger_data();
    void userInputStopsAReplayAndLiftsTheFinger();
    void mappedKeyIsRecordedAsItsTouch();

private:
    // Records a short session of input through the window, saved as `name`; the device's input
    // events of it.
    QJsonArray recordThroughWindow(const QString& name);
    MacroControl* macros() const { return m_window->macros(); }
    // Runs the event loop itself until the replay ends: QTest's waits sleep between their turns,
    // which would hold the replay's timer back.
    void waitUntilPlayed()
    {
        QEventLoop loop;
        connect(macros()->player(), &MacroPlayer::playingChanged, &loop, [&loop](bool on) {
            if (!on) {
                loop.quit();
            }
        });
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        if (macros()->isPlaying()) {
            loop.exec();
        }
    }
    QPoint at(double fx, double fy) const
    {
        VideoView* view = m_window->videoView();
        return QPoint(int(view->width() * fx), int(view->height() * fy));
    }

    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    std::unique_ptr<DevDevice> m_device;
    QPointer<SingleController> m_window;
    QJsonArray m_recorded; // the device's events of the recording, once made
    Macro m_macro;
};

void DeviceMacroTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    const cloudsignin::Session session =
        cloudsignin::start(m_cloud, cloudsignin::Client::SignedIn, m_data.path());
    QVERIFY2(session.ok(), qPrintable(session.error));
    m_window = new SingleController;
    QVERIFY(devicewindow::startStreaming(m_window, kServiceId, kWaitMs));
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_window->device().padCode);
}

void DeviceMacroTest::cleanupTestCase()
{
    delete m_window;
}

QJsonArray DeviceMacroTest::recordThroughWindow(const QString& name)
{
    VideoView* view = m_window->videoView();
    MenuBar* bar = m_window->menuBar();
    m_device->clearEvents();
    QTest::mouseClick(bar->macroRecordButton(), Qt::LeftButton);
    if (!macros()->isRecording() || !macros()->banner()->isVisible()) {
        return {};
    }
    // Blank wallpaper of the home screen: the drag opens nothing.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(0.5, 0.72));
    QTest::qWait(40);
    QTest::mouseMove(view, at(0.55, 0.74));
    QTest::qWait(VideoView::kMoveIntervalMs + 10);
    QTest::mouseMove(view, at(0.6, 0.76));
    QTest::qWait(VideoView::kMoveIntervalMs + 10);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(0.6, 0.76));
    QTest::qWait(50);
    QTest::keyClick(view, Qt::Key_5); // a key code
    QTest::qWait(30);
    QTest::keyClicks(view, QStringLiteral("hi")); // text
    QTest::qWait(30);
    QTest::mouseClick(bar->buttons().at(0), Qt::LeftButton);
    QTest::qWait(20);

    // The stop asks for the name without holding the event loop.
    QTest::mouseClick(bar->macroRecordButton(), Qt::LeftButton);
    if (macros()->isRecording()) {
        return {};
    }
    auto* dialog = m_window->findChild<QInputDialog*>();
    if (!dialog) {
        return {};
    }
    dialog->setTextValue(name);
    dialog->accept();
    if (!QTest::qWaitFor([this] { return hasHomeClick(m_device->events()); }, kWaitMs)) {
        return {};
    }
    return inputEvents(m_device->events());
}

void DeviceMacroTest::replayRepeatsTheRecordedInput_data()
{
    QTest::addColumn<double>("speed");
    QTest::newRow("as recorded") << 1.0;
    QTest::newRow("twice as fast") << 2.0;
}

void DeviceMacroTest::replayRepeatsTheRecordedInput()
{
    QFETCH(double, speed);
    if (m_recorded.isEmpty()) {
        m_recorded = recordThroughWindow(QStringLiteral("drag and type"));
        QVERIFY(!m_recorded.isEmpty());
        QVERIFY(macros()->library()->contains(QStringLiteral("drag and type")));
        m_macro = macros()->library()->find(QStringLiteral("drag and type"));
        // Touches (press, moves, release), key 5's press and release, "h", "i", the home click.
        QVERIFY2(m_recorded.size() >= 8, qPrintable(QString::number(m_recorded.size())));
        QCOMPARE(m_recorded.size(), m_macro.steps.size());
    }

    // The saved macro reads back from its file as it was recorded.
    MacroLibrary reread(macros()->library()->folder());
    QCOMPARE(reread.find(QStringLiteral("drag and type")).steps, m_macro.steps);

    m_device->clearEvents();
    QVERIFY(macros()->play(m_macro, 1, speed));
    QVERIFY(macros()->isPlaying());
    QVERIFY(macros()->banner()->isVisible());
    waitUntilPlayed();
    QVERIFY(!macros()->banner()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(hasHomeClick(m_device->events()), kWaitMs);
    const QJsonArray replayed = inputEvents(m_device->events());

    QCOMPARE(replayed.size(), m_recorded.size());
    // Each step reaches the device at its recorded time after the first (at the chosen speed).
    const double replayStart = replayed.at(0).toObject().value(QStringLiteral("receivedUs")).toDouble();
    QString timing;
    double worst = 0;
    for (int i = 0; i < replayed.size(); ++i) {
        const QJsonObject again = replayed.at(i).toObject();
        QCOMPARE(content(again), content(m_recorded.at(i).toObject()));
        const double recordedStep =
            double(m_macro.steps.at(i).atMs - m_macro.steps.at(0).atMs) * 1000.0 / speed;
        const double replayStep = again.value(QStringLiteral("receivedUs")).toDouble() - replayStart;
        worst = qMax(worst, qAbs(replayStep - recordedStep));
        timing += QStringLiteral(" %1/%2").arg(replayStep / 1000.0, 0, 'f', 1).arg(recordedStep / 1000.0);
    }
    QVERIFY2(worst <= kStepToleranceUs, qPrintable(QStringLiteral("replayed/recorded ms:") + timing));
}

// The saved macro is stored with the user's schemes on the service: a library with an empty folder
// (another PC) gets it from there, step for step.
void DeviceMacroTest::savedMacroIsStoredOnTheService()
{
    QVERIFY(!m_macro.steps.isEmpty());
    QTemporaryDir elsewhere;
    MacroLibrary library(elsewhere.path());
    QVERIFY(library.macros().isEmpty());
    QSignalSpy done(&library, &MacroLibrary::serviceDone);
    library.refresh();
    QVERIFY(done.wait(kWaitMs));
    QVERIFY2(done.at(0).at(0).toBool(), qPrintable(done.at(0).at(1).toString()));
    QVERIFY(library.contains(m_macro.name));
    QCOMPARE(library.find(m_macro.name).steps, m_macro.steps);
    QCOMPARE(MacroLibrary(elsewhere.path()).find(m_macro.name).steps, m_macro.steps);

    // A copy saved on this PC after the service's (while the service could not be reached) wins,
    // and goes back to the service.
    Macro offline = library.find(m_macro.name);
    offline.steps.removeLast();
    offline.savedAtMs += 1000;
    QFile file(elsewhere.path() + QLatin1Char('/') + MacroLibrary::fileName(offline.name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(MacroFormat::toText(offline));
    file.close();
    MacroLibrary here(elsewhere.path());
    QSignalSpy hereDone(&here, &MacroLibrary::serviceDone);
    here.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(hereDone.size(), 2, kWaitMs); // the list, then the upload
    QCOMPARE(here.find(offline.name).steps, offline.steps);
    QTemporaryDir third;
    MacroLibrary another(third.path());
    QSignalSpy anotherDone(&another, &MacroLibrary::serviceDone);
    another.refresh();
    QVERIFY(anotherDone.wait(kWaitMs));
    QCOMPARE(another.find(offline.name).steps, offline.steps);
}

void DeviceMacroTest::userInputStopsAReplayAndLiftsTheFinger_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("a click on the video") << "video";
    QTest::newRow("the play button") << "button";
}

void DeviceMacroTest::userInputStopsAReplayAndLiftsTheFinger()
{
    QFETCH(QString, input);
    const bool video = input == QLatin1String("video");
    // Two fingers down, the second gliding for two seconds.
    Macro macro;
    macro.name = QStringLiteral("long glide");
    for (int i = 0; i <= 40; ++i) {
        MacroStep step;
        step.atMs = 50 * i;
        step.action = i == 0 ? 0 : 2;
        step.points = {QPointF(0.3, 0.8), QPointF(0.5 + i * 0.005, 0.7)};
        macro.steps.append(step);
    }
    MacroStep release;
    release.atMs = 2050;
    release.action = 1;
    macro.steps.append(release);
    macro.durationMs = 2100;

    m_device->clearEvents();
    QVERIFY(macros()->play(macro, MacroPlayer::kLoop, 1.0));
    QTRY_VERIFY_WITH_TIMEOUT(inputEvents(m_device->events()).size() >= 5, kWaitMs);
    if (input == QLatin1String("escape")) {
        QTest::keyClick(m_window->videoView(), Qt::Key_Escape);
    } else if (video) {
        QTest::mousePress(m_window->videoView(), Qt::LeftButton, Qt::NoModifier, at(0.5, 0.3));
    } else {
        QTest::mouseClick(m_window->menuBar()->macroPlayButton(), Qt::LeftButton);
    }
    QVERIFY(!macros()->isPlaying());
    QVERIFY(!macros()->banner()->isVisible());
    QVERIFY(!macros()->playDialog()); // the press that stopped the replay opened nothing
    QTest::qWait(200);                // nothing of the replay follows the stop
    if (video) {
        QTest::mouseRelease(m_window->videoView(), Qt::LeftButton, Qt::NoModifier, at(0.5, 0.3));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!inputEvents(m_device->events()).isEmpty() &&
                                 content(inputEvents(m_device->events()).last().toObject())
                                         .value(QStringLiteral("action"))
                                         .toInt() == 1,
                             kWaitMs);

    // The first release after the replay's last move has no pointer left down.
    const QJsonArray events = inputEvents(m_device->events());
    int lift = -1;
    for (int i = 0; i < events.size(); ++i) {
        if (events.at(i).toObject().value(QStringLiteral("action")).toInt() == 1) {
            lift = i;
            break;
        }
    }
    QVERIFY(lift > 0);
    const QJsonArray pointers = events.at(lift).toObject().value(QStringLiteral("pointers")).toArray();
    QCOMPARE(pointers.size(), 1);
    QCOMPARE(pointers.at(0).toObject().value(QStringLiteral("x")).toInt(), -1);
    QCOMPARE(pointers.at(0).toObject().value(QStringLiteral("y")).toInt(), -1);
    // Escape and the button stopped the replay and went no further; a click on the video went on as
    // the user's own touch.
    for (int i = 0; i < events.size(); ++i) {
        const QJsonObject e = events.at(i).toObject();
        QVERIFY(e.value(QStringLiteral("type")).toString() == QLatin1String("touch"));
        if (i < lift) {
            QCOMPARE(e.value(QStringLiteral("pointers")).toArray().size(), 2);
        }
    }
    QCOMPARE(events.size() > lift + 1, video);
}

// A click key held on the PC records as its finger on the phone, which the replay puts down and lifts
// at the same place.
void DeviceMacroTest::mappedKeyIsRecordedAsItsTouch()
{
    m_window->onCreateAuxiliaryClickKey();
    KaAuxiliaryKey* click = m_window->keyMapMode()->manager()->lastClickKey();
    QVERIFY(click);
    click->setKeyText(QStringLiteral("J"));
    click->setDesignPosition(150, 470); // blank wallpaper of the home screen
    VideoView* view = m_window->videoView();
    view->setFocus();
    m_device->clearEvents();
    QVERIFY(macros()->startRecording());
    QTest::keyPress(view, Qt::Key_J);
    QTest::qWait(60);
    QTest::keyRelease(view, Qt::Key_J);
    QTest::qWait(20);
    const Macro macro = macros()->stopRecording(QStringLiteral("mapped key"));
    QVERIFY(!macro.steps.isEmpty());
    const MacroStep& press = macro.steps.first();
    QCOMPARE(press.kind, MacroStep::Kind::Touch);
    QCOMPARE(press.action, 0);
    QCOMPARE(press.points.size(), 1);
    QVERIFY(qAbs(press.points.at(0).x() - click->relX()) < 0.01);
    QVERIFY(qAbs(press.points.at(0).y() - click->relY()) < 0.01);
    QTRY_COMPARE_WITH_TIMEOUT(inputEvents(m_device->events()).size(), macro.steps.size(), kWaitMs);
    const QJsonArray live = inputEvents(m_device->events());

    m_device->clearEvents();
    QVERIFY(macros()->play(macro, 1, 1.0));
    waitUntilPlayed();
    QTRY_COMPARE_WITH_TIMEOUT(inputEvents(m_device->events()).size(), live.size(), kWaitMs);
    const QJsonArray replayed = inputEvents(m_device->events());
    for (int i = 0; i < live.size(); ++i) {
        QCOMPARE(content(replayed.at(i).toObject()), content(live.at(i).toObject()));
    }
}

QTEST_MAIN(DeviceMacroTest)
#include "tst_devicemacro.moc"
