/*
 * Turns cues into timestamped Opus packets, one per 10 ms frame, for as long as the synth has
 * something sounding. play() makes the encoder and timer on first use, queues the notes and calls
 * pump(), which encodes the frames now due and sets the timer for its own next run. m_nextUs, the
 * next frame's timestamp, ties the two together.
 */
#include "devices/soundworker.h"

#include "devices/devicelog.h"

#include <QTimer>

#include <opus.h>

#include <algorithm>
#include <chrono>

namespace {
constexpr qint64 kFrameUs = SoundWorker::kFrameMs * 1000;

qint64 monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

SoundWorker::SoundWorker() = default;

SoundWorker::~SoundWorker()
{
    shutdown();
}

// Runs as a queued call and again from the destructor; the null checks make the second run do
// nothing new.
void SoundWorker::shutdown()
{
    if (m_opus) {
        opus_encoder_destroy(m_opus);
        m_opus = nullptr;
    }
    if (m_timer)
        m_timer->stop();
}

void SoundWorker::play(int cue, qint64 timestampUs)
{
    if (!m_opus) {
        int error = OPUS_OK;
        m_opus = opus_encoder_create(ToneSynth::kSampleRate, 1, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &error);
        if (error != OPUS_OK || !m_opus) {
            qCWarning(lcDevices) << "cannot make an Opus encoder:" << opus_strerror(error);
            m_opus = nullptr;
            return;
        }
        opus_encoder_ctl(m_opus, OPUS_SET_BITRATE(kBitrate));
        opus_encoder_ctl(m_opus, OPUS_SET_COMPLEXITY(5));
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &SoundWorker::pump);
    }
    // A cue on silence starts its own run of packets; one during a sound joins it at the next frame.
    if (m_synth.idle())
        m_nextUs = std::max(m_nextUs, timestampUs);
    m_synth.play(ToneSynth::notes(ToneSynth::Cue(cue)));
    pump();
}

void SoundWorker::pump()
{
    if (!m_opus)
        return;
    // A cue stamped 35 ms ago has frames at -35, -25, -15, -5 and +5 ms, all within the 10 ms
    // horizon, so five packets go out at once.
    const qint64 horizon = monotonicUs() + kLeadFrames * kFrameUs;
    int16_t pcm[kFrameSamples];
    unsigned char packet[1500];
    while (!m_synth.idle() && m_nextUs <= horizon) {
        m_synth.render(pcm, kFrameSamples);
        const opus_int32 size = opus_encode(m_opus, pcm, kFrameSamples, packet, sizeof packet);
        if (size > 0)
            emit packetReady(QByteArray(reinterpret_cast<const char*>(packet), size), m_sequence++,
                             quint64(m_nextUs));
        else
            qCWarning(lcDevices) << "Opus encoding failed:" << opus_strerror(size);
        // Time moves on even when encoding fails, while the sequence number counts emitted packets
        // only.
        m_nextUs += kFrameUs;
    }
    if (m_synth.idle())
        return;
    const qint64 waitUs = m_nextUs - kLeadFrames * kFrameUs - monotonicUs();
    // Rounds up so the timer does not aim before the frame is due: 4200 us becomes 5 ms.
    m_timer->start(int(std::max<qint64>(1, (waitUs + 999) / 1000)));
}
