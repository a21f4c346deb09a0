// Group control over loopback, as the user meets it.
//
// Latency: a mouse press on the real master view of a real GroupController (groups of 20, 50, 100) to
// the touch arriving at the master's own device and at the last member's device. The simulated
// devices run in a child process that watches those two devices' input and prints the arrival time
// of every touch-down on the system's monotonic clock, which this process shares.
//
// Load: the client's CPU share (of one core), resident and proportional memory and its threads while
// the master and one page of 49 tiles stream (tiles on the other pages paused) and the user drags on
// the master without pause, against one single-device window doing the same. Page switch: the time
// from a click on a page button to every tile of that page showing a new picture. The apply
// replies come from a local HTTP server; everything else is the client's.

#include "benchdeviceserver.h"
#include "devices/devicehub.h"
#include "group/groupcontroller.h"
#include "group/maincontroller.h"
#include "group/subcontroller.h"
#include "group/subcontrolpage.h"
#include "net/httphelper.h"
#include "session/singlecontroller.h"
#include "session/videoview.h"
#include "support/testhttpserver.h"
#include "swplay/swdatasource.h"

#include "benchreport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// Taps timed per group. With 120 of them the 99th percentile rests on the one or two slowest.
constexpr int kPresses = 120;
// Pause after each release, so that one tap has settled before the next is timed.
constexpr int kPauseMs = 120;
constexpr int kLoadSeconds = 10;
// Default limit of waitFor. The wait for a whole group to stream takes four times this.
constexpr int kWaitMs = 30000;

// The seconds are widened to 64 bits before the multiplication: 5 s and 250 ns give 5000000250,
// which no longer fits in 32 bits.
qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Linux keeps one directory per thread under /proc/self/task, so counting directories counts
// threads. Without NoDotAndDotDot the result would be two too high.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Resident memory of this process as the kernel reports it, or 0 when the file cannot be read or
// has no such line.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // VmRSS stands in the middle of the file, so ^ has to match at the start of any line, not just
    // at the start of the text.
    const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = rss.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : 0;
}

// Index 0 gives "200000", index 19 "200019". All ids have six digits, so a QMap keyed by them,
// such as the records in runGroup, iterates in device order.
QString serviceId(int index)
{
    return QStringLiteral("%1").arg(200000 + index);
}

// The connection details for one device, nested as the client expects them. All devices of a run
// sit behind the same port, so instanceCode is what tells one member from another.
QJsonObject resultInfo(int index, quint16 port)
{
    return QJsonObject{
        {QStringLiteral("instanceCode"), BenchDeviceServer::padCode(index)},
        {QStringLiteral("userId"), 1},
        {QStringLiteral("sessionId"), QStringLiteral("bench-session")},
        {QStringLiteral("controlList"),
         QJsonArray{
             QJsonObject{{QStringLiteral("controlInfoList"),
                          QJsonArray{QJsonObject{{QStringLiteral("controlIp"), QStringLiteral("127.0.0.1")},
                                                 {QStringLiteral("controlPort"), port}}}}}}}};
}

// Wraps a payload in the success reply that both apply routes return. The payload is one device's
// object for a single window and a map from service id to connection details for a group.
QByteArray envelope(const QJsonValue& data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), 200},
                                     {QStringLiteral("msg"), QStringLiteral("ok")},
                                     {QStringLiteral("data"), data}})
        .toJson();
}

// ---- the device process -------------------------------------------------------------------------

