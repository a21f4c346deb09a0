#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QThread>

class EncodeWorker;

// Encodes the frames of one stream on a thread of its own. Created, used and destroyed on the main
// thread; packetReady() is delivered there (queued). The newest submitted frame replaces one the
// encoder has not taken yet, and frames closer together than the level's frame interval wait for
// it, so the stream never runs faster than its frame rate and no queue of frames builds up.
class StreamEncoder : public QObject
{
    Q_OBJECT
public:
    explicit StreamEncoder(QObject* parent = nullptr);
    ~StreamEncoder() override; // stops the thread and waits for the frame in work

    // Width and height of the stream in pixels (even), bit rate in kbit/s. A change starts the
    // stream anew with a key frame.
    void setLevel(int width, int height, int bitrateKbps, int fps);
    // Queues a frame captured at timestampUs (device clock); keyFrame forces an IDR.
    void submit(const QImage& frame, qint64 timestampUs, bool keyFrame);

signals:
    void packetReady(const QByteArray& data, bool keyFrame, quint64 timestampUs, int width, int height);

private:
    QThread m_thread;
    EncodeWorker* m_worker; // lives on m_thread, deleted when it finishes
};
