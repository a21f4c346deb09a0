// Input-to-display latency of the web device window: from a mouse press on the device page's canvas
// to the moment the page has drawn the first picture that shows the simulated device's touch mark
// under the pressed point (timed inside the page on the same wall clock). The press travels as a
// touch message over the local cloud's web stream; the picture comes back as JPEG over it. Compare
// with bench_input_to_paint, the native window's figure.

#include "support/devcloudprocess.h"
#include "support/webtest.h"
#include "support/webtestenvironment.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "web/websinglecontroller.h"

#include "benchreport.h"

#include <QApplication>
#include <QJsonObject>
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

// Records, in the page, when a drawn picture first shows (or no longer shows) the touch mark at the
// target device pixel: window.kavioProbeAt, in wall-clock milliseconds.
const char* const kProbeScript = R"(
window.kavioProbe = {x: 0, y: 0, mark: true, at: 0};
window.kavioPaintProbe = function (canvas) {
  var p = window.kavioProbe;
  if (p.at) { return; }
  var d = canvas.getContext('2d').getImageData(p.x, p.y, 1, 1).data;
  var isMark = d[0] > 200 && d[1] < 90 && d[2] > 200;
  if (isMark === p.mark) { p.at = performance.timeOrigin + performance.now(); }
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

} // namespace

int main(int argc, char* argv[])
{
    WebTestEnvironment environment(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kavio.*.debug=false\nkavio.*.info=false"));

    DevCloudProcess cloud;
    if (!cloud.start()) {
        return fail("kavio-devcloud did not start");
    }
    qputenv("KAVIO_API_BASE_URL", cloud.apiBaseUrl().toUtf8());
    const QJsonObject session = cloud.login();

    // The main page with its bridge; the device page finds the session in the shared local storage.
    auto* main = new KaWebContainer;
    auto* bridge = new KaMainWindowJsApi(main->webView());
    main->setJsApi(bridge);
    main->resize(1000, 720);
    main->show();
    if (!webtest::loadAndWait(main->webView()->page(), QUrl(QStringLiteral("qrc:/html/kavio/index.html")))) {
        return fail("the main page did not load");
    }
    evalJs(main->webView()->page(),
           QStringLiteral(
               "localStorage.setItem('accessToken', '%1'); localStorage.setItem('loginId', '%2'); true")
               .arg(session.value(QStringLiteral("access_token")).toString(),
                    session.value(QStringLiteral("login_id")).toString()));

    StreamingData device;
    device.serviceId = QStringLiteral("100001");
    device.aliasName = QStringLiteral("bench");
    bridge->onOpenWebSingleController(device);
    QPointer<WebSingleController> window = bridge->webDeviceWindow(device.serviceId);
    if (!window) {
        return fail("the web device window did not open");
    }
    QWebEnginePage* page = window->webContainer()->webView()->page();
    if (!QTest::qWaitFor(
            [&] {
                return evalJs(page, QStringLiteral("!!window.Kavio && Kavio.devicePage.stats.frames > 0"))
                    .toBool();
            },
            30000)) {
        return fail("the device page did not stream");
    }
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

    std::vector<double> latencies;
    int misses = 0;
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < kWarmUpPresses + kPresses; ++i) {
        // Blank wallpaper between the app icons and the navigation bar: a tap there opens nothing.
        const QPoint p(int(left + width * (0.15 + 0.7 * random->generateDouble())),
                       int(top + height * (0.74 + 0.1 * random->generateDouble())));
        const int x = int(720.0 * (p.x() + 0.5 - left) / width);
        const int y = int(1280.0 * (p.y() + 0.5 - top) / height);
        for (const bool mark : {true, false}) {
            evalJs(page, QStringLiteral(
                             "kavioProbe.x=%1; kavioProbe.y=%2; kavioProbe.mark=%3; kavioProbe.at=0; true")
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
                    latencies.push_back(at - start);
                } else {
                    ++misses;
                }
            }
        }
    }

    std::printf("bench_webdevice_click: mouse press on the web device page -> first picture drawn on its\n"
                "canvas with the touch mark (page and cloud web stream over loopback, JPEG pictures)\n");
    std::printf("| figure                                       | value      |\n");
    std::printf("|----------------------------------------------|------------|\n");
    std::printf("| press -> painted mark, median                | %7.2f ms |\n",
                benchreport::percentile(latencies, 0.5));
    std::printf("| press -> painted mark, p99                   | %7.2f ms |\n",
                benchreport::percentile(latencies, 0.99));
    benchreport::figure("webdevice.press_to_painted.p50", benchreport::percentile(latencies, 0.5), "ms", "-");
    benchreport::warnIfBusy("bench_webdevice_click");
    std::printf("| press -> painted mark, min / max             | %4.1f / %4.1f ms |\n",
                latencies.empty() ? 0.0 : *std::min_element(latencies.begin(), latencies.end()),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
    std::printf("| presses measured / without a mark in %d ms | %4zu / %-3d |\n", kWaitMs, latencies.size(),
                misses);
    delete window;
    delete main;
    return 0;
}
