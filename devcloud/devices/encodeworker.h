#pragma once

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QObject>

#include <memory>

class H264Encoder;
class QTimer;

// The encoding half of a StreamEncoder: lives on the encoder's own thread, where every slot and the
// pacing timer run. The facade hands frames over through the mailbox below (under m_mutex); the
// newest frame replaces one not yet taken, so no queue builds up when the encoder is slower than
// the input.
class EncodeWorker : public QObject
{
    Q_OBJECT
public:
    struct Level
    {
        int width = 0;
        int height = 0;
        int bitrateKbps = 0;
        int fps = 0;
    };

    EncodeWorker();
    ~EncodeWorker() override;

    // Any thread. Returns true when the worker must be woken with process().
    bool post(const QImage& frame, qint64 timestampUs, bool keyFrame);
    // Any thread. The next frame is encoded at this level (the encoder reopens: a key frame).
    void setLevel(const Level& level);

public slots:
    // Worker thread: encodes the waiting frame, or waits for the frame interval of the level.
    void process();
    // Worker thread: frees the encoder before the thread ends.
    void shutdown();

signals:
    // Emitted on the worker thread for every packet.
    void packetReady(const QByteArray& data, bool keyFrame, quint64 timestampUs, int width, int height);

private:
    QMutex m_mutex;
    QImage m_frame; // the waiting frame, null when none
    qint64 m_timestampUs = 0;
    bool m_keyFrame = false;
    bool m_woken = false;
    Level m_level;
    bool m_levelChanged = false;

    // Worker thread only.
    std::unique_ptr<H264Encoder> m_encoder;
    QTimer* m_pacing = nullptr;
    qint64 m_lastEncodeMs = -1;
    int m_fps = 25;
};
