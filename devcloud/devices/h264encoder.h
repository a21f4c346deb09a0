#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// x264 through libavcodec: preset ultrafast, tune zerolatency (no look-ahead, no B-frames), so the
// packet of a frame comes out of encode() for that very frame. Every key frame is an IDR with SPS and
// PPS in front, so a decoder can start at any of them. Frames of any size are scaled to the open
// size first. Not thread-safe: one encoder is used from one thread at a time.
class H264Encoder
{
public:
    struct Packet
    {
        QByteArray data; // Annex B, start codes included
        bool keyFrame = false;
    };

    static constexpr int kMaxQpOffset = 25;

    H264Encoder();
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // (Re)opens the encoder for this stream; width and height are rounded down to even values (at
    // least 16). Returns false, logged, when the codec cannot be opened (the encoder is then closed).
    bool open(int width, int height, int bitrateKbps, int fps);
    void close();
    bool isOpen() const { return m_context != nullptr; }
    // A new bit rate (kbit/s), without a key frame or a new stream: in force after the next two
    // frames (call it before each).
    void setBitrate(int bitrateKbps);
    QSize size() const { return m_size; }

    // Encodes one frame (Format_RGB32 or Format_ARGB32) and appends the packets it produced; keyFrame
    // forces an IDR. damage: the part of frame that changed since the previous frame given; only
    // those rows are converted (the whole frame after an open or a change of the frame's size).
    // qpOffset (0 .. kMaxQpOffset): a coarser quantiser than the rate control's for this frame
    // alone, in 25ths of the quantiser's range, so that it comes out smaller (a busy frame: about a
    // third of its size at 5, a quarter at 10); the frames after it refine it.
    // Returns false, logged, on an encoder error.
    bool encode(const QImage& frame, const QRect& damage, bool keyFrame, std::vector<Packet>& out,
                int qpOffset = 0);
    // Encodes the last picture once more (a refinement of the same picture, never a key frame).
    // False when there is none, or on an encoder error.
    bool encodeAgain(std::vector<Packet>& out);

private:
    // Fills m_frame from a 32-bit frame of any size, converting the damaged rows.
    bool convert(const QImage& source, const QRect& damage);
    bool send(bool keyFrame, int qpOffset, std::vector<Packet>& out);
    bool drain(std::vector<Packet>& out);

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;       // the picture handed to x264, at the stream's size
    AVFrame* m_screenFrame = nullptr; // the screen converted at its own size, for smaller streams
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    QSize m_convertedSize; // size of the last frame converted; empty when nothing is held
    QSize m_size;
    qint64 m_pts = 0;
};
