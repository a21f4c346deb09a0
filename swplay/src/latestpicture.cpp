#include "latestpicture.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace swplay {

LatestPicture::LatestPicture() : m_frame(av_frame_alloc()) {}

LatestPicture::~LatestPicture()
{
    av_frame_free(&m_frame);
}

bool LatestPicture::hold(const AVFrame* picture)
{
    if (m_frame == nullptr || picture == nullptr) {
        return false;
    }
    // av_frame_ref() expects an empty target; without this the previous picture's buffers would
    // leak.
    av_frame_unref(m_frame);
    return av_frame_ref(m_frame, picture) == 0;
}

bool LatestPicture::empty() const
{
    // A held picture is recognised by its first buffer reference.
    return m_frame == nullptr || m_frame->buf[0] == nullptr;
}

bool LatestPicture::convertInto(FrameConverter& converter, uint8_t* dst, int stride, int width, int height)
{
    if (empty()) {
        return false;
    }
    return converter.convert(m_frame, dst, stride, width, height);
}

void LatestPicture::release()
{
    if (m_frame != nullptr) {
        av_frame_unref(m_frame);
    }
}

} // namespace swplay
