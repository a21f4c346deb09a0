// bench_devices: what the simulated phones sustain. 200 tile phones (144 x 218 at 5 fps, each given a
// touch move five times a second, as mirrored input gives them), then 50 interactive phones (720 x 1280
// at 25 fps and 4 Mbit/s, a touch move every 40 ms), one connection each. The phones run in a child
// process (the cloud's device hub); the clients here speak the wire protocol and only count video
// messages, so that this process costs next to nothing. Reports the frames per second each phone
// delivers over the window (min / median), the device process's CPU share and resident memory, and
// for interactive phones the time from a touch sent to the next video message (p50 / p99).

#include "benchdeviceserver.h"
#include "benchreport.h"
#include "processfigures.h"

#include "swplay/wire/decoder.h"
#include "swplay/wire/encoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kTiles = 200;
constexpr int kInteractive = 50;
constexpr int kWarmUpMs = 3000;
constexpr int kMeasureMs = 10000;
// Half of the accept queue's 50 places; the tiles open in 200 / 25 = 8 batches, the interactive
// phones in 2.
constexpr int kBatch = 25;

// One phone's client: logs in, sends a touch move at its interval, counts the video messages and
// times each touch to the next video message.
class Probe : public QObject
{
public:
    // Sets up the connection and the touch timer but waits for neither; everything after this runs
    // from the event loop, which waitMs() drives. phaseMs delays the timer so that the probes do
    // not all send at the same instant.
    Probe(quint16 port, const QString& padCode, bool tile, int intervalMs, int phaseMs)
    {
        swwire::Hello hello;
        hello.userId = 1;
        hello.sessionId = "bench";
        hello.padCode = padCode.toStdString();
        hello.castMode = tile ? 1 : 3;
        hello.level = tile ? swwire::StreamLevel{144, 218, 256, 5} : swwire::StreamLevel{720, 1280, 4096, 25};
        QObject::connect(&m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        // hello is captured by value because the constructor has returned, and its local is gone,
        // by the time the connection is up.
        QObject::connect(&m_socket, &QTcpSocket::connected, this, [this, hello] {
            // Turns off the delaying of small segments, which could otherwise hold a touch back
            // and inflate the measured latency.
            m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            send(hello);
            // This touch, sent once with 0, precedes every touch sent with 2, since move() does
            // nothing until the socket is connected.
            send(swwire::Touch{0, {swwire::Pointer{300, 1000, 0}}});
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { move(); });
        // The first move comes one interval after the timer starts: with a phase of 21 ms and an
        // interval of 40 ms, about 61 ms after construction.
        QTimer::singleShot(phaseMs, this, [this] { m_timer.start(); });
    }

    // Counts from the login on, so a value above 0 tells run() that this phone streams.
    int frames() const { return m_frames; }

    void startMeasuring()
    {
        m_measuredFrames = 0;
        m_latenciesMs.clear();
        m_measuring = true;
    }
    void stopMeasuring() { m_measuring = false; }
    // Frames per second between the first and the last frame of the window: the phone's own rate,
    // which a count over the window would blur by a frame at either edge.
    double measuredFps() const
    {
        const qint64 spanUs = m_lastFrameUs - m_firstFrameUs;
        return m_measuredFrames > 1 && spanUs > 0 ? double(m_measuredFrames - 1) * 1e6 / double(spanUs) : 0;
    }
    const std::vector<double>& latenciesMs() const { return m_latenciesMs; }

private:
    void send(const swwire::Message& message)
    {
        const std::vector<uint8_t> bytes = swwire::encode(message);
        m_socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    void move()
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return;
        m_step = (m_step + 1) % 40;
        send(swwire::Touch{2, {swwire::Pointer{100 + m_step * 13, 1000, 0}}});
        if (m_pendingSinceUs < 0)
            m_pendingSinceUs = m_clock.nsecsElapsed() / 1000;
    }
    void onReadyRead()
    {
        const QByteArray bytes = m_socket.readAll();
        std::vector<swwire::Message> messages;
        m_decoder.feed(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), messages);
        for (const swwire::Message& message : messages) {
            if (!std::holds_alternative<swwire::Video>(message))
                continue;
            ++m_frames;
            const qint64 nowUs = m_clock.nsecsElapsed() / 1000;
            if (m_measuring) {
                if (m_measuredFrames++ == 0)
                    m_firstFrameUs = nowUs;
                m_lastFrameUs = nowUs;
            }
            if (m_pendingSinceUs >= 0) {
                if (m_measuring)
                    m_latenciesMs.push_back(double(nowUs - m_pendingSinceUs) / 1000.0);
                m_pendingSinceUs = -1;
            }
        }
    }

    QTcpSocket m_socket;
    swwire::Decoder m_decoder;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_pendingSinceUs = -1;
    int m_frames = 0;
    int m_measuredFrames = 0;
    qint64 m_firstFrameUs = 0;
    qint64 m_lastFrameUs = 0;
    int m_step = 0;
    bool m_measuring = false;
    std::vector<double> m_latenciesMs;
};

struct Result
{
    double minFps = 0;
    double medianFps = 0;
    double cpuShare = 0; // percent of one core, device process
    double residentMiB = 0;
    int threads = 0;
    double latencyP50 = 0;
    double latencyP99 = 0;
};

// Waits while handling events. main() never calls exec(), so a plain sleep would stop every
// probe's socket and timer.
void waitMs(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

Result run(const BenchDeviceServer& server, int first, int count, bool tile)
{
    std::vector<std::unique_ptr<Probe>> probes;
    const int interval = tile ? 200 : 40;
    // Connections are opened a batch at a time: the port's accept queue holds 50, and a probe does not
    // retry as the streaming library does. Every phone streams before the warm-up starts.
    QElapsedTimer started;
    started.start();
    const auto allStream = [&] {
        return std::all_of(probes.begin(), probes.end(),
                           [](const auto& probe) { return probe->frames() > 0; });
    };
    for (int i = 0; i < count; ++i) {
        probes.push_back(std::make_unique<Probe>(server.port(), BenchDeviceServer::padCode(first + i), tile,
                                                 interval, (i * 7) % interval));
        while ((i + 1) % kBatch == 0 && !allStream() && started.elapsed() < 60000)
            waitMs(20);
    }
    while (!allStream() && started.elapsed() < 60000)
        waitMs(100);
    if (!allStream())
        std::fprintf(stderr, "bench_devices: not every phone streams\n");
    waitMs(kWarmUpMs);
    for (auto& probe : probes)
        probe->startMeasuring();
    const ProcessFigures before = ProcessFigures::of(server.processId());
    QElapsedTimer wall;
    wall.start();
    waitMs(kMeasureMs);
    for (auto& probe : probes)
        probe->stopMeasuring();
    const double seconds = double(wall.elapsed()) / 1000.0;
    const ProcessFigures after = ProcessFigures::of(server.processId());
    Result result;
    std::vector<double> fps;
    std::vector<double> latencies;
    for (const auto& probe : probes) {
        fps.push_back(probe->measuredFps());
        latencies.insert(latencies.end(), probe->latenciesMs().begin(), probe->latenciesMs().end());
    }
    result.minFps = *std::min_element(fps.begin(), fps.end());
    result.medianFps = benchreport::percentile(fps, 0.5);
    result.cpuShare = (after.cpuSeconds - before.cpuSeconds) / seconds * 100.0;
    result.residentMiB = after.residentMiB;
    result.threads = after.threads;
    result.latencyP50 = benchreport::percentile(latencies, 0.5);
    result.latencyP99 = benchreport::percentile(latencies, 0.99);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    // The server is started from this same executable, so the child's role has to be settled
    // before anything else; otherwise the child would run the benchmark itself.
    if (BenchDeviceServer::serveIfAsked(argc, argv, &exitCode))
        return exitCode;
    QCoreApplication app(argc, argv);
    BenchDeviceServer server;
    // One hub serves both groups: codes 0 to 199 are the tiles, 200 to 249 the interactive phones.
    if (!server.start(QCoreApplication::applicationFilePath(), kTiles + kInteractive))
        return 1;
    // Taken before any probe connects, as the baseline for the memory figures.
    const ProcessFigures idle = ProcessFigures::of(server.processId());
    const Result tiles = run(server, 0, kTiles, true);
    waitMs(1000);
    const Result interactive = run(server, kTiles, kInteractive, false);

    std::printf(
        "bench_devices: %d tile phones (144x218, 5 fps), then %d interactive phones (720x1280, 25 fps), "
        "a touch move per frame interval each\n",
        kTiles, kInteractive);
    std::printf("  the phones run in a child process; %d s windows after %d s warm-up; idle hub: %.0f MiB\n",
                kMeasureMs / 1000, kWarmUpMs / 1000, idle.residentMiB);
    benchreport::warnIfBusy("bench_devices");
    std::printf("  | %-44s | %14s | %10s |\n", "measure", "value", "goal");
    std::printf("  |%s|%s|%s|\n", "----------------------------------------------", "----------------",
                "------------");
    std::printf("  | %-44s | %5.2f / %6.2f | %10s |\n", "tile phones: fps per phone, min / median",
                tiles.minFps, tiles.medianFps, "5");
    std::printf("  | %-44s | %12.0f %% | %10s |\n", "tile phones: device CPU (share of one core)",
                tiles.cpuShare, "");
    std::printf("  | %-44s | %10.0f MiB | %10s |\n", "tile phones: device resident memory", tiles.residentMiB,
                "");
    std::printf("  | %-44s | %5.1f / %6.1f | %10s |\n", "tile phones: touch to video sent, p50 / p99 ms",
                tiles.latencyP50, tiles.latencyP99, "");
    std::printf("  | %-44s | %5.2f / %6.2f | %10s |\n", "interactive: fps per phone, min / median",
                interactive.minFps, interactive.medianFps, "25");
    std::printf("  | %-44s | %12.0f %% | %10s |\n", "interactive: device CPU (share of one core)",
                interactive.cpuShare, "");
    std::printf("  | %-44s | %10.0f MiB | %10s |\n", "interactive: device resident memory",
                interactive.residentMiB, "");
    std::printf("  | %-44s | %5.1f / %6.1f | %10s |\n", "interactive: touch to video sent, p50 / p99 ms",
                interactive.latencyP50, interactive.latencyP99, "");
    std::printf("  | %-44s | %14d | %10s |\n", "device process threads", interactive.threads, "");
    benchreport::figure("devices.tile.fps_min", tiles.minFps, "fps", ">=5");
    benchreport::figure("devices.interactive.fps_min", interactive.minFps, "fps", ">=25");
    benchreport::figure("devices.interactive.touch_to_sent.p50", interactive.latencyP50, "ms", "-", 1);
    server.stop();
    return 0;
}
