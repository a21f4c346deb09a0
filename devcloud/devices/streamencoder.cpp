/*
 * Passes a connection's calls to an EncodeWorker on a separate thread. Settings and frames are
 * handed over by direct calls on the caller's thread; the encoding step is queued to the worker,
 * and packets come back queued.
 */
#include "devices/streamencoder.h"

#include "devices/encodeworker.h"

StreamEncoder::StreamEncoder(QObject* parent) : QObject(parent), m_worker(new EncodeWorker)
{
    m_thread.setObjectName(QStringLiteral("device encoder"));
    // The worker has no parent, since Qt cannot move a child object to another thread; the
    // finished() connection deletes it instead.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &EncodeWorker::packetReady, this, &StreamEncoder::packetReady, Qt::QueuedConnection);
    m_thread.start();
}

StreamEncoder::~StreamEncoder()
{
    QMetaObject::invokeMethod(m_worker, &EncodeWorker::shutdown, Qt::QueuedConnection);
    m_thread.quit();
    // Destroying a QThread that is still running aborts the program.
    m_thread.wait();
}

void StreamEncoder::setLevel(int width, int height, int bitrateKbps, int fps, bool capped)
{
    m_worker->setLevel(EncodeWorker::Level{width, height, bitrateKbps, fps, capped});
}

void StreamEncoder::setBitrate(int bitrateKbps)
{
    m_worker->setBitrate(bitrateKbps);
}

void StreamEncoder::setUrgentQpOffset(int qpOffset)
{
    m_worker->setUrgentQpOffset(qpOffset);
}

void StreamEncoder::submit(const QImage& frame, qint64 timestampUs, const QRect& damage, bool keyFrame,
                           bool urgent)
{
    if (m_worker->post(frame, timestampUs, damage, keyFrame, urgent))
        QMetaObject::invokeMethod(m_worker, &EncodeWorker::process, Qt::QueuedConnection);
}

void StreamEncoder::pause()
{
    m_worker->pause();
}