// "--serve-watched-devices N": N devices; while watching ("watch 1" on standard input) the input of
// device 0 and device N - 1 is polled every millisecond and each new touch-down is printed as
// "touch <index> <monotonic ns>". "clear" forgets the received input; end of input ends the process.
int serveWatchedDevices(int argc, char** argv)
{
    const int devices = std::atoi(argv[2]);
    // Has to be set before the application object is built, because Qt picks the platform plugin
    // in that constructor. The device process then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "kavio.devices*.info=false");
    QGuiApplication app(argc, argv);
    DeviceHub hub;
    for (int i = 0; i < devices; ++i) {
        hub.addDevice(BenchDeviceServer::padCode(i), QStringLiteral("Group %1").arg(i));
    }
    // Port 0 lets the system choose a free port, which the devices-ready line passes on to the
    // parent.
    if (!hub.listen(QHostAddress::LocalHost, 0)) {
        return 1;
    }
    // With a single device both entries are 0. Nothing is printed twice, since the first pass has
    // already raised seen to the current count.
    const std::vector<int> watched{0, devices - 1};
    std::map<int, int> seen;
    bool watching = false;
    QTimer poll;
    // An arrival is stamped when a poll notices it, up to about one interval late. A coarse timer
    // would widen that error.
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // While watching is off, seen does not advance. Touch-downs received meanwhile would all
        // be printed as new at the next "watch 1", which is why the client sends "clear" first.
        if (!watching) {
            return;
        }
        for (int index : watched) {
            const QJsonArray events = hub.receivedEvents(BenchDeviceServer::padCode(index));
            // Counts all touch-downs stored since the last clear, not just new ones. Action 0 is
            // the press; moves and releases are left out.
            int downs = 0;
            for (const QJsonValue& event : events) {
                const QJsonObject e = event.toObject();
                downs += e.value(QStringLiteral("type")).toString() == QLatin1String("touch") &&
                                 e.value(QStringLiteral("action")).toInt() == 0
                             ? 1
                             : 0;
            }
            // One stamp serves all touch-downs found in this poll. If seen is 3 and downs is 5,
            // two lines with the same time are printed.
            const qint64 now = monotonicNs();
            for (int n = seen[index]; n < downs; ++n) {
                std::printf("touch %d %lld\n", index, static_cast<long long>(now));
            }
            seen[index] = downs;
        }
        // Standard output is a pipe here and therefore block buffered. Without the flush the lines
        // would wait in the buffer while the client times out.
        std::fflush(stdout);
    });
    poll.start();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        // Zero means end of input: the parent closed its end or is gone. Quitting here keeps the
        // device process from outliving the benchmark.
        if (n <= 0) {
            app.quit();
            return;
        }
        // A read may end in the middle of a command. After "clear\nwat" the first command runs and
        // "wat" stays in pending until its rest arrives.
        pending.append(buffer, int(n));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "watch 1") {
                watching = true;
            } else if (line == "watch 0") {
                watching = false;
            } else if (line == "clear") {
                for (int i = 0; i < devices; ++i) {
                    hub.clearEvents(BenchDeviceServer::padCode(i));
                }
                // Has to go together with the stored events. With an old count of 5 and one new
                // touch-down, the print loop would not run and that touch would be lost.
                seen.clear();
            }
        }
    });
    // Printed after listen has succeeded, so a client that has read the port can connect at once.
    std::printf("devices-ready %u\n", unsigned(hub.port()));
    std::fflush(stdout);
    return app.exec();
}

// ---- the client side ----------------------------------------------------------------------------

// The library's data source, noting when each touch-down is handed to it (on the batch worker's
// thread for a tile): the client's own share of the way to the device.
class TimedDataSource : public SWDataSource
{
public:
    using SWDataSource::SWDataSource;

    // Stamps the touch before passing it on, so the time spent inside the library is not counted.
    // The lock covers just the list and is released before the call, because downs() may be
    // reading from the GUI thread.
    int sendTouchEvent(int action, int count, const int* x, const int* y, const float* pressure) override
    {
        if (action == 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_downs.push_back(monotonicNs());
        }
        return SWDataSource::sendTouchEvent(action, count, x, y, pressure);
    }
    // Returns a copy, so the caller can go through it without holding the lock while the worker
    // adds more.
    std::vector<qint64> downs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_downs;
    }

private:
    std::mutex m_mutex;
    std::vector<qint64> m_downs;
};

