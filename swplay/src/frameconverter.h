#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace swplay {

// Converts (and scales) decoded pictures into 32-bit B,G,R,A pixels, choosing per size the cheapest
// of libswscale's paths that keeps the picture whole:
// - the same size: converted directly (SWS_POINT, libswscale's unscaled fast path);
// - a small picture (a tile stream, no side above kSmallSide) on a target at most kNearShrink
//   smaller per side or larger (a tile on its tile), or any picture on a target kPointUpscale times
//   larger or more in both directions (a tile stream enlarged to full size): converted at the
//   picture's own size (into scratch memory of the converting thread), then every target pixel
//   takes the picture's pixel under its centre, which costs a fraction of scaling inside libswscale
//   (enlarging a tile stream there costs eight times as much) and keeps the picture sharp; a shrink
//   drops at most one row or column in 16, and a view any smaller is filtered;
// - any other size (a 720 x 1280 stream on a smaller view): the picture's planes scaled to the
//   target size in its own format (SWS_FAST_BILINEAR), then converted at that size, several times
//   cheaper than scaling straight into B,G,R,A.
// A target whose rows are rowBytes() apart takes the last conversion without a copy.
// Converts with one thread unless setThreads() asks for more (an interactive stream, whose picture
// waits on the conversion; tile streams stay on one thread each, as there are many of them).
// Owns its scaler contexts, each rebuilt when its source, target or thread count changes, and the
// intermediate pictures. One thread at a time calls it.
class FrameConverter
{
public:
    static constexpr int kPointUpscale = 4;
    // How much smaller (a fraction of the side) a target side may be for a small picture's pixels
    // to be picked.
    static constexpr double kNearShrink = 1.0 / 16.0;
    // Largest side of a picture whose pixels may be picked onto a target of about its size or
    // larger; the interactive streams are larger and always filtered.
    static constexpr int kSmallSide = 320;

    FrameConverter();
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Writes frame into dst (width x height pixels, rows stride bytes apart, at least width x 4).
    // False when the frame's format cannot be converted; dst is then left untouched.
    bool convert(const AVFrame* frame, uint8_t* dst, int stride, int width, int height);
    // The same with rows width x 4 bytes apart.
    bool convert(const AVFrame* frame, uint8_t* dst, int width, int height);
    // Bytes per row with which a target width pixels wide takes every path without a copy:
    // libswscale's fast paths write whole blocks of pixels, past the end of a row of another width.
    static int rowBytes(int width);
    // Threads libswscale may use for each conversion from the next one on (clamped to 1..kMaxThreads).
    void setThreads(int threads);
    int threads() const { return m_threads; }
    static constexpr int kMaxThreads = 8;

private:
    // What a scaler context was made for; a context is rebuilt when it changes.
    struct Shape
    {
        int srcWidth = 0;
        int srcHeight = 0;
        int srcFormat = -1;
        int width = 0;
        int height = 0;
        int format = -1;
        int flags = 0;
        int threads = 0;
        bool operator==(const Shape& other) const;
    };
    // context, rebuilt for shape unless it was made for it; null when libswscale refuses shape.
    static SwsContext* contextFor(SwsContext*& context, Shape& made, const Shape& shape);
    // frame into dst (width x height of dst's format) through context, in slices on the context's
    // threads. dst's planes are borrowed, not owned.
    static bool scaleInto(SwsContext* context, const AVFrame* frame, uint8_t* const planes[4],
                          const int strides[4], int width, int height, int format);

    // Pixels libswscale's fast paths write at a time: rows are padded to a multiple of it.
    static constexpr int kBlockPixels = 16;

    // frame into dst (width x height B,G,R,A, stride bytes a row, at least rowBytes(width)) in
    // one libswscale call.
    bool toBgra(const AVFrame* frame, uint8_t* dst, int stride, int width, int height);
    // frame (already of width x height) into dst, through m_rows and a copy unless stride is
    // rowBytes(width).
    bool toBgraAt(const AVFrame* frame, uint8_t* dst, int stride, int width, int height);
    // frame's planes scaled to width x height in its own format, into m_scaled. False when
    // libswscale cannot write that format.
    bool scalePlanes(const AVFrame* frame, int width, int height);
    // Every target pixel takes the source pixel under its centre.
    void pick(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstStride,
              int width, int height);

    int m_threads = 1;
    SwsContext* m_toBgra = nullptr;
    Shape m_toBgraShape;
    SwsContext* m_planes = nullptr;
    Shape m_planesShape;
    AVFrame* m_scaled = nullptr; // the planes at the target size, for the last step
    std::vector<uint8_t> m_rows; // the picture at the target size (padded rows), before the copy
    // Target columns target .. target + length - 1 take source columns source .. source + length - 1.
    struct Run
    {
        int target;
        int source;
        int length;
    };
    std::vector<int> m_columns; // source column of each target column, for pick()
    std::vector<Run> m_runs;    // the same as runs, for pick()
};

} // namespace swplay
