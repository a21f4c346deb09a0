#pragma once

#include <cstddef>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace swplay {

// libavcodec's H.264 decoder set up for low delay: AV_CODEC_FLAG_LOW_DELAY and no frame threads, so
// one access unit in gives its frame out at once. A stream starts on one thread; once a key frame of
// kThreadedPixels or more has decoded, a decoder with kSliceThreads slice threads (the slices of one
// picture decoded side by side, which adds no delay) decodes that key frame again and takes over,
// so small streams (tiles) never hold threads. The codec context (most of a decoder's memory: about
// 0.9 MB for a tile stream with its pictures, once the pages that stay zero went back) is opened
// with the first packet and let go by release(). Owns its codec contexts, packet and frame.
// Used by one thread (the player's decoder thread).
class H264Decoder
{
public:
    static constexpr int kThreadedPixels = 480 * 848;
    static constexpr int kSliceThreads = 4;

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

    bool valid() const { return m_packet != nullptr && m_frame != nullptr; }
    // Decodes one Annex B access unit. A frame that decoded with errors (concealed) is returned
    // as Frame with damaged() true.
    Result decode(const uint8_t* data, size_t size);
    // Threads the decoder in use runs on (1, or kSliceThreads once a large stream started).
    int threads() const { return m_threads; }
    // The last decoded picture; valid until the next decode() or flush().
    const AVFrame* frame() const { return m_frame; }
    bool damaged() const { return m_damaged; }
    // Drops references and buffered state (a new stream starts with its key frame).
    void flush();
    // Lets go of the codec context and the last picture; the next decode() opens a new context
    // (and needs a key frame). For a stream paused for a while.
    void release();

private:
    // A context of the given thread count, opened; null (logged) when it cannot be made.
    static AVCodecContext* openContext(int threads);
    Result send(const uint8_t* data, size_t size);
    // After a key frame decoded on one thread: a large stream moves to a slice-threaded context.
    void moveToThreads(const uint8_t* data, size_t size);

    AVCodecContext* m_context = nullptr;
    int m_threads = 1;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    bool m_damaged = false;
};

} // namespace swplay
