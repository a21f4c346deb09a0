/*
 * Runs a SoundWorker on a private thread and passes its packets back to the owner's thread. Cues
 * and packets both cross by queued calls, so neither side blocks the other until the destructor
 * joins the thread.
 */
#include "devices/soundstream.h"

#include "devices/soundworker.h"

SoundStream::SoundStream(QObject* parent) : QObject(parent), m_worker(new SoundWorker)
{
    m_thread.setObjectName(QStringLiteral("device sound"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SoundWorker::packetReady, this, &SoundStream::packetReady, Qt::QueuedConnection);
    m_thread.start();
}

SoundStream::~SoundStream()
{
    QMetaObject::invokeMethod(m_worker, &SoundWorker::shutdown, Qt::QueuedConnection);
    m_thread.quit();
    // A QThread must not be destroyed while running, and m_thread goes away right after this body.
    m_thread.wait();
}

swwire::SoundFormat SoundStream::format()
{
    return swwire::SoundFormat{swwire::kSoundCodecOpus, uint32_t(ToneSynth::kSampleRate), 1,
                               uint16_t(SoundWorker::kFrameMs * 1000)};
}

void SoundStream::play(ToneSynth::Cue cue, qint64 timestampUs)
{
    const int cueValue = int(cue);
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, cueValue, timestampUs] { worker->play(cueValue, timestampUs); },
        Qt::QueuedConnection);
}
