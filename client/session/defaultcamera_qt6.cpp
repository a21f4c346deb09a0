#include "session/defaultcamera.h"

#include "session/sessionlogging.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>

struct DefaultCamera::Parts
{
    QMediaCaptureSession* session = nullptr;
    QCamera* camera = nullptr;
    QImageCapture* capture = nullptr;
};

DefaultCamera::DefaultCamera(QObject* parent) : CameraSource(parent), m_parts(std::make_unique<Parts>())
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        qCInfo(lcSession) << "no camera found: camera requests will send no pictures";
    }
    QCamera* camera = new QCamera(device, this);
    m_parts->camera = camera;
    m_parts->capture = new QImageCapture(this);
    m_parts->session = new QMediaCaptureSession(this);
    m_parts->session->setCamera(camera);
    m_parts->session->setImageCapture(m_parts->capture);
    // capture() without a file name captures to memory only.
    connect(m_parts->capture, &QImageCapture::imageCaptured, this, &CameraSource::imageCaptured);
    connect(m_parts->capture, &QImageCapture::imageAvailable, this, &CameraSource::imageAvailable);
    connect(camera, &QCamera::errorOccurred, this,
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
    return m_parts->camera->isActive();
}

void DefaultCamera::capture()
{
    if (isActive() && m_parts->capture->isReadyForCapture()) {
        m_parts->capture->capture();
    }
}
