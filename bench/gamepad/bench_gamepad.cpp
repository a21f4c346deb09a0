// A game controller's stick on the single-device window, measured where the user meets it: the left
// stick of SDL's virtual controller, held over the walking pad, moved between two positions; from
// the moment the controller's state changes to
// - the touch move handed to the streaming library (the send queue its network thread writes to
//   the device), and
// - the device holding that touch: its received events are read over the developer endpoint until
//   the move is there, so each figure is an upper bound by one loopback request.
// The controller is polled by the client as in use (GamepadSource::kPollMs); the local cloud runs
// as its own process on loopback.

#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliarykey.h"
#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/padplay.h"
#include "keymap/schemeformat.h"
#include "platform/gamepadsource.h"
#include "platform/virtualgamepad.h"
#include "session/keymapmode.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/deviceevents.h"
#include "support/devicewindow.h"
#include "support/webtestenvironment.h"

#include "benchreport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kSamples = 200;
// Moves made through the same loop before the counted ones and left out of both figures, so the
// loop runs 220 times for 200 samples.
constexpr int kWarmUp = 20;
// Upper limit for each of three waits: the window becoming active, the controller being seen, and
// a single move reaching the device.
constexpr int kWaitMs = 3000;
constexpr int kPauseMs = 20;
const QString kServiceId = QStringLiteral("100001");

// Waits by running the event loop, not by sleeping, so timers and signals on this thread are still
// served during the pause.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Returns the exit code, so main can report and leave in one statement; stderr keeps the message
// out of the table on stdout.
int fail(const char* what)
{
    std::fprintf(stderr, "bench_gamepad: %s\n", what);
    return 1;
}

