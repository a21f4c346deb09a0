#pragma once

#include "frameconverter.h"

#include <cstdint>

struct AVFrame;

namespace swplay {

// The newest decoded picture of a display: a reference to the decoder's picture (no copy of the
// pixels), converted into the display's format on demand, as often and at as many sizes as asked.
// Owns its reference; the caller brings the converter (one per target size keeps each converter's
// scaler set up). Not thread-safe: the owner serialises every call (the
// display calls it under its frame-buffer lock only).
class LatestPicture
{
public:
    LatestPicture();
    ~LatestPicture();
    LatestPicture(const LatestPicture&) = delete;
    LatestPicture& operator=(const LatestPicture&) = delete;

    // Replaces the held picture by a new reference to picture (the caller keeps its own). False,
    // holding nothing, when the reference cannot be taken.
    bool hold(const AVFrame* picture);
    bool empty() const;
    // Converts the held picture into dst (width x height B,G,R,A pixels, rows stride bytes apart)
    // and keeps holding it. False when nothing is held or the picture's format cannot be converted;
    // dst is left untouched when the conversion cannot be set up.
    bool convertInto(FrameConverter& converter, uint8_t* dst, int stride, int width, int height);
    void release();

private:
    AVFrame* m_frame = nullptr;
};

} // namespace swplay
