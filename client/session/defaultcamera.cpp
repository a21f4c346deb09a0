/*
 * Wraps Qt's default camera and its still-image capture as a CameraSource. The constructor builds
 * both objects and passes their image signals on; start() and stop() switch the camera, and
 * capture() takes a picture only while it is active.
 */
#include "session/defaultcamera.h"

#include "session/sessionlogging.h"

#include <QCamera>
#include <QCameraImageCapture>
#include <QCameraInfo>

DefaultCamera::DefaultCamera(QObject* parent) : CameraSource(parent)
{
    const QCameraInfo info = QCameraInfo::defaultCamera();
    if (info.isNull()) {
        qCInfo(lcSession) << "no camera found: camera requests will send no pictures";
    }
    // Built even when info is null, so the other methods can use both pointers without a check.
    m_camera = new QCamera(info, this);
    m_camera->setCaptureMode(QCamera::CaptureStillImage);
    m_capture = new QCameraImageCapture(m_camera, this);
    m_capture->setCaptureDestination(QCameraImageCapture::CaptureToBuffer);
    connect(m_capture, &QCameraImageCapture::imageCaptured, this, &CameraSource::imageCaptured);
    connect(m_capture, &QCameraImageCapture::imageAvailable, this, &CameraSource::imageAvailable);
    connect(m_camera, QOverload<QCamera::Error>::of(&QCamera::error), this,
            [this] { qCWarning(lcSession) << "camera error:" << m_camera->errorString(); });
}

void DefaultCamera::start()
{
    m_camera->start();
}

void DefaultCamera::stop()
{
    m_camera->stop();
}

bool DefaultCamera::isActive() const
{
    return m_camera->state() == QCamera::ActiveState;
}

void DefaultCamera::capture()
{
    // A request that comes before the camera is active is dropped, not queued.
    if (isActive()) {
        m_capture->capture();
    }
}
