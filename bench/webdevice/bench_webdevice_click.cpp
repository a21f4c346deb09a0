// Input-to-display latency of the web device window: from a mouse press on the device page's screen
// to the moment the page presents the first picture that shows the simulated device's touch mark
// under the pressed point (timed inside the page on the same wall clock). The press travels as a
// touch message over the local cloud's web stream; the picture comes back over it, once as the
// device's H.264 played through Media Source Extensions (a <video>; the moment is the engine's
// video frame callback) and once as JPEG pictures drawn on a canvas. Compare with
// bench_input_to_paint, the native window's figure.

#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/webtest.h"
#include "support/webtestenvironment.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "web/websinglecontroller.h"

#include "benchreport.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QWebEnginePage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using webtest::evalJs;

namespace {

constexpr int kPresses = 100;
constexpr int kWarmUpPresses = 5;
constexpr int kWaitMs = 3000;
constexpr int kPauseMs = 80;

// Records, in the page, when a presented picture first shows (or no longer shows) the touch mark at
// the target device pixel: kavioProbe.at, in wall-clock milliseconds. The screen is a canvas (JPEG)
// or a video (H.264), whose picture is read through a one-pixel canvas. For the parts of the time
// it also records when the page got the press (downAt) and, for H.264, when the last fragment
// before the picture with the mark reached the player (dataAt).
const char* const kProbeScript = R"(
window.kavioProbe = {x: 0, y: 0, mark: true, at: 0, downAt: 0, lastData: 0, dataAt: 0,
                     pixel: document.createElement('canvas')};
window.kavioProbe.pixel.width = 1;
window.kavioProbe.pixel.height = 1;
window.kavioProbe.now = function () { return performance.timeOrigin + performance.now(); };
window.addEventListener('pointerdown', function () { kavioProbe.downAt = kavioProbe.now(); }, true);
if (Kavio.MsePlayer && !Kavio.MsePlayer.prototype.timedAppend) {
  Kavio.MsePlayer.prototype.timedAppend = Kavio.MsePlayer.prototype.append;
  Kavio.MsePlayer.prototype.append = function (data) {
    kavioProbe.lastData = kavioProbe.now();
    return this.timedAppend(data);
  };
}
window.kavioPaintProbe = function (screen) {
  var p = window.kavioProbe;
  if (p.at) { return; }
  var d;
  if (screen.tagName === 'VIDEO') {
    var c = p.pixel.getContext('2d');
    c.drawImage(screen, p.x, p.y, 1, 1, 0, 0, 1, 1);
    d = c.getImageData(0, 0, 1, 1).data;
  } else {
    d = screen.getContext('2d').getImageData(p.x, p.y, 1, 1).data;
  }
  var isMark = d[0] > 200 && d[1] < 90 && d[2] > 200;
  if (isMark === p.mark) { p.at = p.now(); p.dataAt = p.lastData; }
};
true)";

double nowMs()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

int fail(const char* what)
{
    std::fprintf(stderr, "bench_webdevice_click: %s\n", what);
    return 1;
}

struct Run
{
    QString video;
    bool ok = false;
    std::vector<double> latencies;
    int misses = 0;
    // Parts of the measured presses: press -> the page's pointerdown; pointerdown -> the fragment
    // with the mark at the player (H.264); that fragment -> presented.
    std::vector<double> toPage;
    std::vector<double> pageToData;
    std::vector<double> dataToShown;
};

