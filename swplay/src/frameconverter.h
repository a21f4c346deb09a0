#pragma once

#include <cstdint>

struct AVFrame;
struct SwsContext;

namespace swplay {

// Converts (and scales) decoded pictures into 32-bit B,G,R,A pixels with libswscale's fast paths
// (no accurate-rounding flags): SWS_POINT at the same size and for upscales of kPointUpscale times
// or more in both directions (a tile stream, which is painted small anyway), SWS_FAST_BILINEAR for
// other scaling. Owns its scaler context, rebuilt when the source or target format changes. One
// thread at a time.
class FrameConverter
{
public:
    static constexpr int kPointUpscale = 4;

    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Writes frame into dst (width x height pixels, stride width x 4). False when the frame's
    // format cannot be converted.
    bool convert(const AVFrame* frame, uint8_t* dst, int width, int height);

private:
    SwsContext* m_context = nullptr;
};

} // namespace swplay
