// bench_tiles: the client's cost of group control. 50 tile sessions (144 x 218 at 5 fps) plus one
// interactive session, against simulated devices in a child process. Every tile's device gets a
// touch move five times a second (mirrored input), so every tile really receives 5 frames a second.
// The interactive session is the group's master: in the headline it gets the same input as the tiles
// (what the user does on the master is what is mirrored), so its phone changes five times a second
// and is still in between, as a person's master mostly is; a further row drags on it without pause
// (a move every 40 ms), the most a master costs.
// The headline: every session shown by a real VideoView on a real window (50 tiles of 150 x 210 in
// one window, the interactive view of 405 x 720 in another), with the views' own paint and flush.
// Beside it, the streaming library alone (no widgets): the tiles decoded into displays nobody reads
// (what a tile costs that is never painted; a group pauses its hidden tiles), then every display read after
// each new frame at its view's size as a paint reads it (decode and conversion, without Qt's paint). Measured
// in this process only (the display server's work is not counted): CPU time over wall time (share of one
// core) and proportional memory per session.

#include "benchdeviceserver.h"
#include "benchsession.h"

#include "benchreport.h"

#include "session/videoview.h"
#include "swplay/swruntime.h"
#include "swplay/swsendbatch.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kTiles = 50;
constexpr int kWarmUpSeconds = 3;
constexpr int kMeasureSeconds = 10;
const QSize kTileView(150, 210);
const QSize kInteractiveView(405, 720);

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
    TileView(int mode, const QSize& size)
    {
        setViewMode(mode);
        setDstFormat(-1, 720, 1280, 0);
        setFixedSize(size);
    }
};

struct Window
{
    double cpuShare = 0; // percent of one core
    double tileFps = 0;  // frames per second per tile, averaged
    double interactiveFps = 0;
    // Pictures a tile received per mirrored move sent in the window (each move changes the phone's
    // screen, so 1 means every change reached every tile, none was merged or lost).
    double tilePicturesPerMove = 0;
};

// Reads a session's display at a view's size the way a paint does once a new frame was announced:
// lock (converting the picture), look at the frame, unlock. Returns the frames seen so far.
int paint(BenchSession& session, const QSize& size, int painted)
{
    ProbeDisplay& display = session.display();
    const int frames = session.frames();
    if (frames == painted)
        return painted;
    display.setPaintSize(size.width(), size.height());
    display.lockPaintBuffer();
    volatile uint8_t sample = 0;
    if (display.m_paintBuffer != nullptr)
        sample = display.m_paintBuffer[size_t(display.m_paintHeight / 2) * size_t(display.m_paintStride)];
    (void)sample;
    display.unlockFrameBuffer();
    return frames;
}

// What the interactive session's device gets: the tiles' mirrored input (a move every 200 ms), or a
// drag without pause (a move every 40 ms).
enum class Master
{
    Mirrored,
    Dragged
};

