/*
 * Turns posted frames into encoded packets, one process() call at a time. post() and the setters
 * only leave values behind under the mutex; process() takes them in one locked block, asks the
 * pacer whether a frame is due and then, unlocked, runs encode() for a new frame or refine() for
 * the last picture. A single-shot timer calls process() again for what is not due yet. m_woken
 * links the two sides: it stays set from the wake-up until the frame is taken, so later frames
 * only replace the waiting one unless they are urgent.
 */
#include "devices/encodeworker.h"

#include "devices/devicelog.h"
#include "devices/h264encoder.h"

#include <QMutexLocker>
#include <QTimer>

#include <chrono>

namespace {
qint64 monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

EncodeWorker::EncodeWorker() = default;

EncodeWorker::~EncodeWorker() = default;

bool EncodeWorker::post(const QImage& frame, qint64 timestampUs, const QRect& damage, bool keyFrame,
                        bool urgent)
{
    QMutexLocker lock(&m_mutex);
    // Replacing a waiting frame must keep its damage: rows 0-9 from the old one and 40-49 from
    // this one become 0-49. Otherwise rows 0-9 would stay outdated in the encoder's picture.
    m_damage = m_frame.isNull() ? damage : m_damage.united(damage);
    m_frame = frame;
    m_timestampUs = timestampUs;
    // Both requests stick until a frame is taken, so a replaced frame passes them on to its
    // successor.
    m_keyFrame = m_keyFrame || keyFrame;
    m_urgent = m_urgent || urgent;
    m_paused = false;
    // An urgent frame may not wait for a pacing timer already running.
    if (m_woken && !urgent)
        return false;
    m_woken = true;
    return true;
}

void EncodeWorker::setLevel(const Level& level)
{
    QMutexLocker lock(&m_mutex);
    m_level = level;
    m_levelChanged = true;
}

void EncodeWorker::setBitrate(int bitrateKbps)
{
    QMutexLocker lock(&m_mutex);
    m_bitrateKbps = bitrateKbps;
}

void EncodeWorker::setUrgentQpOffset(int qpOffset)
{
    QMutexLocker lock(&m_mutex);
    m_urgentQpOffset = qpOffset;
}

void EncodeWorker::pause()
{
    QMutexLocker lock(&m_mutex);
    m_frame = QImage();
    m_paused = true;
}

void EncodeWorker::process()
{
    // Made on the first call, so that the timer belongs to the worker thread, which also starts
    // and stops it.
    if (!m_pacing) {
        m_pacing = new QTimer(this);
        m_pacing->setSingleShot(true);
        m_pacing->setTimerType(Qt::PreciseTimer);
        connect(m_pacing, &QTimer::timeout, this, &EncodeWorker::process);
    }
    m_pacing->stop();

    QImage frame;
    QRect damage;
    bool keyFrame = false;
    Level level;
    bool levelChanged = false;
    int bitrateKbps = 0;
    int qpOffset = 0;
    const qint64 now = monotonicMs();
    {
        QMutexLocker lock(&m_mutex);
        // The refinement count belongs to this thread, so pause() only sets a flag that is acted
        // on here, at the latest when the timer fires.
        if (m_paused)
            m_refinementsLeft = 0;
        if (m_frame.isNull()) {
            m_woken = false;
            // A new level is started by the next frame, not refined at the old one.
            if (m_refinementsLeft <= 0 || m_levelChanged)
                return;
        }
        // After restart() the pacer answers "now", so the first frame of a new level does not
        // wait.
        if (m_levelChanged) {
            m_pacer.setFps(m_level.fps);
            m_pacer.setCapped(m_level.capped);
            m_pacer.restart();
        }
        const bool urgent = m_urgent && !m_frame.isNull();
        const qint64 due = m_pacer.dueMs(now, urgent);
        // With a 40 ms interval, a last frame at 1000 and now at 1015, the timer gets 25 ms. A
        // waiting frame stays in the mailbox with m_woken set, so the timer takes whichever is
        // newest by then.
        if (due > now) {
            m_pacing->start(int(due - now));
            return;
        }
        if (!m_frame.isNull()) {
            frame = m_frame;
            m_frame = QImage();
            damage = m_damage;
            m_damage = QRect();
            m_lastTimestampUs = m_timestampUs;
            keyFrame = m_keyFrame;
            m_keyFrame = false;
            m_urgent = false;
            level = m_level;
            // A rate from setBitrate() outlasts level changes: with 2000 set, a new level of 8000
            // still opens at 2000.
            if (m_bitrateKbps > 0)
                level.bitrateKbps = m_bitrateKbps;
            bitrateKbps = level.bitrateKbps;
            qpOffset = urgent ? m_urgentQpOffset : 0;
            levelChanged = m_levelChanged;
            m_levelChanged = false;
            m_woken = false;
        }
        // Noted before encoding, so encoding time counts towards the interval instead of
        // lengthening it.
        m_pacer.sent(now, urgent);
    }

    if (frame.isNull())
        refine();
    else
        encode(frame, damage, keyFrame, levelChanged ? &level : nullptr, bitrateKbps, qpOffset);
    // At 25 fps the first refinement waits 250 ms after a new frame, the following ones 40 ms
    // each. A frame posted meanwhile wakes process(), which stops this timer.
    if (m_refinementsLeft > 0 && !m_pacing->isActive())
        m_pacing->start(frame.isNull() ? m_pacer.intervalMs() : qMax(kStillMs, m_pacer.intervalMs()));
}

void EncodeWorker::encode(const QImage& frame, const QRect& damage, bool keyFrame, const Level* newLevel,
                          int bitrateKbps, int qpOffset)
{
    // Stays 0 on the early returns below, so a failed frame is not refined.
    m_refinementsLeft = 0;
    if (!m_encoder)
        m_encoder = std::make_unique<H264Encoder>();
    if (newLevel || !m_encoder->isOpen()) {
        Level level;
        {
            // Reached without a new level when an earlier failure left the encoder closed; m_level
            // may be written by another thread, hence the lock.
            QMutexLocker lock(&m_mutex);
            level = newLevel ? *newLevel : m_level;
        }
        if (!m_encoder->open(level.width, level.height, bitrateKbps, level.fps))
            return;
        keyFrame = true;
    } else {
        m_encoder->setBitrate(bitrateKbps);
    }
    std::vector<H264Encoder::Packet> packets;
    const qint64 startUs = monotonicUs();
    if (!m_encoder->encode(frame, damage, keyFrame, packets, qpOffset)) {
        // The next frame starts a fresh stream, so the decoder can recover at once.
        m_encoder->close();
        return;
    }
    // Where a frame's time goes on the device: from the end of its render (a timestamp of the same
    // clock) to this thread, and its conversion and encoding.
    qint64 bytes = 0;
    for (const H264Encoder::Packet& packet : packets)
        bytes += packet.data.size();
    qCDebug(lcDeviceFrames).nospace()
        << "frame waited " << startUs - m_lastTimestampUs << " us, encoded in " << monotonicUs() - startUs
        << " us to " << bytes << " bytes (" << damage.height() << " rows changed, quantiser offset "
        << qpOffset << (keyFrame ? ", key frame)" : ")");
    m_refinementsLeft = kMaxRefinements;
    for (const H264Encoder::Packet& packet : packets)
        emitPackets(packet.data, packet.keyFrame);
}

void EncodeWorker::refine()
{
    std::vector<H264Encoder::Packet> packets;
    if (!m_encoder || !m_encoder->isOpen() || !m_encoder->encodeAgain(packets)) {
        m_refinementsLeft = 0;
        return;
    }
    --m_refinementsLeft;
    const QSize size = m_encoder->size();
    const qint64 macroblocks = qint64((size.width() + 15) / 16) * ((size.height() + 15) / 16);
    // For 1080 x 1920 there are 68 * 120 = 8160 macroblocks, so refinement ends at a frame of 1020
    // bytes or less.
    const qint64 refined = qMax<qint64>(kRefinedBytes, macroblocks / 8);
    qint64 bytes = 0;
    for (const H264Encoder::Packet& packet : packets) {
        bytes += packet.data.size();
        emitPackets(packet.data, packet.keyFrame);
    }
    if (bytes <= refined)
        m_refinementsLeft = 0;
}

void EncodeWorker::emitPackets(const QByteArray& data, bool keyFrame)
{
    const QSize size = m_encoder->size();
    // Refinement packets carry the timestamp of the frame they repeat, and the size is the
    // stream's, not the captured image's.
    emit packetReady(data, keyFrame, quint64(m_lastTimestampUs), size.width(), size.height());
}

void EncodeWorker::shutdown()
{
    if (m_pacing)
        m_pacing->stop();
    // No process() call may follow with a frame waiting: encode() would create a new encoder.
    m_encoder.reset();
}
