// bench_soak: a streaming session through 100 reboots of its device, then 200 sessions opened and
// closed, against the device hub in a child process. Reports file descriptors, threads and resident
// memory of this process (the streaming library) and of the device process at the start and the end
// (goal: flat; the halves of the cycles show whether anything keeps growing), and the time from a
// reboot to the first new frame in the session's display, also counted from the moment the device is
// back (goal: under 0.5 s).

#include "benchdeviceserver.h"
#include "benchreport.h"
#include "benchsession.h"
#include "processfigures.h"

#include "swplay/swruntime.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kReboots = 100;
constexpr int kCycles = 200;
// A session holds this long after its first frame before the next reboot, as a used one does (the
// library backs off further between logins that held for less than a second).
constexpr int kHoldMs = 1200;
constexpr int kRebootMs = 500;

// Waits until the display has had no new frame for quietMs (the device's screen is still).
bool waitForQuiet(ProbeDisplay& display, int quietMs, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int frames = display.frames();
    Clock::time_point since = Clock::now();
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (display.frames() != frames) {
            frames = display.frames();
            since = Clock::now();
        } else if (Clock::now() - since >= std::chrono::milliseconds(quietMs)) {
            return true;
        }
    }
    return false;
}

bool waitForFrame(ProbeDisplay& display, int after, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (display.frames() <= after) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void printFigures(const char* what, const ProcessFigures& start, const ProcessFigures& end)
{
    std::printf("  | %-34s | %6d -> %-6d | %5d -> %-5d | %7.0f -> %-7.0f |\n", what, start.fds, end.fds,
                start.threads, end.threads, start.residentMiB, end.residentMiB);
}
} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (BenchDeviceServer::serveIfAsked(argc, argv, &exitCode))
        return exitCode;
    QCoreApplication app(argc, argv);
    QTemporaryDir logDir;
    SWRuntime::getInstance()->init(0, logDir.path().toUtf8().constData());
    BenchDeviceServer server;
    if (!server.start(QCoreApplication::applicationFilePath(), 2, kRebootMs))
        return 1;

    auto session = std::make_unique<BenchSession>("127.0.0.1", server.port(),
                                                  BenchDeviceServer::padCode(0).toStdString(),
                                                  BenchSession::Mode::Interactive);
    if (!waitForFrame(session->display(), 0, 30000) || !waitForQuiet(session->display(), 300, 30000)) {
        std::fprintf(stderr, "bench_soak: the session received no video\n");
        return 1;
    }
    const ProcessFigures clientStart = ProcessFigures::of(getpid());
    const ProcessFigures deviceStart = ProcessFigures::of(server.processId());

    std::vector<double> rebootToFrameMs;
    int lost = 0;
    for (int i = 0; i < kReboots; ++i) {
        waitForQuiet(session->display(), 300, 10000);
        const int frames = session->display().frames();
        const Clock::time_point rebooted = Clock::now();
        server.reboot(0);
        if (!waitForFrame(session->display(), frames, 20000)) {
            ++lost;
            continue;
        }
        rebootToFrameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - rebooted).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
    }
    const ProcessFigures clientAfterReboots = ProcessFigures::of(getpid());
    const ProcessFigures deviceAfterReboots = ProcessFigures::of(server.processId());

    int unopened = 0;
    ProcessFigures clientHalfway;
    ProcessFigures deviceHalfway;
    for (int i = 0; i < kCycles; ++i) {
        if (i == kCycles / 2) {
            clientHalfway = ProcessFigures::of(getpid());
            deviceHalfway = ProcessFigures::of(server.processId());
        }
        BenchSession cycle("127.0.0.1", server.port(), BenchDeviceServer::padCode(1).toStdString(),
                           i % 2 ? BenchSession::Mode::Tile : BenchSession::Mode::Interactive);
        if (!waitForFrame(cycle.display(), 0, 20000))
            ++unopened;
    }
    // Closed sessions and connections wind down on their threads.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const ProcessFigures clientEnd = ProcessFigures::of(getpid());
    const ProcessFigures deviceEnd = ProcessFigures::of(server.processId());

    std::printf("bench_soak: %d reboots of a streamed device (down %d ms each), then %d sessions opened "
                "(first frame) and closed\n",
                kReboots, kRebootMs, kCycles);
    std::printf("  | %-34s | %16s | %13s | %19s |\n", "process, phase", "descriptors", "threads",
                "resident MiB");
    std::printf("  |%s|%s|%s|%s|\n", "------------------------------------", "------------------",
                "---------------", "---------------------");
    printFigures("client, reboots", clientStart, clientAfterReboots);
    printFigures("client, first half of the cycles", clientAfterReboots, clientHalfway);
    printFigures("client, second half", clientHalfway, clientEnd);
    printFigures("devices, reboots", deviceStart, deviceAfterReboots);
    printFigures("devices, first half of the cycles", deviceAfterReboots, deviceHalfway);
    printFigures("devices, second half", deviceHalfway, deviceEnd);
    std::printf(
        "  reboot to first new frame: min %.0f / median %.0f / max %.0f ms; after the device is back: "
        "median %.0f ms, p90 %.0f ms (goal < 500 ms); %d reboots without a new frame, %d sessions "
        "without a first frame\n",
        benchreport::percentile(rebootToFrameMs, 0), benchreport::percentile(rebootToFrameMs, 0.5),
        benchreport::percentile(rebootToFrameMs, 1),
        benchreport::percentile(rebootToFrameMs, 0.5) - kRebootMs,
        benchreport::percentile(rebootToFrameMs, 0.9) - kRebootMs, lost, unopened);
    session.reset();
    server.stop();
    return lost == 0 && unopened == 0 ? 0 : 1;
}
