// Input-to-display latency of the web device window: from a mouse press on the device page's screen
// to the first moment the window, as the display server shows it, has the simulated device's touch
// mark under the pressed point (the window's pixels read back from the server after each paint of
// the web view, as bench_input_to_paint reads the native window's). A second figure stamps the
// same moment inside the page (on the same wall clock): when the page drew, or the engine
// presented, the first picture with the mark; the two differ by what the engine takes to bring a
// drawn picture to the window. The press travels as a touch message over the local cloud's web
// stream; the picture comes back over it, once for each way the page has of showing the screen in
// this engine: the device's H.264 decoded with WebCodecs (where the engine has VideoDecoder), the
// same H.264 played through Media Source Extensions (a <video>; the page's moment is the engine's
// video frame callback), and JPEG pictures drawn on a canvas. The engine runs as in the client (no
// OpenGL in the window system's integration); QTWEBENGINE_CHROMIUM_FLAGS adds flags of the engine
// to try. Compare with bench_input_to_paint, the native window's figure.

#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/framecompare.h"
#include "support/paintwatcher.h"
#include "support/webtest.h"
#include "support/webtestenvironment.h"
#include "support/windowpixels.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "web/softwarerendering.h"
#include "web/websinglecontroller.h"

#include "benchreport.h"

#include <QApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using webtest::evalJs;