// Opens the web device window with the page playing `video` ("h264" or "jpeg"), measures the
// presses and closes the window again.
Run measure(KaMainWindowJsApi* bridge, KaWebContainer* main, const QString& video)
{
    Run run;
    run.video = video;
    evalJs(main->webView()->page(),
           QStringLiteral("localStorage.setItem('devicePageVideo', '%1'); true").arg(video));
    StreamingData device;
    device.serviceId = QStringLiteral("100001");
    device.aliasName = QStringLiteral("bench");
    bridge->onOpenWebSingleController(device);
    QPointer<WebSingleController> window = bridge->webDeviceWindow(device.serviceId);
    if (!window) {
        fail("the web device window did not open");
        return run;
    }
    QWebEnginePage* page = window->webContainer()->webView()->page();
    if (!QTest::qWaitFor(
            [&] {
                return evalJs(page, QStringLiteral("!!window.Kavio && Kavio.devicePage.stats.frames > 0 && "
                                                   "Kavio.devicePage.stats.video === '%1'")
                                        .arg(video))
                    .toBool();
            },
            30000)) {
        fail("the device page did not stream");
        delete window;
        return run;
    }
    run.ok = true;
    QWidget* target = window->webContainer()->webView()->focusProxy();
    const QVariantMap rect =
        evalJs(page, QStringLiteral(
                         "(function(){var r=document.getElementById('device-screen').getBoundingClientRect();"
                         "return {l:r.left,t:r.top,w:r.width,h:r.height};})()"))
            .toMap();
    const double left = rect.value(QStringLiteral("l")).toDouble();
    const double top = rect.value(QStringLiteral("t")).toDouble();
    const double width = rect.value(QStringLiteral("w")).toDouble();
    const double height = rect.value(QStringLiteral("h")).toDouble();
    evalJs(page, QString::fromLatin1(kProbeScript));

    auto* random = QRandomGenerator::global();
    for (int i = 0; i < kWarmUpPresses + kPresses; ++i) {
        // Blank wallpaper between the app icons and the navigation bar: a tap there opens nothing.
        const QPoint p(int(left + width * (0.15 + 0.7 * random->generateDouble())),
                       int(top + height * (0.74 + 0.1 * random->generateDouble())));
        const int x = int(720.0 * (p.x() + 0.5 - left) / width);
        const int y = int(1280.0 * (p.y() + 0.5 - top) / height);
        for (const bool mark : {true, false}) {
            evalJs(page,
                   QStringLiteral("kavioProbe.x=%1; kavioProbe.y=%2; kavioProbe.mark=%3; kavioProbe.at=0; "
                                  "kavioProbe.downAt=0; true")
                       .arg(x)
                       .arg(y)
                       .arg(mark ? "true" : "false"));
            QTest::qWait(kPauseMs + random->bounded(kPauseMs));
            const double start = nowMs();
            if (mark) {
                QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, p);
            } else {
                QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, p);
            }
            double at = 0;
            (void)QTest::qWaitFor(
                [&] {
                    at = evalJs(page, QStringLiteral("kavioProbe.at")).toDouble();
                    return at > 0;
                },
                kWaitMs);
            if (mark && i >= kWarmUpPresses) {
                if (at > 0) {
                    run.latencies.push_back(at - start);
                    const QVariantMap parts =
                        evalJs(page, QStringLiteral("({down: kavioProbe.downAt, data: kavioProbe.dataAt})"))
                            .toMap();
                    const double down = parts.value(QStringLiteral("down")).toDouble();
                    const double data = parts.value(QStringLiteral("data")).toDouble();
                    if (down > 0) {
                        run.toPage.push_back(down - start);
                    }
                    if (down > 0 && data > down) {
                        run.pageToData.push_back(data - down);
                        run.dataToShown.push_back(at - data);
                    }
                } else {
                    ++run.misses;
                }
            }
        }
    }

    delete window;
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    WebTestEnvironment environment(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kavio.*.debug=false\nkavio.*.info=false"));

    DevCloudProcess cloud;
    const cloudsignin::Session session = cloudsignin::start(cloud, cloudsignin::Client::PointedAt);
    if (!session.ok()) {
        return fail(qPrintable(session.error));
    }

    // The main page with its bridge; the device page finds the session in the shared local storage.
    auto* main = new KaWebContainer;
    auto* bridge = new KaMainWindowJsApi(main->webView());
    main->setJsApi(bridge);
    main->resize(1000, 720);
    main->show();
    if (!webtest::loadAndWait(main->webView()->page(), QUrl(QStringLiteral("qrc:/html/kavio/index.html")))) {
        return fail("the main page did not load");
    }
    // A session stored by an earlier run is refused by this cloud, and the page then clears the
    // stored session: the new one is stored only once the page shows its sign-in.
    if (!QTest::qWaitFor(
            [&] {
                return evalJs(main->webView()->page(),
                              QStringLiteral("!!document.getElementById('login-submit')"))
                    .toBool();
            },
            30000)) {
        return fail("the main page did not show its sign-in");
    }
    evalJs(main->webView()->page(),
           QStringLiteral(
               "localStorage.setItem('accessToken', '%1'); localStorage.setItem('loginId', '%2'); true")
               .arg(session.accessToken, session.loginId));

    const std::vector<Run> runs = {measure(bridge, main, QStringLiteral("h264")),
                                   measure(bridge, main, QStringLiteral("jpeg"))};
    std::printf("bench_webdevice_click: mouse press on the web device page -> first picture presented\n"
                "with the touch mark (page and cloud web stream over loopback)\n");
    std::printf("| figure                                 | H.264 (MSE)       | JPEG              |\n");
    std::printf("|----------------------------------------|-------------------|-------------------|\n");
    // A value of 0 is a part not measured for that stream (the fragment's arrival, for JPEG).
    const auto cell = [](double value) {
        return value > 0 ? QString::asprintf("%14.2f ms", value) : QStringLiteral("%1").arg("-", 17);
    };
    const auto row = [&runs, &cell](const char* name, double (*value)(const Run&)) {
        std::printf("| %-38s | %s | %s |\n", name, qPrintable(cell(value(runs[0]))),
                    qPrintable(cell(value(runs[1]))));
    };
    row("press -> painted mark, median",
        [](const Run& r) { return benchreport::percentile(r.latencies, 0.5); });
    row("press -> painted mark, p99",
        [](const Run& r) { return benchreport::percentile(r.latencies, 0.99); });
    row("press -> painted mark, min", [](const Run& r) {
        return r.latencies.empty() ? 0.0 : *std::min_element(r.latencies.begin(), r.latencies.end());
    });
    row("press -> painted mark, max", [](const Run& r) {
        return r.latencies.empty() ? 0.0 : *std::max_element(r.latencies.begin(), r.latencies.end());
    });
    row("  press -> page's pointerdown, median",
        [](const Run& r) { return benchreport::percentile(r.toPage, 0.5); });
    row("  pointerdown -> fragment, median",
        [](const Run& r) { return benchreport::percentile(r.pageToData, 0.5); });
    row("  fragment -> presented, median",
        [](const Run& r) { return benchreport::percentile(r.dataToShown, 0.5); });
    for (const Run& run : runs) {
        std::printf("| %s: presses measured / without a mark in %d ms: %zu / %d%s\n", qPrintable(run.video),
                    kWaitMs, run.latencies.size(), run.misses, run.ok ? "" : " (the page did not stream)");
    }
    for (const Run& run : runs) {
        const std::string name = "webdevice.press_to_painted." + run.video.toStdString();
        benchreport::figure(name + ".p50", benchreport::percentile(run.latencies, 0.5), "ms", "-");
        benchreport::figure(name + ".p99", benchreport::percentile(run.latencies, 0.99), "ms", "-");
    }
    benchreport::warnIfBusy("bench_webdevice_click");
    delete main;
    return runs[0].ok && runs[1].ok ? 0 : 1;
}
