/*
 * Runs a still-picture loop: a timer asks an active source for a picture, the worker encodes it on
 * its own thread, and the bytes come back to this object's thread as a signal. start() and stop()
 * keep the set of sessions wanting the camera, and the timer runs while that set is not empty.
 */
#include "session/multimediamgr.h"

#include "session/camerasource.h"
#include "session/defaultcamera.h"
#include "session/multimediaworker.h"
#include "session/sessionlogging.h"
#include "session/testpatterncamera.h"
#include "session/workerthread.h"

#include <QMetaType>
#include <QTimer>
#include <QVideoFrame>

namespace {

const QSize kTestPatternSize(1280, 720);

// "test" or "test:<w>x<h>" gives the test picture's size; anything else an invalid size.
QSize testPatternSize(const QString& setting)
{
    if (setting == QLatin1String("test")) {
        return kTestPatternSize;
    }
    if (!setting.startsWith(QLatin1String("test:"))) {
        return {};
    }
    const QStringList parts = setting.mid(5).split(QLatin1Char('x'));
    bool okWidth = false;
    bool okHeight = false;
    // A missing part reads as an empty string, which fails toInt(); the size check below rejects
    // extra parts, as in "test:640x480x2".
    const int width = parts.value(0).toInt(&okWidth);
    const int height = parts.value(1).toInt(&okHeight);
    if (parts.size() != 2 || !okWidth || !okHeight || width < 16 || height < 16 || width > 8192 ||
        height > 8192) {
        return {};
    }
    return {width, height};
}

} // namespace

MultimediaMgr* MultimediaMgr::instance()
{
    static MultimediaMgr* manager = new MultimediaMgr(createConfiguredSource(nullptr));
    return manager;
}

CameraSource* MultimediaMgr::createConfiguredSource(QObject* parent)
{
    const QString setting = qEnvironmentVariable("KAVIO_CAMERA");
    if (setting.isEmpty()) {
        return new DefaultCamera(parent);
    }
    const QSize size = testPatternSize(setting);
    if (!size.isValid()) {
        qCWarning(lcSession).noquote()
            << "KAVIO_CAMERA" << setting
            << "is not \"test\" or \"test:<width>x<height>\": using the PC's camera";
        return new DefaultCamera(parent);
    }
    qCInfo(lcSession) << "camera forwarding sends a test picture of" << size;
    return new TestPatternCamera(size, parent);
}

MultimediaMgr::MultimediaMgr(CameraSource* source, QObject* parent) : QObject(parent), m_source(source)
{
    // Queued connections copy their arguments into an event, which needs the type registered.
    qRegisterMetaType<QVideoFrame>("QVideoFrame");
    m_source->setParent(this);

    m_thread = new WorkerThread(QStringLiteral("camera encoder"), this);
    m_worker = new MultimediaWorker;
    m_thread->adopt(m_worker);
    m_thread->start(QThread::InheritPriority);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &MultimediaMgr::onProcessVideoFrame);
    connect(m_timer, &QTimer::timeout, m_worker, &MultimediaWorker::onProcessAudioData);

    connect(m_source, &CameraSource::imageCaptured, m_worker, &MultimediaWorker::onImageCaptured,
            Qt::QueuedConnection);
    connect(m_source, &CameraSource::imageAvailable, m_worker, &MultimediaWorker::onImageAvailable,
            Qt::QueuedConnection);
    // The worker lives on another thread, so this automatic connection is queued and the signal is
    // emitted again on the manager's thread.
    connect(m_worker, &MultimediaWorker::sigSendPicture, this, &MultimediaMgr::sigSendPicture);
}

MultimediaMgr::~MultimediaMgr()
{
    m_thread->stop();
    // A QThread must not be destroyed while it runs, and m_thread is a child of this object.
    m_thread->wait();
}

void MultimediaMgr::start(const QObject* session)
{
    // A set, not a counter: however often a session starts, one stop() releases it.
    if (!m_sessions.contains(session)) {
        m_sessions.insert(session);
        qCInfo(lcSession) << "camera requested;" << m_sessions.size() << "session(s) use it";
    }
    m_source->start();
    m_timer->start(kCapturePeriodMs);
    // A camera that is not active yet gets its first request from a later timer tick.
    if (m_source->isActive()) {
        m_source->capture();
    }
}

void MultimediaMgr::stop(const QObject* session)
{
    // With sessions A and B, stop(A) returns here because B remains; stop(B) goes on to stop the
    // camera. An unknown session also returns here.
    if (!m_sessions.remove(session) || !m_sessions.isEmpty()) {
        return;
    }
    qCInfo(lcSession) << "camera released by the last session";
    m_source->stop();
    if (m_timer->isActive()) {
        m_timer->stop();
    }
}

void MultimediaMgr::onProcessVideoFrame()
{
    if (m_source->isActive()) {
        m_source->capture();
    }
}
