// Input on a group's master while a file streams to the whole group, as the user meets it: a group
// window of 20 devices of a kavio-devcloud process on loopback, taps on the real master view, each
// from the press to the first paint whose pixels, read back from the display server, show the
// device's touch mark under the pointer. Once on a quiet group, then while a 100 MB file goes to
// every member through the window's file drop (the members receive a bounded number at a time).
// The figure that matters is the difference of the two medians.

#include "group/groupcontroller.h"
#include "group/groupfilesend.h"
#include "group/maincontroller.h"
#include "group/subcontroller.h"
#include "group/subcontrolpage.h"
#include "session/videoview.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/framecompare.h"
#include "support/windowpixels.h"

#include "benchreport.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kMembers = 20;
constexpr int kTaps = 100;
constexpr int kWarmUpTaps = 10;
constexpr int kPauseMs = 80;
constexpr int kWaitMs = 3000;
constexpr int kStartMs = 60000;
constexpr qint64 kFileBytes = 100 * 1000 * 1000;

// Runs `check` after each paint of `view` has reached the window.
class AfterPaint : public QObject
{
public:
    AfterPaint(QWidget* view, std::function<void()> check) : m_view(view), m_check(std::move(check))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(this, m_check, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_view;
    std::function<void()> m_check;
};

bool markAt(QWidget* view, const QPoint& pos)
{
    const QColor colour = windowpixels::shownColour(view, pos);
    return colour.isValid() && framecompare::isTouchMarker(colour);
}

// Milliseconds from `since` until the window shows (or no longer shows) the mark at pos; -1 after
// kWaitMs.
double untilMark(QWidget* view, const QPoint& pos, bool shown, const QElapsedTimer& since)
{
    if (markAt(view, pos) == shown) {
        return double(since.nsecsElapsed()) / 1e6;
    }
    QEventLoop loop;
    double ms = -1;
    AfterPaint watcher(view, [&] {
        if (ms < 0 && markAt(view, pos) == shown) {
            ms = double(since.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return ms;
}

void mouse(QWidget* view, QEvent::Type type, const QPoint& pos)
{
    QMouseEvent event(type, pos, view->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

struct Taps
{
    std::vector<double> ms;
    int misses = 0;
};

// Taps spaced like a person's on blank wallpaper of the master's screen.
Taps tap(QWidget* view)
{
    Taps taps;
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < kWarmUpTaps + kTaps; ++i) {
        const QPoint p(int(view->width() * (0.15 + 0.7 * random->generateDouble())),
                       int(view->height() * (0.74 + 0.1 * random->generateDouble())));
        QTest::qWait(kPauseMs + int(random->bounded(kPauseMs)));
        QElapsedTimer since;
        since.start();
        mouse(view, QEvent::MouseButtonPress, p);
        const double ms = untilMark(view, p, true, since);
        if (i >= kWarmUpTaps) {
            if (ms < 0) {
                ++taps.misses;
            } else {
                taps.ms.push_back(ms);
            }
        }
        mouse(view, QEvent::MouseButtonRelease, p);
        QElapsedTimer released;
        released.start();
        untilMark(view, p, false, released);
    }
    return taps;
}

void report(const char* name, const char* label, const Taps& taps)
{
    std::printf("  %-40s %4zu measured, %3d without a mark; min %5.1f  p50 %5.1f  p99 %5.1f  max %5.1f ms\n",
                label, taps.ms.size(), taps.misses, benchreport::percentile(taps.ms, 0),
                benchreport::percentile(taps.ms, 0.5), benchreport::percentile(taps.ms, 0.99),
                benchreport::percentile(taps.ms, 1));
    benchreport::figure(std::string("group_files.press_to_painted.") + name + ".p50",
                        benchreport::percentile(taps.ms, 0.5), "ms", "-");
    benchreport::figure(std::string("group_files.press_to_painted.") + name + ".p99",
                        benchreport::percentile(taps.ms, 0.99), "ms", "-");
}

bool writeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i) {
        block[i] = char(QRandomGenerator::global()->bounded(256));
    }
    for (qint64 written = 0; written < kFileBytes; written += block.size()) {
        if (file.write(block.constData(), qMin<qint64>(block.size(), kFileBytes - written)) < 0) {
            return false;
        }
    }
    return true;
}

int run()
{
    QTemporaryDir data;
    DevCloudProcess cloud;
    const cloudsignin::Session login =
        cloudsignin::start(cloud, cloudsignin::Client::SignedIn, data.path(),
                           {QStringLiteral("--demo-devices"), QString::number(kMembers + 4)});
    if (!login.ok()) {
        std::fprintf(stderr, "bench_group_files: %s\n", qPrintable(login.error));
        return 1;
    }
    const QJsonObject list =
        cloud.call("GET", QStringLiteral("/apiv1/device/deviceList"), {}, login.accessToken, login.loginId);
    QMap<QString, StreamingData> devices;
    for (const QJsonValue& value : list.value(QStringLiteral("data")).toArray()) {
        const QJsonObject device = value.toObject();
        // Members that stay rented through the run.
        if (devices.size() == kMembers ||
            device.value(QStringLiteral("remaining_seconds")).toDouble() < 3600 ||
            device.value(QStringLiteral("status")).toString() != QLatin1String("online")) {
            continue;
        }
        StreamingData record;
        record.serviceId = device.value(QStringLiteral("service_id")).toString();
        record.aliasName = device.value(QStringLiteral("alias_name")).toString();
        record.padCode = device.value(QStringLiteral("pad_code")).toString();
        devices.insert(record.serviceId, record);
    }
    if (devices.size() < kMembers) {
        std::fprintf(stderr, "bench_group_files: the cloud lists %d usable devices\n", int(devices.size()));
        return 1;
    }

    QPointer<GroupController> window(new GroupController);
    window->applyDevices(devices);
    window->show();
    moveToScreenCenter(window);
    VideoView* view = window->mainController()->videoView();
    const bool ready = QTest::qWaitForWindowExposed(window) &&
                       QTest::qWaitFor(
                           [&] {
                               SubControlPage* page = window->subControlPage();
                               if (view->lastFrame().isNull() || page->tileCount() != kMembers - 1) {
                                   return false;
                               }
                               for (int i = 0; i < page->tileCount(); ++i) {
                                   if (page->controllerAt(i)->status() != SubController::Status::Connected) {
                                       return false;
                                   }
                               }
                               return true;
                           },
                           kStartMs);
    if (!ready) {
        std::fprintf(stderr, "bench_group_files: the group did not come up\n");
        return 1;
    }
    QTemporaryDir source;
    const QString path = source.filePath(QStringLiteral("group-100mb.bin"));
    if (!writeFile(path)) {
        std::fprintf(stderr, "bench_group_files: cannot write %s\n", qPrintable(path));
        return 1;
    }

    std::printf("bench_group_files: taps on the master of a group of %d over loopback\n", kMembers);
    const Taps quiet = tap(view);
    report("quiet", "quiet group", quiet);

    // The file goes to the whole group again and again while the taps last; the copies the devices
    // stored are removed between rounds to bound the disk the run takes.
    GroupFileSend* send = window->fileSend();
    bool tapping = true;
    int rounds = 0;
    int storedEverywhere = 0;
    QElapsedTimer roundClock;
    std::vector<std::thread> cleaners;
    bool starting = false; // a round waits for the copies of the last to be removed
    std::vector<double> roundSeconds;
    QObject::connect(send, &GroupFileSend::finished, [&](int stored, int members, const QString&) {
        ++rounds;
        storedEverywhere += stored == members ? 1 : 0;
        roundSeconds.push_back(double(roundClock.elapsed()) / 1000.0);
        // Removed on a thread of their own, so that the GUI thread the taps are measured on does
        // no disk work of the benchmark's; the next round starts once they are gone.
        auto removed = std::make_shared<std::atomic<bool>>(false);
        cleaners.emplace_back([root = data.path(), removed] {
            QDirIterator copies(root, {QStringLiteral("group-100mb*")}, QDir::Files,
                                QDirIterator::Subdirectories);
            while (copies.hasNext()) {
                QFile::remove(copies.next());
            }
            *removed = true;
        });
        if (tapping) {
            starting = true;
            auto* poll = new QTimer(window);
            poll->start(5);
            QObject::connect(poll, &QTimer::timeout, [&, poll, removed] {
                if (*removed) {
                    poll->stop();
                    poll->deleteLater();
                    starting = false;
                    roundClock.start();
                    window->sendFilesToMembers({path});
                }
            });
        }
    });
    roundClock.start();
    window->sendFilesToMembers({path});
    const Taps loaded = tap(view);
    tapping = false;
    if (!QTest::qWaitFor([&] { return !send->isSending() && !starting; }, kStartMs)) {
        std::fprintf(stderr, "bench_group_files: the last round did not end\n");
    }
    for (std::thread& cleaner : cleaners) {
        cleaner.join();
    }
    report("file_to_group", "while 100 MB go to every member", loaded);
    std::printf(
        "  %d rounds of 100 MB to %d members (%d reached every member), median %.1f s a round; at most "
        "%d members received at once\n",
        rounds, kMembers, storedEverywhere, benchreport::percentile(roundSeconds, 0.5), send->peakInFlight());
    benchreport::figure("group_files.round_seconds.p50", benchreport::percentile(roundSeconds, 0.5), "s",
                        "-");
    const double difference =
        benchreport::percentile(loaded.ms, 0.5) - benchreport::percentile(quiet.ms, 0.5);
    benchreport::figure("group_files.press_to_painted.p50_added", difference, "ms", "<=5");
    delete window;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    benchreport::warnIfBusy("bench_group_files");
    return run();
}
