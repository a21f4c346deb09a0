// bench_tiles: the streaming library's cost of group control. 50 tile sessions (144 x 218 at 5 fps,
// each shown through its own 720 x 1280 display buffer) plus one interactive session, against
// simulated devices in a child process. Every tile's device gets a touch move five times a second
// (as mirrored input does), so every tile really receives 5 frames a second. A painted session's
// display is read after each new frame, as a view's paint does (lock, read, unlock, here on the main
// thread); the interactive session is always painted, the tiles first not, then all of them.
// Measured in this process only: CPU time over wall time (share of one core) and resident memory
// per session.

#include "benchdeviceserver.h"
#include "benchsession.h"

#include "swplay/swruntime.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kTiles = 50;
constexpr int kWarmUpSeconds = 3;
constexpr int kMeasureSeconds = 10;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

struct Window
{
    double cpuShare = 0; // percent of one core
    double tileFps = 0;  // frames per second per tile, averaged
    double interactiveFps = 0;
};

// Reads a session's display the way a paint does once a new frame was announced: lock, look at
// the frame, unlock. Returns the frames seen so far.
int paint(BenchSession& session, int painted)
{
    ProbeDisplay& display = session.display();
    const int frames = display.frames();
    if (frames == painted)
        return painted;
    display.lockFrameBuffer();
    volatile uint8_t sample = 0;
    if (display.m_frameBuffer != nullptr)
        sample =
            display.m_frameBuffer[(size_t(display.m_frameHeight / 2) * size_t(display.m_frameWidth)) * 4];
    (void)sample;
    display.unlockFrameBuffer();
    return frames;
}

