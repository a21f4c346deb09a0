// Decode plus conversion time per 720 x 1280 frame on the library's decoder thread path
// (libavcodec H.264 with low delay, libswscale to B,G,R,A, publish into the display base), for a
// phone-UI-like and a motion-heavy stream generated here with libx264, compared with the ffmpeg
// command-line tool decoding the same stream on one thread in the same run.

#include "h264decoder.h"
#include "h264testencoder.h"
#include "swplay/videodisplaywinbase.h"
#include "testpattern.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr int kFrames = 600;
constexpr int kPasses = 3;

using Stream = std::vector<std::vector<uint8_t>>;

Stream makeStream(bool motion, int bitrateKbps)
{
    swtesting::H264TestEncoder encoder(kWidth, kHeight, 30, bitrateKbps);
    swtesting::TestPattern picture(kWidth, kHeight);
    Stream stream;
    if (!encoder.valid()) {
        return stream;
    }
    for (int i = 0; i < kFrames; ++i) {
        if (motion) {
            picture.fillMotion(i);
        } else {
            picture.fillUi(i);
        }
        stream.push_back(encoder.encode(picture, i == 0));
    }
    return stream;
}

struct Figures
{
    double medianMs = 0; // decode + convert + publish
    double p99Ms = 0;
    double decodeMedianMs = 0; // the decode step alone
    int frames = 0;
};

double percentile(std::vector<double>& times, int percent)
{
    if (times.empty()) {
        return 0;
    }
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, times.size() * size_t(percent) / 100)];
}

Figures measureLibrary(const Stream& stream)
{
    VideoDisplayWinBase display;
    display.setDstFormat(-1, kWidth, kHeight, 0);
    std::vector<double> times;
    std::vector<double> decodeTimes;
    for (int pass = 0; pass < kPasses; ++pass) {
        swplay::H264Decoder decoder;
        for (const std::vector<uint8_t>& packet : stream) {
            const auto start = std::chrono::steady_clock::now();
            const bool frame =
                decoder.decode(packet.data(), packet.size()) == swplay::H264Decoder::Result::Frame;
            const auto decoded = std::chrono::steady_clock::now();
            if (frame) {
                // As a painted view: the picture converts on presentation, the read finds it ready.
                display.presentPicture(decoder.frame());
                display.lockFrameBuffer();
                display.unlockFrameBuffer();
            }
            const auto end = std::chrono::steady_clock::now();
            if (pass > 0) { // the first pass warms caches and the allocator
                times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                decodeTimes.push_back(std::chrono::duration<double, std::milli>(decoded - start).count());
            }
        }
    }
    Figures f;
    f.frames = int(display.m_frameCount) / kPasses;
    f.medianMs = percentile(times, 50);
    f.p99Ms = percentile(times, 99);
    f.decodeMedianMs = percentile(decodeTimes, 50);
    return f;
}

bool writeStream(const Stream& stream, size_t count, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < count && i < stream.size(); ++i) {
        out.write(reinterpret_cast<const char*>(stream[i].data()), std::streamsize(stream[i].size()));
    }
    return bool(out);
}

// Wall time ffmpeg reports for decoding the file on one thread ("bench: ... rtime=<s>"), in ms;
// negative when the tool is missing or fails.
double ffmpegMs(const std::string& path, bool convert)
{
    const std::string command = "ffmpeg -hide_banner -nostdin -benchmark -threads 1 -f h264 -i '" + path +
                                "'" + (convert ? " -pix_fmt bgra" : "") + " -f null - 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    double rtime = -1;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const char* at = std::strstr(line, "rtime=");
        if (std::strncmp(line, "bench:", 6) == 0 && at != nullptr) {
            rtime = std::atof(at + 6) * 1000.0;
        }
    }
    return ::pclose(pipe) == 0 ? rtime : -1;
}

// ffmpeg's time per frame: the whole stream minus a one-frame run (start-up and probing).
double ffmpegPerFrameMs(const Stream& stream, const std::string& dir, bool convert)
{
    const std::string full = dir + "/stream.h264";
    const std::string one = dir + "/first.h264";
    if (!writeStream(stream, stream.size(), full) || !writeStream(stream, 1, one)) {
        return -1;
    }
    double best = -1;
    for (int run = 0; run < kPasses; ++run) {
        const double all = ffmpegMs(full, convert);
        const double startup = ffmpegMs(one, convert);
        if (all < 0 || startup < 0) {
            return -1;
        }
        const double perFrame = (all - startup) / double(stream.size() - 1);
        best = best < 0 ? perFrame : std::min(best, perFrame);
    }
    return best;
}

} // namespace

int main()
{
    char dirTemplate[] = "/tmp/bench_decode_XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (dir == nullptr) {
        std::fprintf(stderr, "bench_decode: cannot create a temporary folder\n");
        return 1;
    }
    struct Row
    {
        const char* name;
        bool motion;
        int kbps;
    };
    const Row rows[] = {{"ui", false, 4096}, {"motion", true, 6144}};

    std::printf("decode + convert to BGRA per %dx%d frame, %d frames, single thread\n", kWidth, kHeight,
                kFrames);
    std::printf("%-7s %8s %10s %8s %10s %10s %14s %6s %6s\n", "stream", "kB/frame", "median ms", "p99 ms",
                "decode ms", "ffmpeg ms", "ffmpeg+bgra ms", "ratio", "ratio2");
    bool ok = true;
    for (const Row& row : rows) {
        const Stream stream = makeStream(row.motion, row.kbps);
        if (stream.empty()) {
            std::fprintf(stderr, "bench_decode: no libx264 encoder\n");
            return 1;
        }
        size_t bytes = 0;
        for (const auto& p : stream) {
            bytes += p.size();
        }
        const Figures lib = measureLibrary(stream);
        const double tool = ffmpegPerFrameMs(stream, dir, false);
        const double toolBgra = ffmpegPerFrameMs(stream, dir, true);
        const double ratio = toolBgra > 0 ? lib.medianMs / toolBgra : 0;
        const double decodeRatio = tool > 0 ? lib.decodeMedianMs / tool : 0;
        std::printf("%-7s %8.1f %10.3f %8.3f %10.3f %10.3f %14.3f %6.2f %6.2f\n", row.name,
                    double(bytes) / 1024.0 / double(stream.size()), lib.medianMs, lib.p99Ms,
                    lib.decodeMedianMs, tool, toolBgra, ratio, decodeRatio);
        if (lib.frames != kFrames) {
            std::printf("  %s: %d of %d frames came out\n", row.name, lib.frames, kFrames);
            ok = false;
        }
        if (!row.motion) {
            std::printf("  goal ui median <= 1.5 ms: %s; no slower than ffmpeg decode+bgra: %s\n",
                        lib.medianMs <= 1.5 ? "met" : "MISSED",
                        toolBgra < 0 ? "ffmpeg missing" : (ratio <= 1.0 ? "met" : "MISSED"));
        }
    }
    std::printf(
        "ratio = median (decode+convert) / ffmpeg decode+bgra; ratio2 = decode alone / ffmpeg decode alone\n"
        "(ffmpeg -benchmark -threads 1 -f h264 -i stream.h264 [-pix_fmt bgra] -f null -, per frame,\n"
        " its start-up measured on a one-frame file and subtracted)\n");
    std::remove((std::string(dir) + "/stream.h264").c_str());
    std::remove((std::string(dir) + "/first.h264").c_str());
    ::rmdir(dir);
    return ok ? 0 : 1;
}
