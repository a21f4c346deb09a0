// Macro replay timing on the single-device window, measured where the user meets it: a macro of
// drags (a press, moves 8 to 33 ms apart, a release) and pauses is replayed three times in a row at
// normal speed, and each step's arrival at the simulated device (its own clock) is compared with
// the step's recorded time after the replay's first step. The local cloud runs as its own process
// on loopback.

#include "session/macrocontrol.h"
#include "session/macroformat.h"
#include "session/macroplayer.h"
#include "session/singlecontroller.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/devicewindow.h"
#include "support/webtestenvironment.h"

#include "benchreport.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDrags = 24;
constexpr int kRuns = 3;
constexpr int kWaitMs = 30000;

int fail(const char* what)
{
    std::fprintf(stderr, "bench_macro: %s\n", what);
    return 1;
}

// Drags on the home screen's blank wallpaper, with fixed-seed pauses and move intervals.
Macro buildMacro()
{
    QRandomGenerator random(29);
    Macro macro;
    macro.name = QStringLiteral("bench");
    qint64 at = 0;
    for (int d = 0; d < kDrags; ++d) {
        QPointF p(0.2 + 0.6 * random.generateDouble(), 0.7 + 0.1 * random.generateDouble());
        const int moves = 4 + random.bounded(8);
        for (int m = 0; m <= moves; ++m) {
            MacroStep step;
            step.atMs = at;
            step.action = m == 0 ? 0 : 2;
            p += QPointF(0.004, 0.003);
            step.points = {p};
            macro.steps.append(step);
            at += 8 + random.bounded(26);
        }
        MacroStep release;
        release.atMs = at;
        release.action = 1;
        macro.steps.append(release);
        at += 40 + random.bounded(120);
    }
    macro.durationMs = at;
    return macro;
}

// Plays and runs the event loop itself until the replay ends (true) or kWaitMs passed.
bool playOut(MacroControl* macros, const Macro& macro, int times)
{
    if (!macros->play(macro, times, 1.0)) {
        return false;
    }
    QEventLoop loop;
    QObject::connect(macros->player(), &MacroPlayer::playingChanged, &loop, [&loop](bool on) {
        if (!on) {
            loop.quit();
        }
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !macros->isPlaying();
}

QJsonArray touches(const QJsonArray& events)
{
    QJsonArray list;
    for (const QJsonValue& value : events) {
        if (value.toObject().value(QStringLiteral("type")).toString() == QLatin1String("touch")) {
            list.append(value);
        }
    }
    return list;
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    WebTestEnvironment environment(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kavio.*.debug=false\nkavio.*.info=false"));
    benchreport::warnIfBusy("bench_macro");

    DevCloudProcess cloud;
    const cloudsignin::Session session = cloudsignin::start(cloud, cloudsignin::Client::SignedIn);
    if (!session.ok()) {
        return fail(qPrintable(session.error));
    }
    QPointer<SingleController> window = new SingleController;
    if (!devicewindow::startForMeasuring(window, QStringLiteral("100001"), kWaitMs)) {
        return fail("the device window did not stream");
    }
    DevDevice device(cloud.baseUrl(), window->device().padCode);
    MacroControl* macros = window->macros();
    const Macro macro = buildMacro();

    // One run to warm up the paths, then the measured runs.
    if (!playOut(macros, macro, 1)) {
        return fail("the warm-up replay did not end");
    }
    idle(300);
    device.clearEvents();
    if (!playOut(macros, macro, kRuns)) {
        return fail("the replay did not end");
    }
    const int expected = macro.steps.size() * kRuns;
    QJsonArray received;
    for (int i = 0; i < 100 && received.size() < expected; ++i) {
        idle(50);
        received = touches(device.events());
    }
    if (received.size() != expected) {
        return fail(
            qPrintable(QStringLiteral("the device got %1 touches of %2").arg(received.size()).arg(expected)));
    }

    std::vector<double> errors;
    const double first = received.at(0).toObject().value(QStringLiteral("receivedUs")).toDouble();
    for (int i = 0; i < received.size(); ++i) {
        const int run = i / macro.steps.size();
        const MacroStep& step = macro.steps.at(i % macro.steps.size());
        const double recordedUs = double(run * macro.durationMs + step.atMs) * 1000.0;
        const double arrivedUs =
            received.at(i).toObject().value(QStringLiteral("receivedUs")).toDouble() - first;
        errors.push_back(std::fabs(arrivedUs - recordedUs) / 1000.0);
    }
    std::printf("bench_macro: %zu steps in %d runs of %.1f s\n", errors.size(), kRuns,
                macro.durationMs / 1000.0);
    benchreport::figure("macro_replay_step_error_p50", benchreport::percentile(errors, 0.5), "ms", "<=10", 3);
    benchreport::figure("macro_replay_step_error_p99", benchreport::percentile(errors, 0.99), "ms", "<=10",
                        3);
    benchreport::figure("macro_replay_step_error_max", benchreport::percentile(errors, 1.0), "ms", "-", 3);
    delete window;
    return 0;
}