// Runs the device process and talks to it over its pipes: commands go to its standard input, the
// port and the touch lines come back on its standard output.
class DeviceProcess
{
public:
    // Blocks until the child reports its port and drops any line before that. Fails when the child
    // does not start, stays silent for 20 s at a stretch, ends early or reports port 0.
    bool start(const QString& program, int devices)
    {
        // Errors of the child go straight to this process's error stream, which keeps standard
        // output free for the lines parsed here.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {QStringLiteral("--serve-watched-devices"), QString::number(devices)});
        if (!m_process.waitForStarted(10000)) {
            return false;
        }
        while (m_process.waitForReadyRead(20000)) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("devices-ready ")) {
                    // 14 is the length of "devices-ready " with its space, so "devices-ready
                    // 40123" leaves 40123.
                    m_port = quint16(line.mid(14).toUInt());
                    // Connected only now, so that the loop above is the sole reader until the port
                    // is known. From here on lines are taken in whenever the event loop runs.
                    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
                    return m_port != 0;
                }
            }
        }
        return false;
    }
    // Closing the write channel gives the child its end of input, on which it quits by itself. It
    // is killed only if that takes more than 10 s.
    ~DeviceProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits until the command is in the pipe, not until the child has acted on it. Commands sent
    // one after the other are still carried out in that order.
    void command(const char* line)
    {
        m_process.write(line);
        m_process.write("\n");
        m_process.waitForBytesWritten(1000);
    }
    quint16 port() const { return m_port; }
    // Arrival times of touch-downs per watched device index, oldest first.
    std::map<int, std::vector<qint64>>& arrivals() { return m_arrivals; }

private:
    // Runs from the event loop, so arrivals grow only while the caller waits in waitFor or qWait.
    // An incomplete line stays buffered until its end has come.
    void read()
    {
        while (m_process.canReadLine()) {
            const QList<QByteArray> parts = m_process.readLine().trimmed().split(' ');
            if (parts.size() == 3 && parts.at(0) == "touch") {
                m_arrivals[parts.at(1).toInt()].push_back(parts.at(2).toLongLong());
            }
        }
    }

    QProcess m_process;
    quint16 m_port = 0;
    std::map<int, std::vector<qint64>> m_arrivals;
};

// Keeps the event loop running while it waits, so sockets, the child's pipe and painting go on.
// The condition may therefore depend on any of them.
bool waitFor(const std::function<bool()>& condition, int ms = kWaitMs)
{
    return QTest::qWaitFor(condition, ms);
}

// Drags on `view` without pause for `seconds`, moving every 16 ms (a mouse's report rate), and
// returns the CPU share of this process over the drag.
double dragAndMeasure(VideoView* view, int seconds)
{
    // The drag runs from here towards three quarters of the width and two thirds of the height. In
    // a view of 400 by 900 it starts at (100, 300) and heads for (300, 600).
    const QPoint start(view->width() / 4, view->height() / 3);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, start);
    const double cpuStart = benchreport::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    int step = 0;
    while (wall.elapsed() < seconds * 1000) {
        // One sweep takes 120 steps, about 2 s, and then jumps back to the start with the button
        // still held. At step 60 the phase is 0.5, half way along.
        const double phase = double(step++ % 120) / 120.0;
        const QPoint p(start.x() + int(phase * view->width() / 2),
                       start.y() + int(phase * view->height() / 3));
        // A move names no button as its cause but lists the left one as held, which is how Qt
        // describes a drag.
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::qWait(16);
    }
    // Divides by the time that really passed, since the last wait can overrun the limit. 3 CPU
    // seconds over 10 s give 0.3, printed as 30%.
    const double share = (benchreport::cpuSeconds() - cpuStart) / (double(wall.elapsed()) / 1000.0);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, start);
    return share;
}

// Results of one group size. Times are in milliseconds, and a count or time that was never
// measured stays 0.
struct GroupFigures
{
    // "above" is the last member's arrival minus the master's for the same tap, so its median need
    // not equal the difference of the other two medians.
    double masterMedian = 0, masterP99 = 0, lastMedian = 0, lastP99 = 0, aboveMedian = 0, aboveP99 = 0;
    // From the press to the moment the touch reaches the data source of the last tile and of the
    // first. The master has no such figure, as only tiles use the timed source.
    double handedMedian = 0, handedP99 = 0, firstHandedMedian = 0;
    int samples = 0;
    double cpuShare = 0;
    long residentKiB = 0;
    long proportionalKiB = 0;
    int threads = 0;
    int streamingTiles = 0;           // tiles in the view of the first page, the others paused
    std::vector<double> pageSwitchMs; // one per switch, with at least two pages
};