namespace {

constexpr int kPresses = 100;
constexpr int kWarmUpPresses = 5;
constexpr int kWaitMs = 3000;
constexpr int kPauseMs = 80;
constexpr int kIdleMs = 3000;

// The page's ways of showing the screen, in the order measured, with the names the table shows.
const std::vector<std::pair<QString, const char*>> kPaths = {{QStringLiteral("webcodecs"), "WebCodecs"},
                                                             {QStringLiteral("mse"), "H.264 (MSE)"},
                                                             {QStringLiteral("jpeg"), "JPEG"}};

// Records, in the page, when a picture with (or without) the touch mark at the target device pixel
// was first drawn or presented: kavioProbe.at, in wall-clock milliseconds. Nothing reads the screen
// itself back (that would make the engine draw the whole picture on the page's thread at once and
// hold the page for it): a JPEG picture is read from its decoded bitmap before the page draws it
// (one pixel drawn on a canvas of its own), a WebCodecs frame from a copy of its 2 x 2 pixels
// around the target (its YUV planes, converted here), and the stamp is when the page drew the
// picture or handed the frame to its video; a video (Media Source Extensions) is read through a
// one-pixel canvas as the engine presents each picture. For the parts of the time it also records
// when the page got the press (downAt) and, for H.264, when the last fragment before the picture
// with the mark reached the player (dataAt).
const char* const kProbeScript = R"(
window.kavioProbe = {x: 0, y: 0, mark: true, at: 0, downAt: 0, lastData: 0, dataAt: 0,
                     pixel: document.createElement('canvas')};
window.kavioProbe.pixel.width = 1;
window.kavioProbe.pixel.height = 1;
window.kavioProbe.now = function () { return performance.timeOrigin + performance.now(); };
window.kavioProbe.isMark = function (r, g, b) { return r > 200 && g < 90 && b > 200; };
window.addEventListener('pointerdown', function () { kavioProbe.downAt = kavioProbe.now(); }, true);
if (!window.probedCreateImageBitmap) {
  window.probedCreateImageBitmap = window.createImageBitmap;
  window.createImageBitmap = function (source) {
    return window.probedCreateImageBitmap(source).then(function (bitmap) {
      var p = window.kavioProbe;
      var c = p.pixel.getContext('2d');
      c.drawImage(bitmap, p.x, p.y, 1, 1, 0, 0, 1, 1);
      var d = c.getImageData(0, 0, 1, 1).data;
      p.bitmapMark = p.isMark(d[0], d[1], d[2]);
      return bitmap;
    });
  };
}
[Kavio.MsePlayer, Kavio.CodecPlayer].forEach(function (Player) {
  if (Player && !Player.prototype.timedAppend) {
    Player.prototype.timedAppend = Player.prototype.append;
    Player.prototype.append = function (data) {
      kavioProbe.lastData = kavioProbe.now();
      return this.timedAppend(data);
    };
  }
});
if (Kavio.CodecPlayer && !Kavio.CodecPlayer.prototype.probedDraw) {
  Kavio.CodecPlayer.prototype.probedDraw = Kavio.CodecPlayer.prototype.draw;
  Kavio.CodecPlayer.prototype.draw = function (decoder, frame) {
    var p = window.kavioProbe;
    var copy = null;
    if (!p.at && decoder === this.decoder && (frame.format === 'I420' || frame.format === 'NV12')) {
      copy = frame.clone();
    }
    var wanted = {x: p.x, y: p.y, mark: p.mark};
    var data = p.lastData;
    var shown = this.frames;
    this.probedDraw(decoder, frame);
    if (copy && this.frames === shown) { copy.close(); copy = null; }
    if (!copy) { return; }
    var drawn = p.now();
    var rect = {x: wanted.x & ~1, y: wanted.y & ~1, width: 2, height: 2};
    var bytes = new Uint8Array(copy.allocationSize({rect: rect}));
    var format = copy.format;
    copy.copyTo(bytes, {rect: rect}).then(function (planes) {
      var luma = bytes[planes[0].offset + (wanted.y & 1) * planes[0].stride + (wanted.x & 1)] - 16;
      var u = bytes[planes[1].offset] - 128;
      var v = format === 'NV12' ? bytes[planes[1].offset + 1] - 128 : bytes[planes[2].offset] - 128;
      var r = 1.164 * luma + 1.596 * v, g = 1.164 * luma - 0.392 * u - 0.813 * v, b = 1.164 * luma + 2.017 * u;
      if (!p.at && p.x === wanted.x && p.y === wanted.y && p.mark === wanted.mark &&
          p.isMark(r, g, b) === wanted.mark) {
        p.at = drawn; p.dataAt = data;
      }
    }, function () {}).then(function () { copy.close(); });
  };
}
window.kavioPaintProbe = function (screen) {
  var p = window.kavioProbe;
  var path = Kavio.devicePage.stats.path;
  if (p.at || path === 'webcodecs') { return; }
  var mark = p.bitmapMark;
  if (path === 'mse') {
    var c = p.pixel.getContext('2d');
    c.drawImage(screen, p.x, p.y, 1, 1, 0, 0, 1, 1);
    var d = c.getImageData(0, 0, 1, 1).data;
    mark = p.isMark(d[0], d[1], d[2]);
  }
  if (mark === p.mark) { p.at = p.now(); p.dataAt = p.lastData; }
};
true)";

double nowMs()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

