#include "session/defaultcamera.h"

#include "session/sessionlogging.h"

#include <QCamera>
#include <QCameraImageCapture>
#include <QCameraInfo>

struct DefaultCamera::Parts
{
    QCamera* camera = nullptr;
    QCameraImageCapture* capture = nullptr;
};

DefaultCamera::DefaultCamera(QObject* parent) : CameraSource(parent), m_parts(std::make_unique<Parts>())
{
    const QCameraInfo info = QCameraInfo::defaultCamera();
    if (info.isNull()) {
        qCInfo(lcSession) << "no camera found: camera requests will send no pictures";
    }
    QCamera* camera = new QCamera(info, this);
    m_parts->camera = camera;
    camera->setCaptureMode(QCamera::CaptureStillImage);
    m_parts->capture = new QCameraImageCapture(camera, this);
    m_parts->capture->setCaptureDestination(QCameraImageCapture::CaptureToBuffer);
    connect(m_parts->capture, &QCameraImageCapture::imageCaptured, this, &CameraSource::imageCaptured);
    connect(m_parts->capture, &QCameraImageCapture::imageAvailable, this, &CameraSource::imageAvailable);
    connect(camera, QOverload<QCamera::Error>::of(&QCamera::error), this,
            [camera] { qCWarning(lcSession) << "camera error:" << camera->errorString(); });
}

DefaultCamera::~DefaultCamera() = default;

void DefaultCamera::start()
{
    m_parts->camera->start();
}

void DefaultCamera::stop()
{
    m_parts->camera->stop();
}

bool DefaultCamera::isActive() const
{
    return m_parts->camera->state() == QCamera::ActiveState;
}

void DefaultCamera::capture()
{
    if (isActive()) {
        m_parts->capture->capture();
    }
}