// Clicks through the pages from the first to the last, timing each switch until every tile the new
// page shows (in its view, so not paused) has shown a picture it did not show before.
void switchPages(SubControlPage* page, GroupFigures* figures)
{
    // Starts at page 2, so the first page must be showing on entry. Pages count from 1 and tiles
    // from 0: with 49 tiles a page and 99 in all, page 3 covers index 98 alone.
    for (int target = 2; target <= page->pageCount(); ++target) {
        const int first = (target - 1) * SubControlPage::kTilesPerPage;
        const int last = std::min(first + SubControlPage::kTilesPerPage, page->tileCount());
        std::vector<quint64> seen;
        for (int i = first; i < last; ++i) {
            // Read before the click, so any picture published after it counts as new.
            seen.push_back(page->controllerAt(i)->videoView()->framesPublished());
        }
        QElapsedTimer timer;
        timer.start();
        page->onNextPageBtnClicked();
        const bool shown = waitFor(
            [&] {
                // Just after the click all tiles of the new page may still be paused and would be
                // skipped. Asking for at least one running tile keeps that moment from passing as
                // a finished switch.
                int shownTiles = 0;
                for (int i = first; i < last; ++i) {
                    SubController* tile = page->controllerAt(i);
                    if (tile->paused()) {
                        continue;
                    }
                    ++shownTiles;
                    if (tile->videoView()->framesPublished() <= seen[size_t(i - first)]) {
                        return false;
                    }
                }
                return shownTiles > 0;
            },
            5000);
        // A switch that never completes is recorded at the full limit, so it shows up in the
        // maximum instead of vanishing.
        figures->pageSwitchMs.push_back(shown ? double(timer.elapsed()) : 5000.0);
        QTest::qWait(300);
    }
}

