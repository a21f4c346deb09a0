/*
 * Copies the three planes of a TestPattern into a newly allocated AVFrame, all within the
 * constructor; the destructor frees it.
 */
#include "testpicture.h"

#include "testpattern.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>

namespace swtesting {

TestPicture::TestPicture(const TestPattern& pattern) : m_frame(av_frame_alloc())
{
    if (m_frame == nullptr) {
        return;
    }
    m_frame->width = pattern.width();
    m_frame->height = pattern.height();
    m_frame->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        // av_frame_free() also nulls m_frame, so frame() reports the failure and the destructor
        // has nothing left to free.
        av_frame_free(&m_frame);
        return;
    }
    const uint8_t* planes[3] = {pattern.y(), pattern.u(), pattern.v()};
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? pattern.width() : pattern.width() / 2;
        const int rows = plane == 0 ? pattern.height() : pattern.height() / 2;
        for (int row = 0; row < rows; ++row) {
            // Rows go one at a time because linesize may be wider than the tightly packed source
            // row.
            std::memcpy(m_frame->data[plane] + row * m_frame->linesize[plane], planes[plane] + row * width,
                        size_t(width));
        }
    }
}

TestPicture::~TestPicture()
{
    av_frame_free(&m_frame);
}

} // namespace swtesting
