// bench_tiles: the client's cost of group control. 50 tile sessions (144 x 218 at 5 fps) plus one
// interactive session, against simulated devices in a child process. Every tile's device gets a
// touch move five times a second (as mirrored input does), so every tile really receives 5 frames a
// second.
// The headline: every session shown by a real VideoView on a real window (50 tiles of 150 x 210 in
// one window, the interactive view of 405 x 720 in another), with the views' own paint and flush.
// Beside it, the library alone: each session rendering into a 720 x 1280 display buffer, read after
// each new frame as a paint would (lock, read, unlock) for the interactive session, then for all.
// Measured in this process only (the display server's work is not counted): CPU time over wall
// time (share of one core) and proportional memory per session.

#include "benchdeviceserver.h"
#include "benchsession.h"

#include "benchreport.h"

#include "session/videoview.h"
#include "swplay/swruntime.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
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

// Proportional memory of this process (the device server, a child, is not counted), MiB.
double memoryMiB()
{
    return double(benchreport::proportionalKiB(getpid())) / 1024.0;
}

// Runs the event loop (the views paint in it) until the given time.
void runUntil(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left > 0) {
        QEventLoop loop;
        QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// A view that tells which session's frames it shows: as the stream controller sets up the client's.
class TileView : public VideoView
{
public:
    explicit TileView(int mode)
    {
        setViewMode(mode);
        setDstFormat(-1, 720, 1280, 0);
    }
};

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
    const int frames = session.frames();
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

// Which displays the drive loop reads as a paint would: none (real views paint themselves), the
// interactive one, or all.
enum class Read
{
    None,
    Interactive,
    All
};

// Drives the sessions for the given time, running the event loop between steps: every tile gets a
// touch move at 5 Hz, the interactive session (if any) at 25 Hz; every 40 ms the displays chosen by
// read are read if they have a new frame. Measures the window after the warm-up.
Window drive(std::vector<std::unique_ptr<BenchSession>>& tiles, BenchSession* interactive, Read read,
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
        runUntil(next);
        if (!measuring && Clock::now() >= measureFrom) {
            measuring = true;
            cpuStart = cpuSeconds();
            wallStart = Clock::now();
            for (size_t i = 0; i < tiles.size(); ++i)
                tileFrames[i] = tiles[i]->frames();
            if (interactive)
                interactiveFrames = interactive->frames();
        }
        if (step % 5 == 0) {
            const int x = (step / 5) % 2 ? 200 : 500;
            for (auto& tile : tiles)
                tile->touch(2, x, 1000);
        }
        if (interactive)
            interactive->touch(2, 100 + (step * 37) % 520, 1000);
        if (interactive && read != Read::None)
            interactivePainted = paint(*interactive, interactivePainted);
        for (size_t i = 0; read == Read::All && i < tiles.size(); ++i)
            tilePainted[i] = paint(*tiles[i], tilePainted[i]);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    window.cpuShare = (cpuSeconds() - cpuStart) / wall * 100.0;
    double frames = 0;
    for (size_t i = 0; i < tiles.size(); ++i)
        frames += tiles[i]->frames() - tileFrames[i];
    window.tileFps = tiles.empty() ? 0 : frames / double(tiles.size()) / wall;
    if (interactive)
        window.interactiveFps = (interactive->frames() - interactiveFrames) / wall;
    return window;
}

bool waitForFrames(std::vector<std::unique_ptr<BenchSession>>& sessions, int timeoutSeconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    for (auto& session : sessions) {
        while (session->frames() == 0) {
            if (Clock::now() > deadline)
                return false;
            runUntil(Clock::now() + std::chrono::milliseconds(20));
        }
    }
    return true;
}
} // namespace

struct Painted
{
    Window tiles;           // 50 painted tiles
    Window all;             // and the painted interactive session
    double perTile = 0;     // MB
    double interactive = 0; // MB
};

