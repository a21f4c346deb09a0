#pragma once

#include <QByteArray>
#include <QImage>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Test helper: decodes H.264 Annex B access units with libavcodec into RGB32 images, one packet at
// a time, with low delay (a frame comes out for the packet that carries it).
class H264TestDecoder
{
public:
    H264TestDecoder();
    ~H264TestDecoder();
    H264TestDecoder(const H264TestDecoder&) = delete;
    H264TestDecoder& operator=(const H264TestDecoder&) = delete;

    // The decoded frame of this packet, or a null image when it gave none or failed.
    QImage decode(const QByteArray& accessUnit);
    int errors() const { return m_errors; }

private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_errors = 0;
};
