#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace swtesting {

class TestPattern;

// libx264 through libavcodec with the settings of the simulated devices (ultrafast preset,
// zero-latency tune: one access unit out per picture in, no B-frames; pictures of 480 x 848 or more
// in four slices). Owns its codec context. Used from one thread.
class H264TestEncoder
{
public:
    H264TestEncoder(int width, int height, int fps, int bitrateKbps);
    ~H264TestEncoder();
    H264TestEncoder(const H264TestEncoder&) = delete;
    H264TestEncoder& operator=(const H264TestEncoder&) = delete;

    bool valid() const { return m_context != nullptr; }
    // Encodes one picture of the encoder's size; forceKey makes it an IDR with SPS/PPS. Returns
    // the Annex B access unit (empty on failure); keyFrame tells whether it is an IDR.
    std::vector<uint8_t> encode(const TestPattern& picture, bool forceKey, bool* keyFrame = nullptr);

private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int64_t m_pts = 0;
};

} // namespace swtesting
