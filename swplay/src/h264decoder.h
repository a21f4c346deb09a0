#pragma once

#include <cstddef>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace swplay {

// libavcodec's H.264 decoder set up for low delay: AV_CODEC_FLAG_LOW_DELAY, one thread, so one
// access unit in gives its frame out at once. Owns its codec context, packet and frame.
// Used by one thread (the player's decoder thread).
class H264Decoder
{
public:
    enum class Result
    {
        Frame,   // frame() holds the decoded picture
        NoFrame, // the packet was taken but gave no picture (e.g. parameter sets only)
        Error,   // the packet could not be decoded; the decoder keeps going with the next one
    };

    H264Decoder();
    ~H264Decoder();
    H264Decoder(const H264Decoder&) = delete;
    H264Decoder& operator=(const H264Decoder&) = delete;

    bool valid() const { return m_context != nullptr; }
    // Decodes one Annex B access unit. A frame that decoded with errors (concealed) is returned
    // as Frame with damaged() true.
    Result decode(const uint8_t* data, size_t size);
    // The last decoded picture; valid until the next decode() or flush().
    const AVFrame* frame() const { return m_frame; }
    bool damaged() const { return m_damaged; }
    // Drops references and buffered state (a new stream starts with its key frame).
    void flush();

private:
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    bool m_damaged = false;
};

} // namespace swplay
