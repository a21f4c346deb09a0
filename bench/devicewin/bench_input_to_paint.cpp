// Input-to-window latency of the single-device window: from a mouse press (or move) on the real
// VideoView to the first moment the window, as the display server shows it, has the simulated
// device's touch mark under the pointer. The window's pixels are read back from the server after
// each paint of the view, not from a copy the paint makes. Three input patterns: single taps spaced
// like a person's (longer apart than the stream's frame interval), taps 10 ms apart (each press
// 10 ms after the previous release), and continuous drags (press, a move every 16 ms, release).
// The view sends the newest move of each display frame (moves in between are coalesced into it), so
// drags give two figures: "drag", the moves the view forwarded, each from when it was made until
// the mark is shown at its point or at a later forwarded point (the delay the stream adds to what
// the view sends; goal <= 12 ms), and "drag_cursor", every move of the mouse counted the same way,
// which includes the wait for the frame that forwards it or a later move (what a user sees of the
// mouse running ahead of the mark). The local cloud runs as
// its own process on loopback, with the signed-in device list loaded beside the window as in the
// client. Also prints the client's memory as the proportional set size of its processes (this one
// and its web engine helpers; shared pages counted once): at start-up, on the signed-in device
// list, and with one device window. Then a 100 MB file sent to the phone through the window's file
// drop (as a dropped file goes: read in pieces, paced by the stream's file lane, stored by the local
// cloud's device): the rate from the start to the device's answer that it stored the file, three
// times, and the single taps again while such files stream one after another. Last, the single taps
// with the device's sound on (each press makes the phone play a tone): their press-to-mark figure,
// and how long after the window showed a press's mark the first samples of its tone were decoded
// and handed over for the audio output; these taps come in blocks, in turn with the window recording
// picture and sound and without (the files are checked for their sound track).

#include "session/devicesound.h"
#include "session/filesendcontrol.h"
#include "session/recordingcontrol.h"
#include "session/screenrecorder.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devicewindow.h"
#include "support/framecompare.h"
#include "support/mainpage.h"
#include "support/mp4probe.h"
#include "support/paintwatcher.h"
#include "support/webtest.h"
#include "support/webtestenvironment.h"
#include "support/windowpixels.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"

#include "benchreport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr int kTaps = 200;
constexpr int kWarmUpTaps = 10;
constexpr int kDrags = 30;
constexpr int kDragMoveMs = 16;
constexpr int kRapidGapMs = 10;
constexpr int kWaitMs = 3000;
constexpr int kPauseMs = 80;
constexpr qint64 kTransferBytes = 100 * 1000 * 1000;
constexpr int kTransfers = 3;

// Proportional memory of this process and every process below it except skip (the local cloud), KiB.
long clientKiB(qint64 skip)
{
    long total = 0;
    for (pid_t pid : benchreport::processTree(pid_t(QCoreApplication::applicationPid()), pid_t(skip))) {
        total += benchreport::proportionalKiB(pid);
    }
    return total;
}

// Whether the window shows the device's touch mark at pos of the view.
bool shownMark(VideoView* view, const QPoint& pos)
{
    const QColor shown = windowpixels::shownColour(view, pos);
    return shown.isValid() && framecompare::isTouchMarker(shown);
}

