#include "session/defaultcamera.h"

#include "session/sessionlogging.h"

#include <QCamera>
#include <QCameraImageCapture>
#include <QCameraInfo>

struct DefaultCamera::Capture
{
    QCameraImageCapture* capture = nullptr;
};

DefaultCamera::DefaultCamera(QObject* parent) : CameraSource(parent), m_capture(std::make_unique<Capture>())
{
    const QCameraInfo info = QCameraInfo::defaultCamera();
    if (info.isNull()) {
        qCInfo(lcSession) << "no camera found: camera requests will send no pictures";
    }
    m_camera = new QCamera(info, this);
    m_camera->setCaptureMode(QCamera::CaptureStillImage);
    QCameraImageCapture* capture = new QCameraImageCapture(m_camera, this);
    m_capture->capture = capture;
    capture->setCaptureDestination(QCameraImageCapture::CaptureToBuffer);
    connect(capture, &QCameraImageCapture::imageCaptured, this, &CameraSource::imageCaptured);
    connect(capture, &QCameraImageCapture::imageAvailable, this, &CameraSource::imageAvailable);
    connect(m_camera, QOverload<QCamera::Error>::of(&QCamera::error), this,
            [this] { qCWarning(lcSession) << "camera error:" << m_camera->errorString(); });
}

DefaultCamera::~DefaultCamera() = default;

bool DefaultCamera::isActive() const
{
    return m_camera->state() == QCamera::ActiveState;
}

void DefaultCamera::capture()
{
    if (isActive()) {
        m_capture->capture->capture();
    }
}