// The headline: every session shown and painted by a real view on a real window.
bool measurePainted(BenchDeviceServer& server, Painted& result)
{
    QWidget tileWindow;
    auto* grid = new QGridLayout(&tileWindow);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    std::vector<std::unique_ptr<TileView>> views;
    for (int i = 0; i < kTiles; ++i) {
        views.push_back(std::make_unique<TileView>(2));
        views.back()->setFixedSize(150, 210);
        grid->addWidget(views.back().get(), i / 12, i % 12);
    }
    tileWindow.move(0, 0);
    tileWindow.show();
    TileView interactiveView(1);
    interactiveView.setFixedSize(405, 720);
    interactiveView.move(1400, 100);
    interactiveView.show();
    runUntil(Clock::now() + std::chrono::seconds(1));

    const double before = memoryMiB();
    std::vector<std::unique_ptr<BenchSession>> tiles;
    for (int i = 0; i < kTiles; ++i) {
        tiles.push_back(std::make_unique<BenchSession>("127.0.0.1", server.port(),
                                                       BenchDeviceServer::padCode(i).toStdString(),
                                                       BenchSession::Mode::Tile, views[size_t(i)].get()));
    }
    if (!waitForFrames(tiles, 60)) {
        std::fprintf(stderr, "bench_tiles: not every painted tile received video\n");
        return false;
    }
    for (auto& tile : tiles)
        tile->touch(0, 500, 1000);
    result.tiles = drive(tiles, nullptr, Read::None, kWarmUpSeconds, kMeasureSeconds);
    const double withTiles = memoryMiB();

    std::vector<std::unique_ptr<BenchSession>> single;
    single.push_back(std::make_unique<BenchSession>("127.0.0.1", server.port(),
                                                    BenchDeviceServer::padCode(kTiles).toStdString(),
                                                    BenchSession::Mode::Interactive, &interactiveView));
    if (!waitForFrames(single, 30)) {
        std::fprintf(stderr, "bench_tiles: the painted interactive session received no video\n");
        return false;
    }
    single.front()->touch(0, 100, 1000);
    result.all = drive(tiles, single.front().get(), Read::None, kWarmUpSeconds, kMeasureSeconds);
    result.perTile = (withTiles - before) / kTiles;
    result.interactive = memoryMiB() - withTiles;
    // The sessions stop before their views go.
    single.clear();
    tiles.clear();
    return true;
}

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (BenchDeviceServer::serveIfAsked(argc, argv, &exitCode))
        return exitCode;
    QApplication app(argc, argv);
    benchreport::warnIfBusy("bench_tiles");
    QTemporaryDir logDir;
    SWRuntime::getInstance()->init(0, logDir.path().toUtf8().constData());
    BenchDeviceServer server;
    if (!server.start(QCoreApplication::applicationFilePath(), kTiles + 1))
        return 1;

    Painted painted;
    if (!measurePainted(server, painted))
        return 1;

    const double baseline = memoryMiB();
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
    const Window tilesOnly = drive(tiles, nullptr, Read::None, kWarmUpSeconds, kMeasureSeconds);
    const double withTiles = memoryMiB();

    std::vector<std::unique_ptr<BenchSession>> single;
    single.push_back(std::make_unique<BenchSession>("127.0.0.1", server.port(),
                                                    BenchDeviceServer::padCode(kTiles).toStdString(),
                                                    BenchSession::Mode::Interactive));
    if (!waitForFrames(single, 30)) {
        std::fprintf(stderr, "bench_tiles: the interactive session received no video\n");
        return 1;
    }
    single.front()->touch(0, 100, 1000);
    const Window all = drive(tiles, single.front().get(), Read::Interactive, kWarmUpSeconds, kMeasureSeconds);
    const Window allRead = drive(tiles, single.front().get(), Read::All, kWarmUpSeconds, kMeasureSeconds);
    const double perTile = (withTiles - baseline) / kTiles;

    std::printf("bench_tiles: %d tile sessions (144x218, 5 fps) and 1 interactive session; %d s windows;\n"
                "  work in this process (devices in a child process, the display server not counted)\n",
                kTiles, kMeasureSeconds);
    std::printf("  | %-52s | %12s | %8s |\n", "measure", "value", "goal");
    std::printf("  |%s|%s|%s|\n", "------------------------------------------------------", "--------------",
                "----------");
    const auto row = [](const char* name, double value, const char* unit, const char* goal) {
        std::printf("  | %-52s | %8.2f %-3s | %8s |\n", name, value, unit, goal);
    };
    row("painted views: 50 tiles + interactive, CPU (one core)", painted.all.cpuShare, "%", "< 15 %");
    row("painted views: 50 tiles, CPU (one core)", painted.tiles.cpuShare, "%", "");
    row("painted views: memory per tile", painted.perTile, "MB", "< 3 MB");
    row("painted views: memory, interactive session", painted.interactive, "MB", "");
    row("painted views: frames per tile", painted.all.tileFps, "fps", "5");
    row("painted views: interactive frames", painted.all.interactiveFps, "fps", "");
    row("library only: 50 tiles, CPU (one core)", tilesOnly.cpuShare, "%", "");
    row("library only: 50 tiles + read interactive, CPU", all.cpuShare, "%", "");
    row("library only: 50 read tiles + interactive, CPU", allRead.cpuShare, "%", "");
    row("library only: memory per tile", perTile, "MB", "");
    row("library only: frames per tile", tilesOnly.tileFps, "fps", "5");
    std::printf("  (memory: proportional set size of this process)\n");
    benchreport::figure("tiles.painted.cpu", painted.all.cpuShare, "%", "<15", 1);
    benchreport::figure("tiles.painted.mb_per_tile", painted.perTile, "MB", "<3");
    benchreport::figure("tiles.painted.fps_per_tile", painted.all.tileFps, "fps", ">=5");
    benchreport::figure("tiles.unpainted.cpu", all.cpuShare, "%", "-", 1);
    benchreport::figure("tiles.unpainted.mb_per_tile", perTile, "MB", "-");
    benchreport::warnIfBusy("bench_tiles");
    single.clear();
    tiles.clear();
    return 0;
}