// Measures one group in a fixed order: taps, drag, memory and threads, then page switches, because
// the drag figures are meant for the first page. Needs at least two members, since the last one is
// taken to be a tile. Returns false when the group does not come up or no tap reached both watched
// devices.
bool runGroup(const QString& program, int members, GroupFigures* figures)
{
    DeviceProcess devices;
    if (!devices.start(program, members)) {
        std::fprintf(stderr, "bench_group: the device process did not come up\n");
        return false;
    }
    TestHttpServer service;
    if (!service.listen()) {
        return false;
    }
    // One reply answers for the whole group, with an entry per service id.
    QJsonObject data;
    QMap<QString, StreamingData> records;
    for (int i = 0; i < members; ++i) {
        data.insert(serviceId(i), resultInfo(i, devices.port()));
        StreamingData record;
        record.serviceId = serviceId(i);
        record.aliasName = QStringLiteral("Group %1").arg(i);
        record.payMode = QStringLiteral("month");
        record.expireTime = QDateTime::currentDateTime().addDays(30);
        records.insert(record.serviceId, record);
    }
    service.setRoute("/api/apiv1/device/batchActionDevice", {200, envelope(data)});
    // Set before the window is built, so that its apply request goes to the local server.
    qputenv("KAVIO_API_BASE_URL", service.url(QStringLiteral("/api")).toUtf8());

    QPointer<GroupController> window = new GroupController;
    std::vector<std::shared_ptr<TimedDataSource>> sources;
    // Has to be installed before applyDevices, which brings the tiles into being. The list shares
    // ownership of the sources and keeps them in order of creation; the code below takes the front
    // as the first tile and the back as the last.
    window->subControlPage()->setDataSourceFactory([&sources](int playerId, SWDataSourceListener* listener) {
        auto source = std::make_shared<TimedDataSource>(playerId, listener);
        sources.push_back(source);
        return source;
    });
    window->applyDevices(records);
    window->show();
    // The master is not a tile, so a group of 20 has 19 of them.
    if (!waitFor([&] { return window->subControlPage()->tileCount() == members - 1; }) ||
        !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "bench_group: the group did not open\n");
        return false;
    }
    VideoView* view = window->mainController()->videoView();
    SubControlPage* page = window->subControlPage();
    // Generous: on a loaded machine dozens of sessions take a while to log in and show a picture.
    const bool streaming = waitFor(
        [&] {
            if (view->framesPublished() == 0) {
                return false;
            }
            // Only tiles in view are checked. Those on other pages are paused and would hold up
            // the start.
            for (SubController* tile : page->visibleTiles()) {
                if (tile->status() != SubController::Status::Connected &&
                    tile->status() != SubController::Status::NoPicture) {
                    return false;
                }
            }
            return true;
        },
        4 * kWaitMs);
    if (!streaming) {
        // Counts the tiles per status, so the message shows at a glance how far the group got.
        std::map<int, int> statuses;
        for (SubController* tile : page->visibleTiles()) {
            ++statuses[int(tile->status())];
        }
        std::fprintf(stderr, "bench_group: not every member streams (master frame %s; tiles by status:",
                     view->framesPublished() == 0 ? "missing" : "shown");
        for (const auto& entry : statuses) {
            std::fprintf(stderr, " %d: %d", entry.first, entry.second);
        }
        std::fprintf(stderr, ")\n");
        return false;
    }

    // Latency: taps spaced like a person's, each a press and a release. First, taps until the last
    // member's device takes one: a tile on a page not shown may still be logging in, and the touch
    // it drops meanwhile must not count as a late one.
    const int lastIndex = members - 1;
    // The order matters: forgetting first and watching second keeps earlier touches from being
    // reported as new.
    devices.command("clear");
    devices.command("watch 1");
    const QPoint warmUp(view->width() / 2, int(view->height() * 0.8));
    // Each attempt waits up to a second and then releases, whether the touch arrived or not, so no
    // press is left hanging. The two devices may take their first touch from different attempts.
    const bool everyoneTakesInput = waitFor([&] {
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, warmUp);
        const bool arrived = waitFor(
            [&] { return !devices.arrivals()[0].empty() && !devices.arrivals()[lastIndex].empty(); }, 1000);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, warmUp);
        QTest::qWait(kPauseMs);
        return arrived;
    });
    if (!everyoneTakesInput) {
        std::fprintf(stderr, "bench_group: the last member's device took no touch\n");
        return false;
    }
    // The warm-up taps are already in these lists. Their count is the offset at which the measured
    // taps begin.
    const size_t handedBefore = sources.back()->downs().size();
    const size_t firstHandedBefore = sources.front()->downs().size();
    std::vector<qint64> pressed;
    std::vector<double> master;
    std::vector<double> last;
    std::vector<double> above;
    for (int i = 0; i < kPresses; ++i) {
        // Moves each tap by 0 to 18 pixels in steps of 3, so that neighbouring taps do not hit the
        // same point.
        const QPoint p(view->width() / 2 + (i % 7) * 3, int(view->height() * 0.8));
        // Each tap is timed by the arrivals that follow it: one that missed a device is left out
        // and cannot shift the ones after it.
        const size_t masterBefore = devices.arrivals()[0].size();
        const size_t lastBefore = devices.arrivals()[lastIndex].size();
        // Taken before the press is sent, so the client's own handling of the event is part of the
        // figure.
        const qint64 t0 = monotonicNs();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, p);
        pressed.push_back(t0);
        const bool arrived = waitFor(
            [&] {
                return devices.arrivals()[0].size() > masterBefore &&
                       devices.arrivals()[lastIndex].size() > lastBefore;
            },
            5000);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, p);
        if (arrived) {
            // The size before the tap is the index of the first arrival after it. Both devices are
            // read for the same tap, which makes their difference meaningful.
            const qint64 atMaster = devices.arrivals()[0][masterBefore];
            const qint64 atLast = devices.arrivals()[lastIndex][lastBefore];
            master.push_back(double(atMaster - t0) / 1e6);
            last.push_back(double(atLast - t0) / 1e6);
            above.push_back(double(atLast - atMaster) / 1e6);
        }
        QTest::qWait(kPauseMs);
    }
    // Stops the child's polling output before the drag, which needs no arrival times.
    devices.command("watch 0");
    const std::vector<qint64> handed = sources.back()->downs();
    std::vector<double> handedMs;
    // Matched by position: with 3 earlier touch-downs, tap 0 belongs to entry 3. pressed also
    // holds taps that missed a device, so both lists advance together, and the loop ends with the
    // shorter one.
    for (size_t i = 0; i < pressed.size() && handedBefore + i < handed.size(); ++i) {
        handedMs.push_back(double(handed[handedBefore + i] - pressed[i]) / 1e6);
    }
    const std::vector<qint64> firstHanded = sources.front()->downs();
    std::vector<double> firstHandedMs;
    for (size_t i = 0; i < pressed.size() && firstHandedBefore + i < firstHanded.size(); ++i) {
        firstHandedMs.push_back(double(firstHanded[firstHandedBefore + i] - pressed[i]) / 1e6);
    }
    figures->firstHandedMedian = benchreport::percentile(firstHandedMs, 0.5);
    figures->handedMedian = benchreport::percentile(handedMs, 0.5);
    figures->handedP99 = benchreport::percentile(handedMs, 0.99);
    // Counts only taps that arrived at both devices, which can be fewer than were made.
    figures->samples = int(last.size());
    figures->masterMedian = benchreport::percentile(master, 0.5);
    figures->masterP99 = benchreport::percentile(master, 0.99);
    figures->lastMedian = benchreport::percentile(last, 0.5);
    figures->lastP99 = benchreport::percentile(last, 0.99);
    figures->aboveMedian = benchreport::percentile(above, 0.5);
    figures->aboveP99 = benchreport::percentile(above, 0.99);

    devices.command("clear");
    figures->cpuShare = dragAndMeasure(view, kLoadSeconds);
    // Read straight after the drag, while the window and its sessions are still alive.
    figures->residentKiB = residentKiB();
    figures->proportionalKiB = benchreport::proportionalKiB(getpid());
    figures->threads = threadCount();
    for (int i = 0; i < page->tileCount(); ++i) {
        figures->streamingTiles += page->controllerAt(i)->paused() ? 0 : 1;
    }
    switchPages(page, figures);
    // The pause lets the closing sessions finish in the event loop while the device process and
    // the server are still there; both end when this function returns.
    delete window;
    QTest::qWait(500);
    return figures->samples > 0;
}

