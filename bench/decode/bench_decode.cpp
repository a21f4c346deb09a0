// Decode plus conversion time per 720 x 1280 frame on the library's decoder thread path
// (libavcodec H.264 with low delay, libswscale to B,G,R,A, publish into the display base), for a
// phone-UI-like and a motion-heavy stream generated here with libx264 as the phones code it (four
// slices a picture), compared with libavcodec and libswscale called directly on the same packets
// with the same threads, in turn in the same run.

#include "h264decoder.h"
#include "h264testencoder.h"
#include "swplay/videodisplaywinbase.h"
#include "testpattern.h"

#include "benchreport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr int kFrames = 600;
constexpr int kPasses = 5;

using Stream = std::vector<std::vector<uint8_t>>;

// Encodes kFrames pictures, one stream entry per encode() call. An encoder that is not valid gives
// an empty stream, which main() takes as the sign to stop.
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
        // Every measuring pass begins with a new decoder at entry 0, so the stream has to open
        // with a picture that refers to no earlier one.
        stream.push_back(encoder.encode(picture, i == 0));
    }
    return stream;
}

// Times are per packet over the timed passes, in milliseconds; frames is the count for a single
// pass, which main() compares with kFrames.
struct Figures
{
    double meanMs = 0; // decode + convert (+ publish, for the library)
    double medianMs = 0;
    double p99Ms = 0;
    int frames = 0;
};

double mean(const std::vector<double>& times)
{
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    // No samples give 0 rather than a division by zero; main() then sets the ratio to 0 when the
    // direct side is the empty one.
    return times.empty() ? 0 : sum / double(times.size());
}

// The frame count is passed separately because times also holds packets that gave no picture. With
// 600 packets and three passes, times has 2 * 600 = 1200 entries.
Figures summarise(const std::vector<double>& times, int frames)
{
    Figures f;
    f.frames = frames;
    f.meanMs = mean(times);
    f.medianMs = benchreport::percentile(times, 0.5);
    f.p99Ms = benchreport::percentile(times, 0.99);
    return f;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The library's decoder thread path, one pass over the stream: decode, publish into a display that
// is being read (so the picture converts to the full size on presentation), read. Adds each
// packet's time to times when given.
int libraryPass(const Stream& stream, VideoDisplayWinBase& display, std::vector<double>* times)
{
    swplay::H264Decoder decoder;
    const int64_t before = display.m_frameCount;
    for (const std::vector<uint8_t>& packet : stream) {
        const auto start = std::chrono::steady_clock::now();
        if (decoder.decode(packet.data(), packet.size()) == swplay::H264Decoder::Result::Frame) {
            display.presentPicture(decoder.frame());
            display.lockFrameBuffer();
            display.unlockFrameBuffer();
        }
        if (times != nullptr) {
            times->push_back(msSince(start));
        }
    }
    return int(display.m_frameCount - before);
}

// libavcodec and libswscale called directly on the same packets, one pass, set up as the library
// sets them up for this picture size (low delay; four slice threads for a large picture, one for a
// small one; the same-size fast conversion to B,G,R,A).
int directPass(const Stream& stream, std::vector<uint8_t>& bgra, std::vector<double>* times)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (codec == nullptr) {
        return 0;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    const bool large = kWidth * kHeight >= swplay::H264Decoder::kThreadedPixels;
    context->thread_count = large ? swplay::H264Decoder::kSliceThreads : 1;
    context->thread_type = large ? FF_THREAD_SLICE : 0;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return 0;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    int frames = 0;
    for (const std::vector<uint8_t>& data : stream) {
        const auto start = std::chrono::steady_clock::now();
        packet->data = const_cast<uint8_t*>(data.data());
        packet->size = int(data.size());
        if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0) {
            scaler =
                sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                     kWidth, kHeight, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
            int strides[4] = {kWidth * 4, 0, 0, 0};
            if (scaler != nullptr && sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes,
                                               strides) == kHeight) {
                ++frames;
            }
            av_frame_unref(frame);
        }
        if (times != nullptr) {
            times->push_back(msSince(start));
        }
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return frames;
}

struct Comparison
{
    Figures library;
    Figures direct;
};

// Both paths in turn, pass after pass, the first of each kept out (it warms caches and the
// allocator) and the order swapped every pass, so that neither profits from coming first or from a
// change in the machine's speed during the run. Frames count those of the last pass.
Comparison compare(const Stream& stream)
{
    VideoDisplayWinBase display;
    display.setDstFormat(-1, kWidth, kHeight, 0);
    std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
    std::vector<double> libraryTimes;
    std::vector<double> directTimes;
    int libraryFrames = 0;
    int directFrames = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        std::vector<double>* libraryOut = pass > 0 ? &libraryTimes : nullptr;
        std::vector<double>* directOut = pass > 0 ? &directTimes : nullptr;
        if (pass % 2 == 0) {
            libraryFrames = libraryPass(stream, display, libraryOut);
            directFrames = directPass(stream, bgra, directOut);
        } else {
            directFrames = directPass(stream, bgra, directOut);
            libraryFrames = libraryPass(stream, display, libraryOut);
        }
    }
    return {summarise(libraryTimes, libraryFrames), summarise(directTimes, directFrames)};
}

} // namespace

int main()
{
    benchreport::warnIfBusy("bench_decode");
    struct Row
    {
        const char* name;
        bool motion;
        int kbps;
    };
    const Row rows[] = {{"ui", false, 4096}, {"motion", true, 6144}};

    std::printf(
        "bench_decode: decode + convert to B,G,R,A per %dx%d frame, %d frames (4 slices, 4 slice threads);\n"
        "the library against libavcodec + libswscale called directly on the same stream, in turn\n",
        kWidth, kHeight, kFrames);
    std::printf("  %-7s %8s | %-26s | %-26s | %-13s\n", "stream", "kB/frame", "library mean/median/p99 ms",
                "direct mean/median/p99 ms", "ratio mean/med");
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
        const Comparison both = compare(stream);
        const Figures& lib = both.library;
        const Figures& direct = both.direct;
        const double meanRatio = direct.meanMs > 0 ? lib.meanMs / direct.meanMs : 0;
        const double medianRatio = direct.medianMs > 0 ? lib.medianMs / direct.medianMs : 0;
        std::printf("  %-7s %8.1f | %7.3f %7.3f %7.3f    | %7.3f %7.3f %7.3f    | %5.2f %5.2f\n", row.name,
                    double(bytes) / 1024.0 / double(stream.size()), lib.meanMs, lib.medianMs, lib.p99Ms,
                    direct.meanMs, direct.medianMs, direct.p99Ms, meanRatio, medianRatio);
        const std::string prefix = std::string("decode.") + row.name;
        benchreport::figure(prefix + ".library.median", lib.medianMs, "ms", row.motion ? "-" : "<=1.5", 3);
        benchreport::figure(prefix + ".direct.median", direct.medianMs, "ms", "-", 3);
        benchreport::figure(prefix + ".ratio.mean", meanRatio, "x", "<=1.00");
        benchreport::figure(prefix + ".ratio.median", medianRatio, "x", "<=1.00");
        if (lib.frames != kFrames || direct.frames != kFrames) {
            std::printf("  %s: %d (library) and %d (direct) of %d frames came out\n", row.name, lib.frames,
                        direct.frames, kFrames);
            ok = false;
        }
    }
    std::printf(
        "  ratio = library / direct (mean against mean, median against median; at most 1 is the goal)\n");
    benchreport::warnIfBusy("bench_decode");
    return ok ? 0 : 1;
}
