#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace swplay {

// Converts (and scales) decoded pictures into 32-bit B,G,R,A pixels with libswscale's fast paths
// (no accurate-rounding flags): SWS_POINT at the same size, SWS_FAST_BILINEAR for scaling. An
// upscale of kPointUpscale times or more in both directions (a tile stream, which is painted small
// anyway) is converted at the picture's own size and then enlarged by pixel repetition, which costs
// far less than scaling inside libswscale. Owns its scaler context, rebuilt when the source or target
// format changes, and the small intermediate picture. One thread at a time.
class FrameConverter
{
public:
    static constexpr int kPointUpscale = 4;

    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Writes frame into dst (width x height pixels, stride width x 4). False when the frame's
    // format cannot be converted; dst is then left untouched.
    bool convert(const AVFrame* frame, uint8_t* dst, int width, int height);

private:
    bool scale(const AVFrame* frame, uint8_t* dst, int width, int height);
    void enlarge(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int width, int height);

    SwsContext* m_context = nullptr;
    std::vector<uint8_t> m_small; // the picture at its own size, before enlarge()
    std::vector<int> m_columns;   // source column of each target column, for enlarge()
};

} // namespace swplay