// The percentiles cover the answered moves only. Missed ones appear just as a count, so n and
// missed together make kSamples.
void printRow(const char* name, const std::vector<double>& values, int misses, const char* goal)
{
    std::printf("| %-41s | %7.3f | %7.3f | %7.3f | %4zu / %-5d | %-16s |\n", name,
                benchreport::percentile(values, 0.5), benchreport::percentile(values, 0.99),
                benchreport::percentile(values, 1.0), values.size(), misses, goal);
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
    DevDevice device(cloud.baseUrl(), DevDevice::padCodes(cloud.baseUrl()).value(kServiceId));

    QPointer<SingleController> window = new SingleController;
    if (!devicewindow::startForMeasuring(window, kServiceId, 30000)) {
        return fail("the device window did not stream");
    }
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, kWaitMs)) {
        return fail("the device window did not become active");
    }
    // The walking pad alone, on blank wallpaper.
    QVector<SchemeFormat::Key> keys(1);
    keys[0] = {Walking, QString(), 150, 470, QString(), SchemeFormat::kDefaultMouseDpi};
    QJsonObject scheme{{QStringLiteral("config"), SchemeFormat::toText(keys)},
                       {QStringLiteral("screen_orientation"), 0}};
    window->keyMapMode()->editor()->loadScheme(scheme, true);
    // The pad is needed for its position: the touch expected on the device is worked out from its
    // centre.
    KaAuxiliaryKey* pad = window->keyMapMode()->manager()->walkingKey();
    if (pad == nullptr) {
        return fail("the walking pad was not made");
    }

    VirtualGamepad controller;
    QElapsedTimer waited;
    waited.start();
    // Pausing through idle() keeps the event loop turning while the source looks for the
    // controller; a plain sleep would hold it up.
    while (!GamepadSource::shared()->isConnected() && waited.elapsed() < kWaitMs) {
        idle(5);
    }
    if (!GamepadSource::shared()->isConnected()) {
        return fail("the virtual controller was not seen");
    }

    QElapsedTimer clock;
    clock.start();
    // When the view last sent a move, on the same clock as each sample's start. It is not reset
    // between samples: comparing it with the start tells whether a move belongs to the current
    // one.
    qint64 lastMoveNs = -1;
    QObject::connect(window->videoView(), &VideoView::touchEvent,
                     [&](int action, QVector<int>&, QVector<int>&) {
                         if (action == 2) {
                             lastMoveNs = clock.nsecsElapsed();
                         }
                     });

    const QSize stream = window->streamController()->videoSize();
    // The pad's position is a share of the picture, so it is scaled to stream pixels, the unit in
    // which the device's touches are compared below.
    const QPoint centre(int(stream.width() * pad->relX()), int(stream.height() * pad->relY()));
    // Hold the stick to one side first: the finger is down before the first sample.
    controller.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    idle(200);

    std::vector<double> toLibrary;
    std::vector<double> toDevice;
    int libraryMisses = 0;
    int deviceMisses = 0;
    for (int i = 0; i < kWarmUp + kSamples; ++i) {
        const bool measured = i >= kWarmUp;
        // A random 20 to 39 ms, so that the stick changes do not keep falling at the same point of
        // the polling period.
        idle(kPauseMs + QRandomGenerator::global()->bounded(kPauseMs));
        // The same two positions come round every second sample, so a move left from an earlier
        // one would match at once and give a false, short time.
        device.clearEvents();
        // Alternating makes every sample a real change. The stick is already held at 16384, so
        // sample 0 goes to 29491.
        const int value = i % 2 == 0 ? 29491 : 16384; // 0.9 and 0.5 of the travel
        // The stick's share of its travel times the pad's reach, added to the centre. If the reach
        // were 100 pixels, 29491 would give centre + 90 and 16384 centre + 50.
        const int expectedX = centre.x() + int(double(value) / 32767.0 * PadPlay::kReach);
        const qint64 start = clock.nsecsElapsed();
        controller.setAxis(SDL_CONTROLLER_AXIS_LEFTX, value);
        bool seen = false;
        double deviceMs = -1;
        while (!seen && clock.nsecsElapsed() - start < qint64(kWaitMs) * 1000000) {
            // Handles what is due and returns without waiting, so the device is asked again
            // straight away. Without it, this loop would leave the thread's timers and signals
            // unserved.
            QCoreApplication::processEvents();
            seen = deviceevents::hasEvent(
                device.events(), QStringLiteral("touch"), [&](const QJsonObject& event) {
                    const QJsonObject p = event.value(QStringLiteral("pointers")).toArray().at(0).toObject();
                    // Action 2 is a move. One pixel of slack absorbs rounding on the way; y is not
                    // compared, as only the horizontal axis changes.
                    return event.value(QStringLiteral("action")).toInt() == 2 &&
                           qAbs(p.value(QStringLiteral("x")).toInt() - expectedX) <= 1;
                });
            if (seen) {
                deviceMs = double(clock.nsecsElapsed() - start) / 1e6;
            }
        }
        if (!measured) {
            continue;
        }
        // An older time means the view sent no move for this sample. If it sent several, the
        // latest one counts.
        if (lastMoveNs >= start) {
            toLibrary.push_back(double(lastMoveNs - start) / 1e6);
        } else {
            ++libraryMisses;
        }
        // Still -1 when the wait ran out before the device held the move.
        if (deviceMs >= 0) {
            toDevice.push_back(deviceMs);
        } else {
            ++deviceMisses;
        }
    }
    controller.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);

    std::printf("bench_gamepad: left stick over the walking pad (loopback, %dx%d stream, %d moves after %d "
                "warm-up, polled every %d ms)\n\n",
                stream.width(), stream.height(), kSamples, kWarmUp, GamepadSource::kPollMs);
    std::printf(
        "| figure (ms)                               | median  | p99     | max     | n / missed   | goal  "
        "           |\n");
    std::printf(
        "|-------------------------------------------|---------|---------|---------|--------------|-------"
        "-----------|\n");
    printRow("stick move -> touch handed to the library", toLibrary, libraryMisses, "-");
    printRow("stick move -> touch held by the device", toDevice, deviceMisses, "median <= 5 ms");
    benchreport::figure("gamepad.stick_to_library.p50", benchreport::percentile(toLibrary, 0.5), "ms", "-",
                        3);
    benchreport::figure("gamepad.stick_to_device.p50", benchreport::percentile(toDevice, 0.5), "ms", "<=5",
                        3);
    benchreport::figure("gamepad.stick_to_device.p99", benchreport::percentile(toDevice, 0.99), "ms", "-", 3);
    benchreport::warnIfBusy("bench_gamepad");

    // The window goes first, while the cloud it streams from still runs and the locals its touch
    // handler refers to still exist.
    delete window;
    cloud.stop();
    // Slow or missed moves show only in the printed figures; a non-zero exit comes from a failed
    // set-up step.
    return 0;
}
