#include "devices/encodeworker.h"

#include "devices/h264encoder.h"

#include <QMutexLocker>
#include <QTimer>

#include <chrono>

namespace {
qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

EncodeWorker::EncodeWorker() = default;

EncodeWorker::~EncodeWorker() = default;

bool EncodeWorker::post(const QImage& frame, qint64 timestampUs, bool keyFrame)
{
    QMutexLocker lock(&m_mutex);
    m_frame = frame;
    m_timestampUs = timestampUs;
    m_keyFrame = m_keyFrame || keyFrame;
    if (m_woken)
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

void EncodeWorker::process()
{
    if (!m_pacing) {
        m_pacing = new QTimer(this);
        m_pacing->setSingleShot(true);
        m_pacing->setTimerType(Qt::PreciseTimer);
        connect(m_pacing, &QTimer::timeout, this, &EncodeWorker::process);
    }
    if (m_pacing->isActive())
        return;

    QImage frame;
    qint64 timestampUs = 0;
    bool keyFrame = false;
    Level level;
    bool levelChanged = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_frame.isNull()) {
            m_woken = false;
            return;
        }
        if (m_levelChanged)
            m_fps = qMax(1, m_level.fps);
        const qint64 now = monotonicMs();
        const qint64 due = m_lastEncodeMs < 0 ? now : m_lastEncodeMs + 1000 / m_fps;
        if (due > now && !m_levelChanged) {
            m_pacing->start(int(due - now));
            return;
        }
        frame = m_frame;
        m_frame = QImage();
        timestampUs = m_timestampUs;
        keyFrame = m_keyFrame;
        m_keyFrame = false;
        level = m_level;
        levelChanged = m_levelChanged;
        m_levelChanged = false;
        m_woken = false;
        m_lastEncodeMs = now;
    }

    if (!m_encoder)
        m_encoder = std::make_unique<H264Encoder>();
    if (levelChanged || !m_encoder->isOpen()) {
        if (!m_encoder->open(level.width, level.height, level.bitrateKbps, level.fps))
            return;
        keyFrame = true;
    }
    std::vector<H264Encoder::Packet> packets;
    if (!m_encoder->encode(frame, keyFrame, packets)) {
        // The next frame starts a fresh stream, so the decoder can recover at once.
        m_encoder->close();
        return;
    }
    const QSize size = m_encoder->size();
    for (const H264Encoder::Packet& packet : packets)
        emit packetReady(packet.data, packet.keyFrame, quint64(timestampUs), size.width(), size.height());
}

void EncodeWorker::shutdown()
{
    if (m_pacing)
        m_pacing->stop();
    m_encoder.reset();
}
