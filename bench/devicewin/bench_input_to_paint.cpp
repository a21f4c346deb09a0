// Input-to-display latency of the single-device window: from a mouse press on the real VideoView
// to the end of the first paint whose frame shows the simulated device's touch mark under the
// pressed point. The local cloud runs as its own process on loopback; the device renders on input.
// Presses are spaced like a person's taps (longer apart than the stream's frame interval), with the
// main page loaded beside the window as in the client. Also prints the client's resident memory (this
// process and its web engine helpers): at start-up, with the main page, and with one device window.

#include "net/httphelper.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "support/devcloudprocess.h"
#include "support/framecompare.h"
#include "support/webtestenvironment.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPresses = 240;
constexpr int kWarmUpPresses = 10;
constexpr int kWaitMs = 3000;
constexpr int kPauseMs = 80;

// Resident set size of process `pid` in KiB, from /proc/<pid>/status; 0 when unreadable.
long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = rss.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : 0;
}

// Resident memory of `pid` and all its descendants except `skip` (the local cloud), in KiB: the
// client's own process plus its web engine helper processes.
long treeResidentKiB(qint64 pid, qint64 skip)
{
    long total = residentKiB(pid);
    const QStringList tasks =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (!children.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> pids = children.readAll().simplified().split(' ');
        for (const QByteArray& child : pids) {
            const qint64 id = child.toLongLong();
            if (id > 0 && id != skip) {
                total += treeResidentKiB(id, skip);
            }
        }
    }
    return total;
}

// Watches the view's paints and tells, right after each one, whether the painted frame shows the
// mark at the point under test.
class PaintProbe : public QObject
{
public:
    explicit PaintProbe(VideoView* view) : m_view(view) { view->installEventFilter(this); }

    // Waits (running the event loop) until a paint shows the mark at (x, y) in device pixels when
    // `present`, or no longer shows it otherwise. Returns the milliseconds from `since` to the end of
    // that paint, or -1 on timeout.
    double waitFor(int x, int y, bool present, const QElapsedTimer& since)
    {
        m_x = x;
        m_y = y;
        m_present = present;
        m_since = &since;
        m_result = -1;
        if (matches()) {
            return double(since.nsecsElapsed()) / 1e6;
        }
        QEventLoop loop;
        m_loop = &loop;
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        return m_result;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::Paint && m_loop) {
            // Runs once the paint (and the flush that follows it) has finished.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_loop && matches()) {
                        m_result = double(m_since->nsecsElapsed()) / 1e6;
                        m_loop->quit();
                    }
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool matches() const
    {
        const QImage frame = m_view->lastFrame();
        if (frame.isNull() || m_x < 0 || m_y < 0 || m_x >= frame.width() || m_y >= frame.height()) {
            return false;
        }
        return framecompare::isTouchMarker(frame.pixelColor(m_x, m_y)) == m_present;
    }

    QPointer<VideoView> m_view;
    QEventLoop* m_loop = nullptr;
    const QElapsedTimer* m_since = nullptr;
    int m_x = 0;
    int m_y = 0;
    bool m_present = true;
    double m_result = -1;
};

// Waits until `done` holds, running the event loop; false on timeout.
template <typename Done> bool waitUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

// Runs the event loop for `ms` milliseconds.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::max(1.0, std::ceil(p * double(values.size()))));
    return values[std::min(values.size(), rank) - 1];
}

