#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QThread>

class EncodeWorker;

// Encodes the frames of one stream on a thread of its own. Created, used and destroyed on one
// thread (the connection's); packetReady() is delivered there (queued). The newest submitted frame
// replaces one the encoder has not taken yet, and frames are paced to the level's frame rate (see
// EncodeWorker), so no queue of frames builds up. A still screen is refined by further frames.
class StreamEncoder : public QObject
{
    Q_OBJECT
public:
    explicit StreamEncoder(QObject* parent = nullptr);
    ~StreamEncoder() override; // stops the thread and waits for the frame in work

    // Width and height of the stream in pixels (even), bit rate in kbit/s; capped: fps is a cap that
    // input does not exceed (a tile). A change starts the stream anew with a key frame.
    void setLevel(int width, int height, int bitrateKbps, int fps, bool capped);
    // The bit rate (kbit/s) from the next frame on, within the running level: no key frame, no new
    // stream. 0: the level's own.
    void setBitrate(int bitrateKbps);
    // How much coarser than the others a frame that answers input is encoded, so that it crosses a
    // narrow link sooner (H264Encoder::encode()'s qpOffset; 0: alike).
    void setUrgentQpOffset(int qpOffset);
    // Queues a frame captured at timestampUs (device clock). damage: the part that changed since the
    // previous submitted frame (frame.rect() when unknown, empty when nothing changed); keyFrame
    // forces an IDR; urgent: the frame answers input and is not held back by the frame interval.
    void submit(const QImage& frame, qint64 timestampUs, const QRect& damage, bool keyFrame,
                bool urgent = false);

    // Drops a waiting frame and stops refining the last one, until the next submit().
    void pause();

signals:
    void packetReady(const QByteArray& data, bool keyFrame, quint64 timestampUs, int width, int height);

private:
    QThread m_thread;
    EncodeWorker* m_worker; // lives on m_thread, deleted when it finishes
};