// The baseline for the groups: the same drag on one window with one device. The results are
// written only when the window has streamed.
bool runSingle(const QString& program, double* cpuShare, long* resident)
{
    DeviceProcess devices;
    if (!devices.start(program, 1)) {
        return false;
    }
    TestHttpServer service;
    if (!service.listen()) {
        return false;
    }
    // This route answers with the one device's details directly, not with a map keyed by service
    // id.
    QJsonObject data{{QStringLiteral("padCode"), BenchDeviceServer::padCode(0)},
                     {QStringLiteral("serviceId"), serviceId(0)},
                     {QStringLiteral("resultInfo"), resultInfo(0, devices.port())}};
    service.setRoute("/api/apiv1/device/actionDevice", {200, envelope(data)});
    qputenv("KAVIO_API_BASE_URL", service.url(QStringLiteral("/api")).toUtf8());
    QPointer<SingleController> window = new SingleController;
    window->applyDevice(serviceId(0));
    window->show();
    if (!waitFor([&] { return window->isStreaming() && window->videoView()->framesPublished() > 0; }) ||
        !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "bench_group: the device window did not stream\n");
        return false;
    }
    *cpuShare = dragAndMeasure(window->videoView(), kLoadSeconds);
    *resident = residentKiB();
    delete window;
    QTest::qWait(500);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Checked before any application object exists, because the device process builds its own with
    // a different platform.
    if (argc >= 3 && std::strcmp(argv[1], "--serve-watched-devices") == 0) {
        return serveWatchedDevices(argc, argv);
    }
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\nkavio.*.warning=false"));
    // The benchmark starts its own executable again as the device process.
    const QString program = QCoreApplication::applicationFilePath();

    double singleCpu = 0;
    long singleKiB = 0;
    // Runs before the groups, since memory they free may stay with the process and would raise
    // this baseline.
    if (!runSingle(program, &singleCpu, &singleKiB)) {
        return 1;
    }
    benchreport::warnIfBusy("bench_group");
    std::printf("bench_group (loopback; the machine is shared, figures vary with its load)\n");
    std::printf("single device window, drag %d s: cpu %.1f%% of one core, resident %ld MiB\n", kLoadSeconds,
                singleCpu * 100.0, singleKiB / 1024);
    // Group sizes: the arguments, or the standard set.
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {20, 50, 100, 200};
    }
    // Stays 0 until a group of 20 has run. Until then the printed difference is the full thread
    // count, so 20 should come first among the sizes given.
    int threadsAt20 = 0;
    for (int members : sizes) {
        GroupFigures f;
        if (!runGroup(program, members, &f)) {
            return 1;
        }
        threadsAt20 = members == 20 ? f.threads : threadsAt20;
        const int tiles = f.streamingTiles;
        std::printf(
            "group of %d (%d tiles shown), %d taps: press -> touch at the master's device median %.2f ms "
            "p99 %.2f ms; at the last member's device median %.2f ms p99 %.2f ms; last member above the "
            "master median %.2f ms p99 %.2f ms\n",
            members, tiles, f.samples, f.masterMedian, f.masterP99, f.lastMedian, f.lastP99, f.aboveMedian,
            f.aboveP99);
        std::printf(
            "group of %d: press -> the last tile's touch handed to the streaming library (the client's "
            "own share) median %.2f ms p99 %.2f ms; the first tile's median %.2f ms\n",
            members, f.handedMedian, f.handedP99, f.firstHandedMedian);
        // The extra memory is spread over the tiles alone: 98 MiB above the single window in a
        // group of 50 make 2.0 MiB for each of its 49 tiles.
        std::printf("group of %d, drag %d s: cpu %.1f%% of one core (single window %.1f%%), resident %ld MiB "
                    "(%.1f MiB per tile above the single window)\n",
                    members, kLoadSeconds, f.cpuShare * 100.0, singleCpu * 100.0, f.residentKiB / 1024,
                    double(f.residentKiB - singleKiB) / 1024.0 / double(members - 1));
        std::printf("group of %d: %d threads (%+d against the group of 20), proportional memory %ld MiB\n",
                    members, f.threads, f.threads - threadsAt20, f.proportionalKiB / 1024);
        // A group that fits on one page, such as 20, has no switches, and there would be no
        // maximum to take.
        if (!f.pageSwitchMs.empty()) {
            std::printf(
                "group of %d: page switch to every tile's new picture: median %.0f ms, max %.0f ms over "
                "%d switches\n",
                members, benchreport::percentile(f.pageSwitchMs, 0.5),
                *std::max_element(f.pageSwitchMs.begin(), f.pageSwitchMs.end()), int(f.pageSwitchMs.size()));
        }
        const std::string group = "group." + std::to_string(members);
        // Only the group of 200 is held to limits; other sizes are reported with "-". Its 199
        // tiles fill five pages, which gives four switches for the maximum below.
        const bool studio = members == 200;
        benchreport::figure(group + ".press_to_last_member.p50", f.lastMedian, "ms", studio ? "<=10" : "-");
        if (studio) {
            benchreport::figure(group + ".press_to_last_member.p99", f.lastP99, "ms", "<=20");
            // Without a group of 20 earlier in the run there is nothing to compare with, so the
            // figure is left out.
            if (threadsAt20 > 0) {
                benchreport::figure(group + ".threads_above_group_of_20", f.threads - threadsAt20, "", "<=4",
                                    0);
            }
            benchreport::figure(group + ".pss", double(f.proportionalKiB) / 1024.0, "MB", "<400", 0);
            benchreport::figure(group + ".page_switch.max",
                                *std::max_element(f.pageSwitchMs.begin(), f.pageSwitchMs.end()), "ms",
                                "<=500", 0);
        }
        benchreport::figure(group + ".drag_cpu", f.cpuShare * 100.0, "%", studio ? "<5" : "-", 1);
        std::fflush(stdout);
    }
    return 0;
}