int fail(const char* what)
{
    std::fprintf(stderr, "bench_input_to_paint: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // The client's web engine arguments and flags; the sandbox is off only when running as root.
    WebTestEnvironment environment(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kavio.*.debug=false\nkavio.*.info=false"));

    DevCloudProcess cloud;
    if (!cloud.start()) {
        return fail("kavio-devcloud did not start");
    }
    qputenv("KAVIO_API_BASE_URL", cloud.apiBaseUrl().toUtf8());

    const QJsonObject session = cloud.login();
    HttpHelper::setLoginParams(session.value(QStringLiteral("access_token")).toString(),
                               session.value(QStringLiteral("login_id")).toString());
    if (HttpHelper::accessToken().isEmpty()) {
        return fail("sign-in failed");
    }

    const qint64 self = QCoreApplication::applicationPid();
    const long rssStart = treeResidentKiB(self, cloud.processId());
    // The main page as the client shows it, with its bridge (the page's own session is not needed).
    auto* page = new KaWebContainer;
    page->resize(1000, 720);
    page->setJsApi(new KaMainWindowJsApi(page->webView()));
    page->show();
    bool pageLoaded = false;
    QObject::connect(page->webView(), &QWebEngineView::loadFinished, [&](bool ok) { pageLoaded = ok; });
    page->setUrl(QStringLiteral("qrc:/html/kavio/index.html"));
    if (!waitUntil([&] { return pageLoaded; }, 30000)) {
        return fail("the main page did not load");
    }
    idle(2000);
    const long rssPage = treeResidentKiB(self, cloud.processId());

    QPointer<SingleController> window = new SingleController;
    window->setStandbyTime(0);
    window->show();
    moveToScreenCenter(window);
    window->applyDevice(QStringLiteral("100001"));
    VideoView* view = window->videoView();
    if (!waitUntil([&] { return window->isStreaming() && !view->lastFrame().isNull(); }, 30000)) {
        return fail("the device window did not stream");
    }
    PaintProbe probe(view);

    std::vector<double> latencies;
    int misses = 0;
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < kWarmUpPresses + kPresses; ++i) {
        // Blank wallpaper between the app icons and the navigation bar: a tap there opens nothing.
        const QPoint p(int(view->width() * (0.15 + 0.7 * random->generateDouble())),
                       int(view->height() * (0.74 + 0.1 * random->generateDouble())));
        const QSize stream = window->streamController()->videoSize();
        const int x = int(float(stream.width()) * float(double(p.x()) / view->width()));
        const int y = int(float(stream.height()) * float(double(p.y()) / view->height()));
        // A pause longer than the stream's frame interval, as between a person's taps: the press then
        // finds the device idle instead of waiting behind the release frame's interval.
        idle(kPauseMs + random->bounded(kPauseMs));
        QElapsedTimer since;
        since.start();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, p);
        const double ms = probe.waitFor(x, y, true, since);
        if (i >= kWarmUpPresses) {
            if (ms < 0) {
                ++misses;
            } else {
                latencies.push_back(ms);
            }
        }
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, p);
        QElapsedTimer released;
        released.start();
        probe.waitFor(x, y, false, released);
    }
    const long rssWindow = treeResidentKiB(self, cloud.processId());

    const double median = percentile(latencies, 0.5);
    const double p99 = percentile(latencies, 0.99);
    std::printf("bench_input_to_paint: mouse press on the device window's view -> first painted frame with\n"
                "the device's touch mark (loopback, 720x1280 stream, %d presses after %d warm-up)\n\n",
                kPresses, kWarmUpPresses);
    std::printf("| figure                                       | value      | goal      |\n");
    std::printf("|----------------------------------------------|------------|-----------|\n");
    std::printf("| press -> painted mark, median                | %7.2f ms | <= 12 ms  |\n", median);
    std::printf("| press -> painted mark, p99                   | %7.2f ms | <= 25 ms  |\n", p99);
    std::printf("| press -> painted mark, min / max             | %4.1f / %4.1f ms |      |\n",
                percentile(latencies, 0.0), percentile(latencies, 1.0));
    std::printf("| presses measured / without a mark in %d ms | %4zu / %-3d |           |\n", kWaitMs,
                latencies.size(), misses);
    std::printf("| resident memory, Qt start-up                 | %6.1f MiB |           |\n",
                rssStart / 1024.0);
    std::printf("| resident memory, main page loaded            | %6.1f MiB |           |\n",
                rssPage / 1024.0);
    std::printf("| resident memory, main page + device window   | %6.1f MiB |           |\n",
                rssWindow / 1024.0);
    std::printf(
        "(resident memory: this process and its web engine helper processes, the local cloud excluded)\n");

    delete window;
    delete page;
    cloud.stop();
    return misses > kPresses / 10 ? 1 : 0;
}