// Drives the sessions for the given time: every tile gets a touch move at 5 Hz, the interactive
// session (if any) at 25 Hz; every 40 ms the painted sessions (the interactive one, and the tiles
// when paintTiles) are read if they have a new frame. Measures the window after the warm-up.
Window drive(std::vector<std::unique_ptr<BenchSession>>& tiles, BenchSession* interactive, bool paintTiles,
             int warmUpSeconds, int measureSeconds)
{
    Window window;
    const auto tick = std::chrono::milliseconds(40);
    const Clock::time_point start = Clock::now();
    const Clock::time_point measureFrom = start + std::chrono::seconds(warmUpSeconds);
    const Clock::time_point end = measureFrom + std::chrono::seconds(measureSeconds);
    bool measuring = false;
    double cpuStart = 0;
    Clock::time_point wallStart;
    std::vector<int> tileFrames(tiles.size());
    int interactiveFrames = 0;
    std::vector<int> tilePainted(tiles.size(), -1);
    int interactivePainted = -1;
    int step = 0;
    for (Clock::time_point next = start; next < end; next += tick, ++step) {
        std::this_thread::sleep_until(next);
        if (!measuring && Clock::now() >= measureFrom) {
            measuring = true;
            cpuStart = cpuSeconds();
            wallStart = Clock::now();
            for (size_t i = 0; i < tiles.size(); ++i)
                tileFrames[i] = tiles[i]->display().frames();
            if (interactive)
                interactiveFrames = interactive->display().frames();
        }
        if (step % 5 == 0) {
            const int x = (step / 5) % 2 ? 200 : 500;
            for (auto& tile : tiles)
                tile->touch(2, x, 1000);
        }
        if (interactive)
            interactive->touch(2, 100 + (step * 37) % 520, 1000);
        if (interactive)
            interactivePainted = paint(*interactive, interactivePainted);
        for (size_t i = 0; paintTiles && i < tiles.size(); ++i)
            tilePainted[i] = paint(*tiles[i], tilePainted[i]);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    window.cpuShare = (cpuSeconds() - cpuStart) / wall * 100.0;
    double frames = 0;
    for (size_t i = 0; i < tiles.size(); ++i)
        frames += tiles[i]->display().frames() - tileFrames[i];
    window.tileFps = tiles.empty() ? 0 : frames / double(tiles.size()) / wall;
    if (interactive)
        window.interactiveFps = (interactive->display().frames() - interactiveFrames) / wall;
    return window;
}

bool waitForFrames(std::vector<std::unique_ptr<BenchSession>>& sessions, int timeoutSeconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    for (auto& session : sessions) {
        while (session->display().frames() == 0) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return true;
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
    if (!server.start(QCoreApplication::applicationFilePath(), kTiles + 1))
        return 1;

    const double baseline = residentMiB();
    std::vector<std::unique_ptr<BenchSession>> tiles;
    for (int i = 0; i < kTiles; ++i) {
        tiles.push_back(std::make_unique<BenchSession>("127.0.0.1", server.port(),
                                                       BenchDeviceServer::padCode(i).toStdString(),
                                                       BenchSession::Mode::Tile));
    }
    if (!waitForFrames(tiles, 60)) {
        std::fprintf(stderr, "bench_tiles: not every tile received video\n");
        return 1;
    }
    for (auto& tile : tiles)
        tile->touch(0, 500, 1000);
    const Window tilesOnly = drive(tiles, nullptr, false, kWarmUpSeconds, kMeasureSeconds);
    const double withTiles = residentMiB();

    std::vector<std::unique_ptr<BenchSession>> single;
    single.push_back(std::make_unique<BenchSession>("127.0.0.1", server.port(),
                                                    BenchDeviceServer::padCode(kTiles).toStdString(),
                                                    BenchSession::Mode::Interactive));
    if (!waitForFrames(single, 30)) {
        std::fprintf(stderr, "bench_tiles: the interactive session received no video\n");
        return 1;
    }
    single.front()->touch(0, 100, 1000);
    const Window all = drive(tiles, single.front().get(), false, kWarmUpSeconds, kMeasureSeconds);
    const double withInteractive = residentMiB();
    const Window allPainted = drive(tiles, single.front().get(), true, kWarmUpSeconds, kMeasureSeconds);
    const double withPaintedTiles = residentMiB();

    const double perTile = (withTiles - baseline) / kTiles;
    const double perPaintedTile = perTile + (withPaintedTiles - withInteractive) / kTiles;
    std::printf("bench_tiles: %d tile sessions (144x218, 5 fps, each shown through a 720x1280 display "
                "buffer) and 1 interactive session\n",
                kTiles);
    std::printf("  library work in this process; the devices run in a child process; %d s windows\n",
                kMeasureSeconds);
    std::printf("  | %-38s | %12s | %12s |\n", "measure", "value", "goal");
    std::printf("  |%s|%s|%s|\n", "----------------------------------------", "--------------",
                "--------------");
    std::printf("  | %-38s | %10.1f %% | %12s |\n", "CPU, 50 tiles (share of one core)", tilesOnly.cpuShare,
                "< 20 %");
    std::printf("  | %-38s | %10.1f %% | %12s |\n", "CPU, 50 tiles + painted interactive", all.cpuShare, "");
    std::printf("  | %-38s | %10.1f %% | %12s |\n", "CPU, 50 painted tiles + interactive",
                allPainted.cpuShare, "");
    std::printf("  | %-38s | %8.2f fps | %12s |\n", "frames per tile", tilesOnly.tileFps, "5");
    std::printf("  | %-38s | %8.2f fps | %12s |\n", "frames per painted tile", allPainted.tileFps, "5");
    std::printf("  | %-38s | %8.2f fps | %12s |\n", "interactive frames", all.interactiveFps, "");
    std::printf("  | %-38s | %9.2f MB | %12s |\n", "resident memory per tile", perTile, "< 8 MB");
    std::printf("  | %-38s | %9.2f MB | %12s |\n", "resident memory per painted tile", perPaintedTile,
                "< 8 MB");
    std::printf("  | %-38s | %9.2f MB | %12s |\n", "resident memory, interactive session",
                withInteractive - withTiles, "");
    std::printf("  | %-38s | %9.1f MB | %12s |\n", "resident memory before any session", baseline, "");
    std::printf("  goals %s\n",
                tilesOnly.cpuShare < 20.0 && perTile < 8.0 && perPaintedTile < 8.0 ? "met" : "NOT met");
    std::fflush(stdout);
    single.clear();
    tiles.clear();
    return 0;
}
