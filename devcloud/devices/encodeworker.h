#pragma once

#include "devices/framepacer.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QRect>

#include <memory>

class H264Encoder;
class QTimer;

// The encoding half of a StreamEncoder: lives on the encoder's own thread, where every slot and the
// pacing timer run. The facade hands frames over through the mailbox below (under m_mutex); the
// newest frame replaces one not yet taken (their damage adds up), so no queue builds up when the
// encoder is slower than the input.
//
// Pacing (FramePacer): a frame is encoded one frame interval after the previous one at the earliest;
// a frame marked urgent (it answers input) goes at once, in a capped stream within the rate. Once the screen
// has been still for kStillMs, the last picture is encoded again at the frame interval (refinement frames)
// until the encoder has nothing left to improve or kMaxRefinements were sent, so a still screen ends up
// clean. A screen that keeps changing gets no refinement frames: each would cost every viewer a decode and a
// paint of a picture about to be replaced.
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
        bool capped = false; // fps is a cap that input does not exceed (a tile's stream)
    };
    static constexpr int kMaxRefinements = 30;
    // How long the screen must stay unchanged before its refinement starts.
    static constexpr int kStillMs = 250;
    // A refinement frame of at most this many bytes (or one per eight macroblocks, when that is
    // more) shows that there is nothing left to refine.
    static constexpr int kRefinedBytes = 64;

    EncodeWorker();
    ~EncodeWorker() override;

    // Any thread. damage: what changed since the previous frame posted. Returns true when the
    // worker must be woken with process().
    bool post(const QImage& frame, qint64 timestampUs, const QRect& damage, bool keyFrame, bool urgent);
    // Any thread. The next frame is encoded at this level (the encoder reopens: a key frame).
    void setLevel(const Level& level);
    // Any thread. The bit rate from the next frame on, at the running level (no key frame).
    void setBitrate(int bitrateKbps);
    // Any thread. The quantiser offset of frames marked urgent, from the next one on.
    void setUrgentQpOffset(int qpOffset);
    // Any thread. Drops a waiting frame and ends the refinement of the last one (the stream pauses).
    void pause();

public slots:
    // Worker thread: encodes the waiting frame or a refinement frame when due, or waits for that.
    void process();
    // Worker thread: frees the encoder before the thread ends.
    void shutdown();

signals:
    // Emitted on the worker thread for every packet.
    void packetReady(const QByteArray& data, bool keyFrame, quint64 timestampUs, int width, int height);

private:
    void encode(const QImage& frame, const QRect& damage, bool keyFrame, const Level* newLevel,
                int bitrateKbps, int qpOffset);
    void refine();
    void emitPackets(const QByteArray& data, bool keyFrame);

    QMutex m_mutex;
    QImage m_frame; // the waiting frame, null when none
    qint64 m_timestampUs = 0;
    QRect m_damage;
    bool m_keyFrame = false;
    bool m_urgent = false;
    bool m_woken = false;
    Level m_level;
    bool m_levelChanged = false;
    int m_bitrateKbps = 0; // 0: the level's
    int m_urgentQpOffset = 0;
    bool m_paused = false;

    // Worker thread only.
    std::unique_ptr<H264Encoder> m_encoder;
    QTimer* m_pacing = nullptr;
    FramePacer m_pacer;
    qint64 m_lastTimestampUs = 0;
    int m_refinementsLeft = 0;
};