// Runs the event loop until shownMark(view, pos) == present, checking after every paint. Returns the
// milliseconds from since to the paint that showed it, or -1 after kWaitMs.
double waitForMark(VideoView* view, const QPoint& pos, bool present, const QElapsedTimer& since)
{
    if (shownMark(view, pos) == present) {
        return double(since.nsecsElapsed()) / 1e6;
    }
    QEventLoop loop;
    double result = -1;
    PaintWatcher watcher(view, [&] {
        if (result < 0 && shownMark(view, pos) == present) {
            result = double(since.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

// Runs the event loop for `ms` milliseconds.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void sendMouse(VideoView* view, QEvent::Type type, const QPoint& pos)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, view->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// Microseconds on the clock of the device's timestamps (the local cloud runs on this machine).
qint64 monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Series
{
    std::vector<double> ms;
    int misses = 0;
    // Of each measured tap: when it was pressed and when its mark was shown (monotonicUs()).
    std::vector<std::pair<qint64, qint64>> pressedShownUs;
};

// A point on blank wallpaper between the app icons and the navigation bar (a tap there opens
// nothing), at a horizontal share of the view between xFrom and xTo.
QPoint blankPoint(VideoView* view, double xFrom, double xTo)
{
    auto* random = QRandomGenerator::global();
    return QPoint(int(view->width() * (xFrom + (xTo - xFrom) * random->generateDouble())),
                  int(view->height() * (0.74 + 0.1 * random->generateDouble())));
}

// Taps: press, wait for the mark, release. Spaced like a person's when gapMs is 0 (the release's
// mark gone, then a pause longer than the frame interval); otherwise each press comes gapMs after
// the previous release. count taps are measured, after kWarmUpTaps.
Series taps(VideoView* view, int gapMs, int count = kTaps)
{
    Series series;
    QPoint previous(-1000, -1000);
    for (int i = 0; i < kWarmUpTaps + count; ++i) {
        QPoint p = blankPoint(view, 0.15, 0.85);
        // Far from the previous tap, whose mark may still be shown when the taps come fast.
        while ((p - previous).manhattanLength() < view->width() / 4) {
            p = blankPoint(view, 0.15, 0.85);
        }
        previous = p;
        idle(gapMs > 0 ? gapMs : kPauseMs + int(QRandomGenerator::global()->bounded(kPauseMs)));
        QElapsedTimer since;
        since.start();
        const qint64 pressedUs = monotonicUs();
        sendMouse(view, QEvent::MouseButtonPress, p);
        const double ms = waitForMark(view, p, true, since);
        if (i >= kWarmUpTaps) {
            if (ms < 0) {
                ++series.misses;
            } else {
                series.ms.push_back(ms);
                series.pressedShownUs.emplace_back(pressedUs, pressedUs + qint64(ms * 1000));
            }
        }
        sendMouse(view, QEvent::MouseButtonRelease, p);
        if (gapMs == 0) {
            QElapsedTimer released;
            released.start();
            waitForMark(view, p, false, released);
        }
    }
    return series;
}

struct DragSeries
{
    Series forwarded; // the moves the view sent to the device
    Series cursor;    // every move of the mouse
    int trailing = 0; // moves after a drag's last forwarded move: no mark ever answers them
};

// Drags: press, then a move every kDragMoveMs to the right by more than the mark's width, release.
// The view forwards the newest move when its frame comes, at once or later (which moves it forwards
// is learnt from its touch signal: a move signal forwards the newest move made so far). A forwarded
// move counts from when it was made until the window shows the mark at its point or at the point of
// a later forwarded move; for the cursor series every move counts the same way, so a coalesced move
// also waits for the next move the view forwards.
DragSeries drags(VideoView* view, const QSize& stream)
{
    DragSeries series;
    // The mark's diameter (60 device pixels) and its outline, in view pixels.
    const int step = 72 * view->width() / qMax(1, stream.width()) + 2;
    struct Move
    {
        QPoint pos;
        qint64 sentNs;
        bool forwarded;
    };
    std::vector<Move>* moves = nullptr; // the running drag's moves not yet answered by a mark
    QPoint lastForwarded;
    const QMetaObject::Connection forwarding =
        QObject::connect(view, &VideoView::touchEvent, [&](int action, QVector<int>&, QVector<int>&) {
            if (action == 2 && moves != nullptr && !moves->empty()) {
                moves->back().forwarded = true;
                lastForwarded = moves->back().pos;
            }
        });
    for (int d = 0; d < kDrags; ++d) {
        const QPoint start = blankPoint(view, 0.1, 0.2);
        idle(kPauseMs + int(QRandomGenerator::global()->bounded(kPauseMs)));
        QElapsedTimer pressed;
        pressed.start();
        sendMouse(view, QEvent::MouseButtonPress, start);
        if (waitForMark(view, start, true, pressed) < 0) {
            sendMouse(view, QEvent::MouseButtonRelease, start);
            continue;
        }
        std::vector<Move> pending;
        moves = &pending;
        lastForwarded = start;
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        auto resolve = [&] {
            for (size_t j = pending.size(); j-- > 0;) {
                if (pending[j].forwarded && shownMark(view, pending[j].pos)) {
                    const qint64 now = clock.nsecsElapsed();
                    for (size_t k = 0; k <= j; ++k) {
                        const double ms = double(now - pending[k].sentNs) / 1e6;
                        series.cursor.ms.push_back(ms);
                        if (pending[k].forwarded) {
                            series.forwarded.ms.push_back(ms);
                        }
                    }
                    pending.erase(pending.begin(), pending.begin() + qint64(j) + 1);
                    break;
                }
            }
        };
        PaintWatcher watcher(view, resolve);
        QTimer mover;
        mover.setTimerType(Qt::PreciseTimer);
        QPoint pos = start;
        QObject::connect(&mover, &QTimer::timeout, [&] {
            pos.rx() += step;
            if (pos.x() > view->width() * 9 / 10) {
                mover.stop();
                QTimer::singleShot(kWaitMs / 3, &loop, &QEventLoop::quit);
                return;
            }
            pending.push_back({pos, clock.nsecsElapsed(), false});
            sendMouse(view, QEvent::MouseMove, pos);
        });
        mover.start(kDragMoveMs);
        loop.exec();
        size_t unanswered = 0;
        while (unanswered < pending.size() && !pending[pending.size() - 1 - unanswered].forwarded) {
            ++unanswered;
        }
        series.trailing += int(unanswered);
        for (size_t k = 0; k + unanswered < pending.size(); ++k) {
            ++series.cursor.misses;
            if (pending[k].forwarded) {
                ++series.forwarded.misses;
            }
        }
        moves = nullptr;
        sendMouse(view, QEvent::MouseButtonRelease, pos);
        QElapsedTimer released;
        released.start();
        waitForMark(view, lastForwarded, false, released);
    }
    QObject::disconnect(forwarding);
    return series;
}

void printSeries(const char* name, const char* label, const Series& series, const char* p50Goal,
                 const char* p99Goal)
{
    std::printf("  %-34s %4zu measured, %3d without a mark; min %5.1f  p50 %5.1f  p99 %5.1f  max %5.1f ms\n",
                label, series.ms.size(), series.misses, benchreport::percentile(series.ms, 0),
                benchreport::percentile(series.ms, 0.5), benchreport::percentile(series.ms, 0.99),
                benchreport::percentile(series.ms, 1));
    benchreport::figure(std::string("press_to_painted.") + name + ".p50",
                        benchreport::percentile(series.ms, 0.5), "ms", p50Goal);
    benchreport::figure(std::string("press_to_painted.") + name + ".p99",
                        benchreport::percentile(series.ms, 0.99), "ms", p99Goal);
}

// A file of kTransferBytes bytes that are not all alike.
bool writeTransferFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i) {
        block[i] = char(QRandomGenerator::global()->bounded(256));
    }
    for (qint64 written = 0; written < kTransferBytes; written += block.size()) {
        if (file.write(block.constData(), qMin<qint64>(block.size(), kTransferBytes - written)) < 0) {
            return false;
        }
    }
    return true;
}

// Sends path through the window's file drop and waits for the device's answer. Returns the rate in
// MB/s (10^6 bytes), or -1 when the file was not stored.
double sendFile(FileSendControl* files, const QString& path)
{
    QEventLoop loop;
    bool stored = false;
    const QMetaObject::Connection ended =
        QObject::connect(files, &FileSendControl::transferEnded, &loop, [&](bool ok) {
            stored = ok;
            loop.quit();
        });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    files->sendFiles({path});
    loop.exec();
    QObject::disconnect(ended);
    return stored ? double(kTransferBytes) / 1e6 / (double(timer.nsecsElapsed()) / 1e9) : -1;
}

// Removes what the device stored in its downloads, so that repeated transfers do not fill the disk.
void clearDownloads(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        dir.remove(name);
    }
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
    benchreport::warnIfBusy("bench_input_to_paint");

    QTemporaryDir cloudData;
    DevCloudProcess cloud;
    const cloudsignin::Session session =
        cloudsignin::start(cloud, cloudsignin::Client::SignedIn, cloudData.path());
    if (!session.ok()) {
        return fail(qPrintable(session.error));
    }

    const long memStart = clientKiB(cloud.processId());
    // The main page as the client shows it, with its bridge, signed in on the device list.
    KaWebContainer* page = mainpage::show(QSize(1000, 720)).container;
    QWebEnginePage* web = page->webView()->page();
    if (!webtest::loadAndWait(web, QUrl(QStringLiteral("qrc:/html/kavio/index.html")))) {
        return fail("the main page did not load");
    }
    const auto jsTrue = [web](const QString& script) { return webtest::evalJs(web, script).toBool(); };
    if (!QTest::qWaitFor([&] { return jsTrue(QStringLiteral("!!document.getElementById('login-submit')")); },
                         30000)) {
        return fail("the login page did not appear");
    }
    webtest::evalJs(web, QStringLiteral("document.getElementById('login-user').value='demo';"
                                        "document.getElementById('login-password').value='demo1234';"
                                        "document.getElementById('login-submit').click();"));
    if (!QTest::qWaitFor(
            [&] {
                return jsTrue(
                    QStringLiteral("document.querySelectorAll('.device-table tbody tr').length > 0"));
            },
            30000)) {
        return fail("the signed-in device list did not appear");
    }
    idle(2000);
    const long memList = clientKiB(cloud.processId());

    QPointer<SingleController> window = new SingleController;
    if (!devicewindow::startForMeasuring(window, QStringLiteral("100001"), 30000)) {
        return fail("the device window did not stream");
    }
    VideoView* view = window->videoView();
    idle(1000);
    const QSize stream = window->streamController()->videoSize();
    const Series single = taps(view, 0);
    const Series rapid = taps(view, kRapidGapMs);
    const DragSeries drag = drags(view, stream);
    const long memWindow = clientKiB(cloud.processId());
    // The same single taps while the window records its stream to a file.
    QTemporaryDir recordings;
    if (!window->recording()->start(recordings.filePath(QStringLiteral("bench.mp4")))) {
        return fail("the recording did not start");
    }
    idle(1000);
    const Series recorded = taps(view, 0);
    window->recording()->stop();

    // File transfers: alone first, then under the same single taps.
    QTemporaryDir local;
    const QString transferFile = local.filePath(QStringLiteral("bench transfer.bin"));
    if (!writeTransferFile(transferFile)) {
        return fail("the transfer file could not be written");
    }
    const QString downloads = cloudData.filePath(QStringLiteral("downloads/") + window->device().padCode);
    FileSendControl* files = window->fileSend();
    std::vector<double> rates;
    // Alone: past the second after the last tap in which the window sends files more slowly.
    idle(1500);
    for (int i = 0; i < kTransfers; ++i) {
        const double rate = sendFile(files, transferFile);
        clearDownloads(downloads);
        if (rate < 0) {
            return fail("the file transfer did not complete");
        }
        rates.push_back(rate);
    }
    int transfersDuringTaps = 0;
    bool tapping = true;
    const QMetaObject::Connection again = QObject::connect(files, &FileSendControl::transferEnded, [&] {
        clearDownloads(downloads);
        ++transfersDuringTaps;
        if (tapping) {
            QTimer::singleShot(0, files, [&] {
                if (tapping) {
                    files->sendFiles({transferFile});
                }
            });
        }
    });
    files->sendFiles({transferFile});
    idle(200);
    QElapsedTimer tapTime;
    tapTime.start();
    const Series transferring = taps(view, 0);
    const double tapSeconds = double(tapTime.nsecsElapsed()) / 1e9;
    tapping = false;
    QObject::disconnect(again);
    files->cancel();
    clearDownloads(downloads);

    // The single taps with the device's sound on. Without an audio output (as on a build machine)
    // the window's sample tap stands in for it: it is handed every decoded packet, as the output's
    // buffer is, and the window asks the device for sound while it is set.
    struct Tone
    {
        qint64 timestampUs; // when the packet sounds on the device
        qint64 arrivedUs;   // when the window had it decoded
    };
    std::mutex toneMutex;
    std::vector<Tone> tones;
    window->sound()->setSampleTap([&](const int16_t*, int, uint64_t timestampUs) {
        const qint64 now = monotonicUs();
        std::lock_guard<std::mutex> lock(toneMutex);
        tones.push_back({qint64(timestampUs), now});
    });
    // The taps with the sound on, in turn without and with a recording of picture and sound: blocks
    // of a quarter of the taps, the order swapped every pass, so that neither gains from a machine
    // that gets busier or quieter meanwhile. The files written must carry their sound track.
    Series sounding;
    Series soundRecorded;
    QStringList soundFiles;
    ScreenRecorder* recorder = window->recording()->recorder();
    for (int pass = 0; pass < 4; ++pass) {
        for (const bool recording : {pass % 2 == 1, pass % 2 == 0}) {
            if (recording) {
                soundFiles << recordings.filePath(QStringLiteral("bench-sound-%1.mp4").arg(pass));
                if (!window->recording()->start(soundFiles.last())) {
                    return fail("the recording with sound did not start");
                }
            }
            idle(1000);
            const Series block = taps(view, 0, kTaps / 4);
            if (recording) {
                window->recording()->stop();
            }
            Series& into = recording ? soundRecorded : sounding;
            into.ms.insert(into.ms.end(), block.ms.begin(), block.ms.end());
            into.pressedShownUs.insert(into.pressedShownUs.end(), block.pressedShownUs.begin(),
                                       block.pressedShownUs.end());
            into.misses += block.misses;
            while (recorder->isFinishing()) {
                idle(50);
            }
        }
    }
    window->sound()->setSampleTap({});
    double soundSeconds = 0;
    double pictureSeconds = 0;
    for (const QString& file : soundFiles) {
        const Mp4Probe probe = Mp4Probe::read(file);
        if (!probe.hasSound || probe.soundPackets == 0) {
            return fail("a recording with the sound on has no sound track");
        }
        soundSeconds += probe.soundSeconds;
        pictureSeconds += probe.videoSeconds;
    }
    // Each tap's tone starts with the first packet stamped at or after its press.
    std::vector<double> soundBehind;
    {
        std::lock_guard<std::mutex> lock(toneMutex);
        for (const auto& [pressedUs, shownUs] : sounding.pressedShownUs) {
            const auto first =
                std::find_if(tones.begin(), tones.end(),
                             [pressedUs = pressedUs](const Tone& t) { return t.timestampUs >= pressedUs; });
            if (first != tones.end() && first->timestampUs < pressedUs + 200000) {
                soundBehind.push_back(double(first->arrivedUs - shownUs) / 1000.0);
            }
        }
    }

    std::printf(
        "bench_input_to_paint: mouse input on the device window's %dx%d view -> the touch mark shown on the "
        "window (read back from the display server; loopback, %dx%d stream)\n",
        view->width(), view->height(), stream.width(), stream.height());
    printSeries("taps", "single taps (80-160 ms pauses)", single, "<=10", "<=16");
    printSeries("taps_10ms", "taps 10 ms apart", rapid, "<=12", "-");
    printSeries("drag", "drag moves the view forwarded", drag.forwarded, "<=12", "-");
    printSeries("drag_cursor", "every drag move (16 ms apart)", drag.cursor, "<=12", "<=20");
    std::printf(
        "  drag_cursor counts the wait for the frame that forwards a move (the newest of each display "
        "frame); %d moves after a drag's last forwarded one had no mark to wait for\n",
        drag.trailing);
    char recordGoal[32];
    std::snprintf(recordGoal, sizeof recordGoal, "<=%.1f", benchreport::percentile(single.ms, 0.5) + 1.0);
    printSeries("taps_recording", "single taps while recording", recorded, recordGoal, "-");
    std::printf("  recording on minus off (p50): %+.2f ms (goal: at most +1 ms)\n",
                benchreport::percentile(recorded.ms, 0.5) - benchreport::percentile(single.ms, 0.5));
    std::printf(
        "  a 100 MB file dropped on the window, to the device's answer that it is stored: %.0f / %.0f / "
        "%.0f MB/s (min / median / max of %d)\n",
        benchreport::percentile(rates, 0), benchreport::percentile(rates, 0.5),
        benchreport::percentile(rates, 1), kTransfers);
    benchreport::figure("file_transfer.rate", benchreport::percentile(rates, 0.5), "MB/s", ">=100", 0);
    char fileGoal[32];
    std::snprintf(fileGoal, sizeof fileGoal, "<=%.1f", benchreport::percentile(single.ms, 0.5) + 5.0);
    printSeries("taps_file_transfer", "single taps while files stream", transferring, fileGoal, "-");
    std::printf(
        "  file transfer on minus off (p50): %+.2f ms (goal: at most +5 ms), %d files sent meanwhile\n",
        benchreport::percentile(transferring.ms, 0.5) - benchreport::percentile(single.ms, 0.5),
        transfersDuringTaps);
    // The files finished during the taps, over the taps' time: the rate a transfer keeps while the
    // user works the phone.
    const double tapRate = double(transfersDuringTaps) * double(kTransferBytes) / 1e6 / tapSeconds;
    std::printf("  transfer rate while tapping: %.0f MB/s\n", tapRate);
    benchreport::figure("file_transfer.rate_while_tapping", tapRate, "MB/s", ">=100", 0);
    char soundGoal[32];
    std::snprintf(soundGoal, sizeof soundGoal, "<=%.1f", benchreport::percentile(single.ms, 0.5) + 1.0);
    printSeries("taps_sound", "single taps with sound on", sounding, soundGoal, "-");
    std::printf("  sound on minus off (p50): %+.2f ms (goal: at most +1 ms)\n",
                benchreport::percentile(sounding.ms, 0.5) - benchreport::percentile(single.ms, 0.5));
    std::printf(
        "  a tap's tone decoded and handed over for output, after its mark was shown: %zu of %zu taps; "
        "min %.1f  p50 %.1f  p99 %.1f  max %.1f ms (negative: before the picture; the output's own "
        "buffer, at most %d ms, comes on top)\n",
        soundBehind.size(), sounding.pressedShownUs.size(), benchreport::percentile(soundBehind, 0),
        benchreport::percentile(soundBehind, 0.5), benchreport::percentile(soundBehind, 0.99),
        benchreport::percentile(soundBehind, 1), DeviceSound::kOutputBufferMs);
    benchreport::figure("sound_behind_picture.p50", benchreport::percentile(soundBehind, 0.5), "ms", "<=60");
    benchreport::figure("sound_behind_picture.p99", benchreport::percentile(soundBehind, 0.99), "ms", "<=60");
    char soundRecordGoal[32];
    std::snprintf(soundRecordGoal, sizeof soundRecordGoal, "<=%.1f",
                  benchreport::percentile(sounding.ms, 0.5) + 1.0);
    printSeries("taps_sound_recording", "single taps, sound on, recording", soundRecorded, soundRecordGoal,
                "-");
    std::printf(
        "  recording with sound minus sound on without recording (p50): %+.2f ms (goal: at most +1 ms); "
        "the files: %.1f s of pictures, %.1f s of sound\n",
        benchreport::percentile(soundRecorded.ms, 0.5) - benchreport::percentile(sounding.ms, 0.5),
        pictureSeconds, soundSeconds);
    std::printf(
        "  client memory (proportional set size, this process and its web engine helpers, the local cloud "
        "excluded):\n    start-up %.1f MiB, signed-in device list %.1f MiB, with one device window %.1f "
        "MiB\n",
        memStart / 1024.0, memList / 1024.0, memWindow / 1024.0);
    benchreport::figure("client_pss.device_list", memList / 1024.0, "MiB", "-", 1);
    benchreport::figure("client_pss.device_window", memWindow / 1024.0, "MiB", "-", 1);
    benchreport::warnIfBusy("bench_input_to_paint");

    delete window;
    delete page;
    cloud.stop();
    const int misses = single.misses + rapid.misses + recorded.misses + transferring.misses +
                       sounding.misses + soundRecorded.misses;
    return misses > kTaps / 5 ? 1 : 0;
}