// CPU time (user + system) the client's processes have used so far: this one and the web engine's
// below it, without the local cloud (skip). Seconds.
double clientCpuSeconds(qint64 skip)
{
    double ticks = 0;
    for (pid_t pid : benchreport::processTree(pid_t(QCoreApplication::applicationPid()), pid_t(skip))) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // After the command's closing parenthesis: state is field 3; utime and stime are 14 and 15.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::vector<std::string> fields;
        size_t at = close + 2;
        while (at < stat.size() && fields.size() < 13) {
            const size_t space = stat.find(' ', at);
            fields.push_back(stat.substr(at, space - at));
            at = space == std::string::npos ? stat.size() : space + 1;
        }
        if (fields.size() == 13) {
            ticks += std::stod(fields[11]) + std::stod(fields[12]);
        }
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

int fail(const char* what)
{
    std::fprintf(stderr, "bench_webdevice_click: %s\n", what);
    return 1;
}

bool shownMark(QWidget* view, const QPoint& pos)
{
    const QColor shown = windowpixels::shownColour(view, pos);
    return shown.isValid() && framecompare::isTouchMarker(shown);
}

// Runs the event loop until the window shows (present) or no longer shows the mark at pos of view,
// checking after every paint of view. Returns the wall-clock time of the paint that showed it, or
// 0 after kWaitMs.
double waitForWindow(QWidget* view, const QPoint& pos, bool present)
{
    if (shownMark(view, pos) == present) {
        return nowMs();
    }
    QEventLoop loop;
    double at = 0;
    PaintWatcher watcher(view, [&] {
        if (at == 0 && shownMark(view, pos) == present) {
            at = nowMs();
            loop.quit();
        }
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return at;
}

struct Run
{
    QString path;
    const char* name = "";
    bool ok = false;
    std::vector<double> window; // press -> the window's pixels show the mark
    std::vector<double> page;   // press -> the page drew or presented it
    int misses = 0;
    // Parts of the measured presses: press -> the page's pointerdown; pointerdown -> the fragment
    // with the mark at the player (H.264); that fragment -> drawn in the page; drawn in the page ->
    // in the window's pixels.
    std::vector<double> toPage;
    std::vector<double> pageToData;
    std::vector<double> dataToShown;
    std::vector<double> pageToWindow;
    // The client's processes' CPU, per cent of one core: with the screen still and no input, and
    // over the presses.
    double idleCpu = 0;
    double pressCpu = 0;
};

double minOf(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

double maxOf(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// Opens the web device window with the page showing the screen the `path` way, measures the
// presses and closes the window again. A run whose page picked another way (the engine lacks
// this one) is not ok.
Run measure(KaMainWindowJsApi* bridge, KaWebContainer* main, const QString& path, qint64 cloudPid)
{
    Run run;
    run.path = path;
    evalJs(main->webView()->page(),
           QStringLiteral("localStorage.setItem('devicePageVideo', '%1'); true").arg(path));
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
    // No script runs in the page before its document is there: a script run into the empty
    // document that precedes it leaves Qt 6's engine without VideoDecoder in the page.
    QSignalSpy loaded(window->webContainer()->webView(), &QWebEngineView::loadFinished);
    if (!loaded.wait(30000)) {
        fail("the device page did not load");
        delete window;
        return run;
    }
    if (!QTest::qWaitFor(
            [&] {
                return evalJs(page, QStringLiteral("!!window.Kavio && Kavio.devicePage.stats.frames > 0"))
                    .toBool();
            },
            30000)) {
        fail("the device page did not stream");
        delete window;
        return run;
    }
    if (evalJs(page, QStringLiteral("Kavio.devicePage.stats.path")).toString() != path) {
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

    double cpuFrom = clientCpuSeconds(cloudPid);
    QTest::qWait(kIdleMs);
    run.idleCpu = 100.0 * (clientCpuSeconds(cloudPid) - cpuFrom) / (kIdleMs / 1000.0);
    cpuFrom = clientCpuSeconds(cloudPid);
    const double pressesFrom = nowMs();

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
            const double shown = waitForWindow(target, p, mark);
            double at = 0;
            (void)QTest::qWaitFor(
                [&] {
                    at = evalJs(page, QStringLiteral("kavioProbe.at")).toDouble();
                    return at > 0;
                },
                shown > 0 ? kWaitMs : 0);
            if (!mark || i < kWarmUpPresses) {
                continue;
            }
            if (shown == 0) {
                ++run.misses;
                continue;
            }
            run.window.push_back(shown - start);
            if (at > 0) {
                run.page.push_back(at - start);
                run.pageToWindow.push_back(shown - at);
            }
            const QVariantMap parts =
                evalJs(page, QStringLiteral("({down: kavioProbe.downAt, data: kavioProbe.dataAt})")).toMap();
            const double down = parts.value(QStringLiteral("down")).toDouble();
            const double data = parts.value(QStringLiteral("data")).toDouble();
            if (down > 0) {
                run.toPage.push_back(down - start);
            }
            if (at > 0 && down > 0 && data > down) {
                run.pageToData.push_back(data - down);
                run.dataToShown.push_back(at - data);
            }
        }
    }

    run.pressCpu = 100.0 * (clientCpuSeconds(cloudPid) - cpuFrom) / ((nowMs() - pressesFrom) / 1000.0);
    delete window;
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    // As in the client, so the engine composites in software the way it does for a user.
    SoftwareRendering::configure();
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

    std::vector<Run> runs;
    bool failed = false;
    for (const auto& path : kPaths) {
        Run run = measure(bridge, main, path.first, cloud.processId());
        run.name = path.second;
        if (run.ok) {
            runs.push_back(std::move(run));
        } else if (path.first != QLatin1String("webcodecs")) {
            // Every engine has these two; only WebCodecs may be missing.
            std::printf("| %s: the page did not stream this way\n", path.second);
            failed = true;
        }
    }
    evalJs(main->webView()->page(), QStringLiteral("localStorage.removeItem('devicePageVideo'); true"));
    std::printf(
        "bench_webdevice_click: mouse press on the web device page -> the window shows the touch\n"
        "mark (window pixels) and the page drew it (page); page and cloud web stream over loopback\n");
    std::printf("| %-40s |", "figure");
    for (const Run& run : runs) {
        std::printf(" %17s |", run.name);
    }
    std::printf("\n|------------------------------------------|");
    for (size_t i = 0; i < runs.size(); ++i) {
        std::printf("-------------------|");
    }
    std::printf("\n");
    const auto row = [&runs](const char* name, double (*value)(const Run&), const char* unit = "ms") {
        std::printf("| %-40s |", name);
        for (const Run& run : runs) {
            // A value of 0 is a part not measured for that way (the fragment's arrival, for JPEG).
            const double v = value(run);
            std::printf("%s |",
                        v > 0 ? qPrintable(QString::asprintf("%15.2f %2s", v, unit)) : "                 -");
        }
        std::printf("\n");
    };
    row("press -> window shows mark, median",
        [](const Run& r) { return benchreport::percentile(r.window, 0.5); });
    row("press -> window shows mark, p99",
        [](const Run& r) { return benchreport::percentile(r.window, 0.99); });
    row("press -> window shows mark, min", [](const Run& r) { return minOf(r.window); });
    row("press -> window shows mark, max", [](const Run& r) { return maxOf(r.window); });
    row("press -> page drew mark, median", [](const Run& r) { return benchreport::percentile(r.page, 0.5); });
    row("press -> page drew mark, p99", [](const Run& r) { return benchreport::percentile(r.page, 0.99); });
    row("  press -> page's pointerdown, median",
        [](const Run& r) { return benchreport::percentile(r.toPage, 0.5); });
    row("  pointerdown -> fragment, median",
        [](const Run& r) { return benchreport::percentile(r.pageToData, 0.5); });
    row("  fragment -> page drew, median",
        [](const Run& r) { return benchreport::percentile(r.dataToShown, 0.5); });
    row("  page drew -> window shows, median",
        [](const Run& r) { return benchreport::percentile(r.pageToWindow, 0.5); });
    row(
        "client CPU of one core, still screen", [](const Run& r) { return r.idleCpu; }, "%");
    row(
        "client CPU of one core, over the presses", [](const Run& r) { return r.pressCpu; }, "%");
    for (const Run& run : runs) {
        std::printf("| %s: presses measured / without a mark in the window in %d ms: %zu / %d\n", run.name,
                    kWaitMs, run.window.size(), run.misses);
    }
    for (const Run& run : runs) {
        const std::string name = "webdevice.press_to_painted." + run.path.toStdString();
        benchreport::figure(name + ".p50", benchreport::percentile(run.window, 0.5), "ms", "-");
        benchreport::figure(name + ".p99", benchreport::percentile(run.window, 0.99), "ms", "<=16");
        benchreport::figure("webdevice.press_to_page." + run.path.toStdString() + ".p50",
                            benchreport::percentile(run.page, 0.5), "ms", "-");
    }
    benchreport::warnIfBusy("bench_webdevice_click");
    delete main;
    return failed ? 1 : 0;
}