// Drives the sessions for the given time, running the event loop between steps: every tile gets a
// touch move at 5 Hz, the interactive session (if any) as master says; with read set, every 40 ms
// each display with a new frame is read at its view's size (sessions without views of their own).
// Measures the window after the warm-up.
Window drive(std::vector<std::unique_ptr<BenchSession>>& tiles, BenchSession* interactive, Master master,
             bool read)
{
    Window window;
    const auto tick = std::chrono::milliseconds(40);
    const Clock::time_point start = Clock::now();
    const Clock::time_point measureFrom = start + std::chrono::seconds(kWarmUpSeconds);
    const Clock::time_point end = measureFrom + std::chrono::seconds(kMeasureSeconds);
    bool measuring = false;
    double cpuStart = 0;
    Clock::time_point wallStart;
    std::vector<int> tileFrames(tiles.size());
    int interactiveFrames = 0;
    std::vector<int> tilePainted(tiles.size(), -1);
    int interactivePainted = -1;
    int step = 0;
    // Tile pictures and mirrored moves counted between the window's first and last move: each count
    // of pictures is taken just before a move, 200 ms after the one before (before the still phone
    // would refine its picture at 250 ms), so it holds the answers to every earlier move and no more.
    double picturesAtFirstMove = -1;
    double picturesAtLastMove = 0;
    int movesCounted = -1;
    const auto tilePictures = [&tiles] {
        double pictures = 0;
        for (auto& tile : tiles)
            pictures += tile->frames();
        return pictures;
    };
    for (Clock::time_point next = start; next < end; next += tick, ++step) {
        runUntil(next);
        if (!measuring && Clock::now() >= measureFrom) {
            measuring = true;
            cpuStart = benchreport::cpuSeconds();
            wallStart = Clock::now();
            for (size_t i = 0; i < tiles.size(); ++i)
                tileFrames[i] = tiles[i]->frames();
            if (interactive)
                interactiveFrames = interactive->frames();
        }
        const bool mirrored = step % 5 == 0;
        const int x = (step / 5) % 2 ? 200 : 500;
        if (mirrored) {
            if (measuring) {
                picturesAtLastMove = tilePictures();
                if (picturesAtFirstMove < 0)
                    picturesAtFirstMove = picturesAtLastMove;
                ++movesCounted;
            }
            // As the group's batch worker sends it: the tiles' network threads wake once per move.
            const SWSendBatch batch;
            for (auto& tile : tiles)
                tile->touch(2, x, 1000);
        }
        if (interactive && master == Master::Dragged)
            interactive->touch(2, 100 + (step * 37) % 520, 1000);
        else if (interactive && mirrored)
            interactive->touch(2, x, 1000);
        if (!read)
            continue;
        if (interactive)
            interactivePainted = paint(*interactive, kInteractiveView, interactivePainted);
        for (size_t i = 0; i < tiles.size(); ++i)
            tilePainted[i] = paint(*tiles[i], kTileView, tilePainted[i]);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    window.cpuShare = (benchreport::cpuSeconds() - cpuStart) / wall * 100.0;
    double frames = 0;
    for (size_t i = 0; i < tiles.size(); ++i)
        frames += tiles[i]->frames() - tileFrames[i];
    window.tileFps = tiles.empty() ? 0 : frames / double(tiles.size()) / wall;
    if (interactive)
        window.interactiveFps = (interactive->frames() - interactiveFrames) / wall;
    if (!tiles.empty() && movesCounted > 0)
        window.tilePicturesPerMove =
            (picturesAtLastMove - picturesAtFirstMove) / double(tiles.size()) / double(movesCounted);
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

// The sessions of one measurement: 50 tiles and the interactive session, with or without views.
struct Sessions
{
    std::vector<std::unique_ptr<BenchSession>> tiles;
    std::vector<std::unique_ptr<BenchSession>> interactive; // none or one
};

// Starts the 50 tile sessions (each shown by views[i] when views are given) and waits for their
// video; the first touch goes down.
bool startTiles(BenchDeviceServer& server, Sessions& sessions, const std::vector<VideoDisplayWinBase*>& views)
{
    for (int i = 0; i < kTiles; ++i) {
        sessions.tiles.push_back(std::make_unique<BenchSession>(
            "127.0.0.1", server.port(), BenchDeviceServer::padCode(i).toStdString(), BenchSession::Mode::Tile,
            views.empty() ? nullptr : views[size_t(i)]));
    }
    if (!waitForFrames(sessions.tiles, 60)) {
        std::fprintf(stderr, "bench_tiles: not every tile received video\n");
        return false;
    }
    for (auto& tile : sessions.tiles)
        tile->touch(0, 500, 1000);
    return true;
}

bool startInteractive(BenchDeviceServer& server, Sessions& sessions, VideoDisplayWinBase* view)
{
    sessions.interactive.push_back(std::make_unique<BenchSession>(
        "127.0.0.1", server.port(), BenchDeviceServer::padCode(kTiles).toStdString(),
        BenchSession::Mode::Interactive, view));
    if (!waitForFrames(sessions.interactive, 30)) {
        std::fprintf(stderr, "bench_tiles: the interactive session received no video\n");
        return false;
    }
    sessions.interactive.front()->touch(0, 500, 1000);
    return true;
}

struct Figures
{
    Window tiles;           // 50 tiles
    Window group;           // and the interactive session with the mirrored input
    Window dragged;         // and the interactive session dragged without pause
    double perTile = 0;     // MB
    double interactive = 0; // MB
};
} // namespace

// The headline: every session shown and painted by a real view on a real window.
bool measurePainted(BenchDeviceServer& server, Figures& result)
{
    QWidget tileWindow;
    auto* grid = new QGridLayout(&tileWindow);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    std::vector<std::unique_ptr<TileView>> views;
    std::vector<VideoDisplayWinBase*> displays;
    for (int i = 0; i < kTiles; ++i) {
        views.push_back(std::make_unique<TileView>(2, kTileView));
        displays.push_back(views.back().get());
        grid->addWidget(views.back().get(), i / 12, i % 12);
    }
    tileWindow.move(0, 0);
    tileWindow.show();
    TileView interactiveView(1, kInteractiveView);
    interactiveView.move(1400, 100);
    interactiveView.show();
    runUntil(Clock::now() + std::chrono::seconds(1));

    const double before = memoryMiB();
    Sessions sessions;
    if (!startTiles(server, sessions, displays))
        return false;
    result.tiles = drive(sessions.tiles, nullptr, Master::Mirrored, false);
    const double withTiles = memoryMiB();
    if (!startInteractive(server, sessions, &interactiveView))
        return false;
    BenchSession* interactive = sessions.interactive.front().get();
    result.group = drive(sessions.tiles, interactive, Master::Mirrored, false);
    result.dragged = drive(sessions.tiles, interactive, Master::Dragged, false);
    result.perTile = (withTiles - before) / kTiles;
    result.interactive = memoryMiB() - withTiles;
    // The sessions stop before their views go.
    sessions = Sessions();
    return true;
}

// The streaming library alone: tiles nobody reads, then every display read at its view's size.
bool measureLibrary(BenchDeviceServer& server, Figures& result)
{
    const double before = memoryMiB();
    Sessions sessions;
    if (!startTiles(server, sessions, {}))
        return false;
    result.tiles = drive(sessions.tiles, nullptr, Master::Mirrored, false);
    if (!startInteractive(server, sessions, nullptr))
        return false;
    BenchSession* interactive = sessions.interactive.front().get();
    result.group = drive(sessions.tiles, interactive, Master::Mirrored, true);
    result.perTile = (memoryMiB() - before) / kTiles; // with the tiles' and the master's paint buffers
    result.dragged = drive(sessions.tiles, interactive, Master::Dragged, true);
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

    Figures painted;
    Figures library;
    if (!measurePainted(server, painted) || !measureLibrary(server, library))
        return 1;

    std::printf("bench_tiles: %d tile sessions (144x218, 5 fps) and 1 interactive session; %d s windows;\n"
                "  work in this process (devices in a child process, the display server not counted);\n"
                "  master: the interactive session with the tiles' mirrored input (a move every 200 ms)\n"
                "  or dragged (a move every 40 ms)\n",
                kTiles, kMeasureSeconds);
    std::printf("  | %-62s | %12s | %8s |\n", "measure", "value", "goal");
    std::printf("  |%s|%s|%s|\n", "----------------------------------------------------------------",
                "--------------", "----------");
    const auto row = [](const char* name, double value, const char* unit, const char* goal) {
        std::printf("  | %-62s | %8.2f %-3s | %8s |\n", name, value, unit, goal);
    };
    row("painted views: 50 tiles + master, CPU (one core)", painted.group.cpuShare, "%", "< 3 %");
    row("painted views: 50 tiles + dragged master, CPU (one core)", painted.dragged.cpuShare, "%", "");
    row("painted views: 50 tiles, CPU (one core)", painted.tiles.cpuShare, "%", "");
    row("painted views: memory per tile", painted.perTile, "MB", "< 1.5 MB");
    row("painted views: memory, interactive session", painted.interactive, "MB", "");
    row("painted views: frames per tile", painted.group.tileFps, "fps", "");
    row("painted views: pictures per tile per mirrored move", painted.group.tilePicturesPerMove, "", "1");
    row("painted views: master frames (mirrored input)", painted.group.interactiveFps, "fps", "");
    row("painted views: master frames (dragged)", painted.dragged.interactiveFps, "fps", "");
    row("library: 50 tiles decoded, not read, CPU", library.tiles.cpuShare, "%", "");
    row("library: 50 tiles + master, read at view size, CPU", library.group.cpuShare, "%", "");
    row("library: 50 tiles + dragged master, read at view size, CPU", library.dragged.cpuShare, "%", "");
    row("library: memory per tile (read at view size)", library.perTile, "MB", "");
    row("library: frames per tile", library.tiles.tileFps, "fps", "");
    row("library: pictures per tile per mirrored move", library.tiles.tilePicturesPerMove, "", "1");
    std::printf("  (memory: proportional set size of this process)\n");
    benchreport::figure("tiles.painted.cpu", painted.group.cpuShare, "%", "<3", 1);
    benchreport::figure("tiles.painted.dragged.cpu", painted.dragged.cpuShare, "%", "-", 1);
    benchreport::figure("tiles.painted.mb_per_tile", painted.perTile, "MB", "<1.5");
    benchreport::figure("tiles.painted.pictures_per_move", painted.group.tilePicturesPerMove, "x", ">=1.00");
    benchreport::figure("tiles.library.cpu", library.group.cpuShare, "%", "-", 1);
    benchreport::figure("tiles.library.hidden.cpu", library.tiles.cpuShare, "%", "-", 1);
    benchreport::figure("tiles.library.mb_per_tile", library.perTile, "MB", "-");
    benchreport::warnIfBusy("bench_tiles");
    return 0;
}
