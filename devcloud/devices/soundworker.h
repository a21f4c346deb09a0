#pragma once

#include "devices/tonesynth.h"

#include <QByteArray>
#include <QObject>

struct OpusEncoder;
class QTimer;

// The encoding half of a SoundStream: lives on the stream's own thread, where its slots and its timer
// run. A cue's notes are rendered by the synth and encoded with Opus (restricted low delay, mono,
// kFrameMs a packet) as they fall due, kLeadFrames ahead of the clock, so the client always holds a
// packet in hand and no backlog builds up anywhere. While nothing sounds, nothing is rendered,
// encoded or sent.
class SoundWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFrameMs = 10;
    static constexpr int kFrameSamples = ToneSynth::kSampleRate * kFrameMs / 1000;
    static constexpr int kLeadFrames = 1;
    static constexpr int kBitrate = 32000;

    SoundWorker();
    ~SoundWorker() override;

public slots:
    // Worker thread: starts the cue's notes; timestampUs is when the cue happened (device clock). The
    // first packet of a cue played on silence carries that timestamp.
    void play(int cue, qint64 timestampUs);
    // Worker thread: frees the encoder before the thread ends.
    void shutdown();

signals:
    // Worker thread: one Opus packet for the frame sounding from timestampUs on.
    void packetReady(const QByteArray& data, quint32 sequence, quint64 timestampUs);

private:
    void pump();

    ToneSynth m_synth;
    OpusEncoder* m_opus = nullptr; // made with the first cue
    QTimer* m_timer = nullptr;
    qint64 m_nextUs = 0; // timestamp of the next frame
    quint32 m_sequence = 0;
};
