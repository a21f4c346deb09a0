/*
 * Moves the stream from the network thread to the pump's own thread and packs it there. The
 * observer callbacks only post queued calls; take() and the track state run on the pump's thread,
 * so they need no lock, and units and restarts keep their order.
 */
#include "webstream/h264pump.h"

#include "webstream/webstreamlog.h"

#include <QMetaObject>

void H264Pump::restart()
{
    m_newTrack = true;
}

void H264Pump::onAccessUnit(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs)
{
    // The bytes are copied before the call is queued, since take() runs after this function may
    // have returned.
    Q_UNUSED(timestampUs)
    const QByteArray unit(reinterpret_cast<const char*>(data), int(size));
    QMetaObject::invokeMethod(
        this, [this, unit, keyFrame] { take(unit, keyFrame); }, Qt::QueuedConnection);
}

void H264Pump::onStreamRestart(int rotation)
{
    QMetaObject::invokeMethod(
        this,
        [this, rotation] {
            // The device's encoder starts afresh on a new connection.
            m_newTrack = true;
            // Keeps the two low bits, so 5 quarter turns become 1.
            emit sigRotation(rotation & 3);
        },
        Qt::QueuedConnection);
}

void H264Pump::onRotation(int rotation)
{
    QMetaObject::invokeMethod(
        this, [this, rotation] { emit sigRotation(rotation & 3); }, Qt::QueuedConnection);
}

void H264Pump::take(const QByteArray& unit, bool keyFrame)
{
    const auto* data = reinterpret_cast<const uint8_t*>(unit.constData());
    const size_t size = size_t(unit.size());
    if (keyFrame) {
        const QByteArray sets = m_writer.parameterSets(data, size);
        // A key frame with the same sets, or with none, continues the running track.
        const bool changed = !sets.isEmpty() && sets != m_writer.trackParameters();
        if (m_newTrack || changed || !m_writer.hasTrack()) {
            const QByteArray init = m_writer.initSegment(data, size);
            if (init.isEmpty()) {
                qCWarning(lcWebStream).noquote() << "key frame skipped:" << m_writer.error();
                emit sigKeyFrameWanted();
                // The writer has no track now, so later units are dropped until a key frame opens
                // one.
                return;
            }
            m_newTrack = false;
            emit sigStream(m_writer.codec(), m_writer.width(), m_writer.height());
            emit sigSegment(init);
        }
    } else if (m_newTrack || !m_writer.hasTrack()) {
        return;
    }
    const QByteArray fragment = m_writer.fragment(data, size, keyFrame, kPictureTicks);
    if (!fragment.isEmpty()) {
        ++m_fragments;
        emit sigSegment(fragment);
    }
}
