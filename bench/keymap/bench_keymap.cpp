// Mapped keys on the single-device window, measured where the user meets them:
// - a key press on the window to the touch handed to the streaming library (the send queue that
//   its network thread writes to the device), and to the end of the first paint whose frame shows
//   the simulated device's touch mark at the key's place; a mouse press on the view is measured the
//   same way in the same run for comparison;
// - crosshair mouse moves sent to the window at 1,000 a second to the touch moves handed to the
//   library: the delay of each and how many moves gave no touch move;
// - applying the largest scheme a user may save (every key, name and note at its bound) with the
//   window's "apply key binding", to the end of the paint that shows its keys, and the memory it
//   adds; and a stranger's 3,800-key scheme, which is refused, the same way.
// The local cloud runs as its own process on loopback; the device renders on input.

#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliarykey.h"
#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/localschemestore.h"
#include "keymap/schemeformat.h"
#include "session/keymapmode.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devicewindow.h"
#include "support/framecompare.h"
#include "support/webtestenvironment.h"
#include "support/windowpixels.h"

#include "benchreport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kPresses = 100;
constexpr int kWarmUp = 10;
constexpr int kMoves = 3000;
constexpr int kWaitMs = 3000;
constexpr int kPauseMs = 80;
constexpr int kApplies = 20;

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The moment, in ms since `since`, of the first paint after which the window shows (or no longer
// shows) the touch mark at a point of the view; -1 after kWaitMs.
double paintedAfter(VideoView* view, const QPoint& pos, bool present, const QElapsedTimer& since)
{
    double result = -1;
    const auto matches = [&] {
        const QColor shown = windowpixels::shownColour(view, pos);
        return shown.isValid() && framecompare::isTouchMarker(shown) == present;
    };
    // Read back from the window system right after each paint has run and been flushed.
    struct Probe : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                QMetaObject::invokeMethod(
                    this, [this] { onPaint(); }, Qt::QueuedConnection);
            }
            return false;
        }
    } probe;
    QEventLoop loop;
    probe.onPaint = [&] {
        if (result < 0 && matches()) {
            result = double(since.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    };
    view->installEventFilter(&probe);
    if (matches()) {
        return double(since.nsecsElapsed()) / 1e6;
    }
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

struct Figures
{
    std::vector<double> values;
    int misses = 0;
    // A measured value, or a miss when it is negative.
    void add(double ms)
    {
        if (ms < 0) {
            ++misses;
        } else {
            values.push_back(ms);
        }
    }
};

void printRow(const char* name, const Figures& f, const char* goal)
{
    std::printf("| %-44s | %7.3f | %7.3f | %7.3f | %5zu / %-4d | %-22s |\n", name,
                benchreport::percentile(f.values, 0.5), benchreport::percentile(f.values, 0.99),
                benchreport::percentile(f.values, 1.0), f.values.size(), f.misses, goal);
}

// The local value of a scheme of `clicks` click keys, a walking and a crosshair key, every name
// and note at its longest.
QString largestScheme(int clicks)
{
    QVector<SchemeFormat::Key> keys;
    for (int i = 0; i < clicks; ++i) {
        SchemeFormat::Key key;
        key.key = QString(SchemeFormat::kMaxKeyNameLength, QChar(u'A' + i % 26));
        key.remark = QString(SchemeFormat::kMaxRemarkLength, QChar(0x6309)); // a CJK note, as users write
        key.x = i * 37 % 300;
        key.y = i * 53 % 560;
        keys.append(key);
    }
    for (const int type : {int(Walking), int(Crosshair)}) {
        SchemeFormat::Key key;
        key.type = type;
        key.key = type == Walking ? QString() : QStringLiteral("Space");
        key.remark = QString(SchemeFormat::kMaxRemarkLength, QChar(0x6309));
        key.x = 150;
        key.y = type == Walking ? 420 : 280;
        keys.append(key);
    }
    QVariantMap map{
        {QStringLiteral("key_transparency"), 80},  {QStringLiteral("key_size"), 30},
        {QStringLiteral("show_key"), 1},           {QStringLiteral("show_key_desc"), 1},
        {QStringLiteral("screen_orientation"), 0}, {QStringLiteral("config"), SchemeFormat::toText(keys)}};
    return SchemeFormat::localText(map);
}

// The resident set of this process in KiB.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

// Runs `apply` kApplies times, each to the end of the paint that shows its result: the time in
// ms of each, and how many keys the last left on the view.
std::vector<double> applyTimes(SingleController* window, const std::function<void()>& apply, int* keys)
{
    std::vector<double> times;
    for (int i = 0; i < kApplies; ++i) {
        idle(kPauseMs);
        QElapsedTimer since;
        since.start();
        apply();
        window->repaint();
        times.push_back(double(since.nsecsElapsed()) / 1e6);
    }
    *keys = window->videoView()->findChildren<KaAuxiliaryKey*>().size();
    return times;
}

int fail(const char* what)
{
    std::fprintf(stderr, "bench_keymap: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    WebTestEnvironment environment(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kavio.*.debug=false\nkavio.*.info=false"));

    DevCloudProcess cloud;
    const cloudsignin::Session session = cloudsignin::start(cloud, cloudsignin::Client::SignedIn);
    if (!session.ok()) {
        return fail(qPrintable(session.error));
    }

    QPointer<SingleController> window = new SingleController;
    if (!devicewindow::startForMeasuring(window, QStringLiteral("100001"), 30000)) {
        return fail("the device window did not stream");
    }
    VideoView* view = window->videoView();
    KeyboardMapMgr* manager = window->keyMapMode()->manager();

    // A click key on blank wallpaper (a tap there opens nothing) and a crosshair in the middle.
    window->onCreateAuxiliaryClickKey();
    KaAuxiliaryKey* click = manager->lastClickKey();
    click->setKeyText(QStringLiteral("J"));
    click->setDesignPosition(150, 470);
    window->onCreateAuxiliaryCrosshairKey();
    KaAuxiliaryKey* crosshair = manager->crosshairKey();
    crosshair->setKeyText(QStringLiteral("Q"));
    crosshair->setDesignPosition(150, 280);
    view->setFocus();

    // Every touch the view hands to the controller; connected after the controller, so it runs once
    // the controller has passed the touch to the library.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTouchNs = -1;
    int lastTouchAction = -1;
    int touchMoves = 0;
    QObject::connect(view, &VideoView::touchEvent, [&](int action, QVector<int>&, QVector<int>&) {
        lastTouchNs = clock.nsecsElapsed();
        lastTouchAction = action;
        touchMoves += action == 2 ? 1 : 0;
    });

    const QSize stream = window->streamController()->videoSize();
    // The key's place on the view, where the device draws its touch mark.
    const QPoint keyPoint(int(view->width() * click->relX()), int(view->height() * click->relY()));
    Figures keySent;
    Figures keyPainted;
    Figures mousePainted;
    for (int i = 0; i < kWarmUp + kPresses; ++i) {
        const bool measured = i >= kWarmUp;
        idle(kPauseMs + QRandomGenerator::global()->bounded(kPauseMs));
        QElapsedTimer since;
        since.start();
        const qint64 start = clock.nsecsElapsed();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
        QCoreApplication::sendEvent(view, &press);
        if (measured) {
            keySent.add(lastTouchAction == 0 && lastTouchNs >= start ? double(lastTouchNs - start) / 1e6
                                                                     : -1);
        }
        const double painted = paintedAfter(view, keyPoint, true, since);
        if (measured) {
            keyPainted.add(painted);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
        QCoreApplication::sendEvent(view, &release);
        QElapsedTimer released;
        released.start();
        paintedAfter(view, keyPoint, false, released);

        // The same place pressed with the mouse.
        idle(kPauseMs + QRandomGenerator::global()->bounded(kPauseMs));
        QElapsedTimer mouse;
        mouse.start();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, keyPoint);
        const double mousePaint = paintedAfter(view, keyPoint, true, mouse);
        if (measured) {
            mousePainted.add(mousePaint);
        }
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, keyPoint);
        QElapsedTimer up;
        up.start();
        paintedAfter(view, keyPoint, false, up);
    }

    // Mouse look: moves of alternating direction at 1,000 a second, each sent to the window as the
    // view passes it on, each measured to the touch move handed to the library.
    QTest::keyPress(view, Qt::Key_Q);
    const QPoint centre = view->mapToGlobal(
        QPoint(crosshair->x() + crosshair->width() / 2, crosshair->y() + crosshair->height() / 2));
    Figures moveSent;
    int sent = 0;
    touchMoves = 0;
    QElapsedTimer lookClock;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(1);
    QEventLoop lookLoop;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        // Catch up with the wall clock: one move per elapsed millisecond, so the rate is held even
        // when a timer tick comes late.
        const qint64 due = std::min<qint64>(kMoves, lookClock.elapsed() + 1);
        while (sent < due) {
            const QPoint global = centre + QPoint(sent % 2 == 0 ? 3 : -3, sent % 3 == 0 ? 2 : -1);
            QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            const qint64 start = clock.nsecsElapsed();
            const int before = touchMoves;
            QCoreApplication::sendEvent(window, &move);
            moveSent.add(touchMoves > before ? double(lastTouchNs - start) / 1e6 : -1);
            ++sent;
        }
        if (sent >= kMoves) {
            lookLoop.quit();
        }
    });
    lookClock.start();
    pace.start();
    lookLoop.exec();
    const double lookSeconds = lookClock.elapsed() / 1000.0;
    pace.stop();
    QTest::keyPress(view, Qt::Key_Q);

    // The largest scheme allowed, saved and applied with the window's button over and over (each
    // apply deletes the keys before it); then a stranger's 3,800-key scheme given to the editor's
    // loader as the button gives it the saved one (it cannot be saved on this computer).
    KeyMapMode* mode = window->keyMapMode();
    if (!LocalSchemeStore::write(largestScheme(SchemeFormat::kMaxKeys - 2))) {
        return fail("the largest scheme could not be saved");
    }
    const long residentBefore = residentKiB();
    mode->onApplyKeyBindingBtnClicked();
    idle(kPauseMs);
    const long residentFirst = residentKiB();
    int largestKeys = 0;
    Figures largest;
    largest.values = applyTimes(
        window, [mode] { mode->onApplyKeyBindingBtnClicked(); }, &largestKeys);
    const long residentLater = residentKiB();
    const QJsonObject stranger = QJsonDocument::fromJson(largestScheme(3800).toUtf8()).object();
    int hostileKeys = 0;
    Figures hostile;
    hostile.values = applyTimes(
        window, [mode, &stranger] { mode->editor()->loadScheme(stranger, true); }, &hostileKeys);

    std::printf("bench_keymap: mapped keys on the device window (loopback, %dx%d stream, %d presses after %d "
                "warm-up; %d look moves in %.2f s)\n\n",
                stream.width(), stream.height(), kPresses, kWarmUp, kMoves, lookSeconds);
    std::printf(
        "| figure (ms)                                  | median  | p99     | max     | n / missed   | "
        "goal                   |\n");
    std::printf(
        "|----------------------------------------------|---------|---------|---------|--------------|"
        "------------------------|\n");
    printRow("key press -> touch handed to the library", keySent, "median <= 1 ms");
    printRow("key press -> painted frame with the touch", keyPainted, "median as mouse, <= 12");
    printRow("mouse press -> painted frame (comparison)", mousePainted, "<= 12 ms");
    printRow("crosshair move -> touch move handed over", moveSent, "median <= 1, none lost");
    printRow("apply the largest scheme -> painted", largest, "max < 100 ms");
    printRow("load 3,800-key scheme (refused) -> painted", hostile, "max < 100 ms");
    std::printf(
        "(the largest scheme: %d keys on the view, %+ld KiB resident after the first apply, %+ld KiB after "
        "%d more; the 3,800-key one left %d keys)\n",
        largestKeys, residentFirst - residentBefore, residentLater - residentFirst, kApplies, hostileKeys);
    benchreport::figure("keymap.apply_largest_scheme.max", benchreport::percentile(largest.values, 1.0), "ms",
                        "<100");
    benchreport::figure("keymap.key_to_painted.p50", benchreport::percentile(keyPainted.values, 0.5), "ms",
                        "<=12");
    benchreport::figure("keymap.key_to_library.p50", benchreport::percentile(keySent.values, 0.5), "ms",
                        "<=1", 3);
    benchreport::warnIfBusy("bench_keymap");
    std::printf("(look moves: %d sent at 1,000/s, %d touch moves; a missed move is one that gave no touch)\n",
                sent, touchMoves);

    delete window;
    cloud.stop();
    return 0;
}
