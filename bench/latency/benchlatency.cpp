// bench_latency: input to frame in the display buffer over the real TCP path. A simulated device in
// a child process renders on input; the streaming library decodes into a 720 x 1280 display. Each
// sample is one touch press: from sendTouchEvent() to the publication of the first frame whose pixel
// under the press shows the device's touch marker. Also shows where the time goes: the device's render
// and encoding of a touch frame, measured with the device's parts in this process, and the client's
// decoding and conversion per picture, from the player's running totals.

#include "benchdeviceserver.h"
#include "benchreport.h"
#include "benchsession.h"
#include "deviceframestages.h"

#include "swplay/swdatasource.h"
#include "swplay/swplayer.h"
#include "swplay/swruntime.h"
#include "swplay/videolevel.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>
#include <vector>

namespace {
using Clock = ProbeDisplay::Clock;

// Press points on an empty part of the home screen, clear of icons and the navigation bar.
void pressPoint(int i, int* x, int* y)
{
    *x = 90 + (i * 97) % 540;
    *y = 960 + (i * 53) % 180;
}
} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (BenchDeviceServer::serveIfAsked(argc, argv, &exitCode))
        return exitCode;
    // The device's parts measured here paint into images only.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchreport::warnIfBusy("bench_latency");
    const int touches = qMax(500, qEnvironmentVariableIntValue("KAVIO_BENCH_TOUCHES"));
    const int warmUp = 20;

    const DeviceFrameStages::Result stages = DeviceFrameStages::measure(300);

    QTemporaryDir logDir;
    SWRuntime::getInstance()->init(0, logDir.path().toUtf8().constData());
    BenchDeviceServer server;
    if (!server.start(QCoreApplication::applicationFilePath(), 1))
        return 1;

    BenchSession session("127.0.0.1", server.port(), BenchDeviceServer::padCode(0).toStdString(),
                         BenchSession::Mode::Interactive);
    for (int i = 0; i < 200 && session.display().frames() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (session.display().frames() == 0) {
        std::fprintf(stderr, "bench_latency: no video from the device\n");
        return 1;
    }

    std::vector<double> samples;
    int misses = 0;
    SWPlayer::Stats decodedBefore;
    for (int i = 0; i < warmUp + touches; ++i) {
        int x = 0;
        int y = 0;
        pressPoint(i, &x, &y);
        session.display().arm(x, y, true);
        const Clock::time_point sent = Clock::now();
        session.touch(0, x, y);
        const auto shown = session.display().wait(2000);
        if (i == warmUp)
            decodedBefore = session.player().stats();
        if (!shown)
            ++misses;
        else if (i >= warmUp)
            samples.push_back(std::chrono::duration<double, std::milli>(*shown - sent).count());
        session.display().arm(x, y, false);
        session.release();
        session.display().wait(2000);
        // Longer than the stream's frame interval, so each press starts a frame of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(45));
    }

    const SWPlayer::Stats decoded = session.player().stats();
    const double pictures = double(qMax<uint64_t>(1, decoded.decoded - decodedBefore.decoded));
    const double decodeMs = double(decoded.decodeUs - decodedBefore.decodeUs) / 1000.0 / pictures;
    const double presentMs = double(decoded.presentUs - decodedBefore.presentUs) / 1000.0 / pictures;
    VideoLevel level{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    session.source().getVideoLevelResult(&level);
    if (samples.empty()) {
        std::fprintf(stderr, "bench_latency: no press was seen in the display\n");
        return 1;
    }
    double sum = 0;
    for (double s : samples)
        sum += s;
    const double median = benchreport::percentile(samples, 0.5);
    const double p99 = benchreport::percentile(samples, 0.99);
    std::printf("bench_latency: touch press to frame in the display buffer\n");
    std::printf("  1 interactive session over loopback TCP, stream %dx%d H.264, device rendering on input\n",
                level.width, level.height);
    std::printf("  | %-22s | %10s | %10s |\n", "measure", "value", "goal");
    std::printf("  |%s|%s|%s|\n", "------------------------", "------------", "------------");
    std::printf("  | %-22s | %10zu | %10s |\n", "presses measured", samples.size(), ">= 500");
    std::printf("  | %-22s | %10d | %10s |\n", "presses not seen (2 s)", misses, "0");
    std::printf("  | %-22s | %7.2f ms | %10s |\n", "median", median, "<= 7 ms");
    std::printf("  | %-22s | %7.2f ms | %10s |\n", "p95", benchreport::percentile(samples, 0.95), "");
    std::printf("  | %-22s | %7.2f ms | %10s |\n", "p99", p99, "<= 15 ms");
    std::printf("  | %-22s | %7.2f ms | %10s |\n", "mean", sum / double(samples.size()), "");
    std::printf("  | %-22s | %7.2f ms | %10s |\n", "min", benchreport::percentile(samples, 0), "");
    std::printf("  | %-22s | %7.2f ms | %10s |\n", "max", benchreport::percentile(samples, 1), "");
    std::printf("  where it goes: device render p50 %.2f ms, device encoding (YUV + x264) p50 %.2f ms "
                "(%.0f bytes a press frame); client per picture: decoding %.2f ms, conversion to the "
                "buffer %.2f ms (means)\n",
                benchreport::percentile(stages.renderMs, 0.5), benchreport::percentile(stages.encodeMs, 0.5),
                benchreport::percentile(stages.bytes, 0.5), decodeMs, presentMs);
    std::printf("  goals %s\n", median <= 7.0 && p99 <= 15.0 && misses == 0 ? "met" : "NOT met");
    benchreport::figure("touch_to_buffer.p50", median, "ms", "<=7");
    benchreport::figure("touch_to_buffer.p99", p99, "ms", "<=15");
    benchreport::figure("touch_frame.device_render.p50", benchreport::percentile(stages.renderMs, 0.5), "ms",
                        "-");
    benchreport::figure("touch_frame.device_encode.p50", benchreport::percentile(stages.encodeMs, 0.5), "ms",
                        "-");
    benchreport::figure("touch_frame.client_decode.mean", decodeMs, "ms", "-");
    benchreport::figure("touch_frame.client_convert.mean", presentMs, "ms", "-");
    benchreport::warnIfBusy("bench_latency");
    return 0;
}
