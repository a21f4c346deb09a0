#include "session/defaultcamera.h"

#include "session/sessionlogging.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>

struct DefaultCamera::Capture
{
    QImageCapture* capture = nullptr;
};

DefaultCamera::DefaultCamera(QObject* parent) : CameraSource(parent), m_capture(std::make_unique<Capture>())
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        qCInfo(lcSession) << "no camera found: camera requests will send no pictures";
    }
    m_camera = new QCamera(device, this);
    QImageCapture* capture = new QImageCapture(this);
    m_capture->capture = capture;
    auto* session = new QMediaCaptureSession(this);
    session->setCamera(m_camera);
    session->setImageCapture(capture);
    // capture() without a file name captures to memory only.
    connect(capture, &QImageCapture::imageCaptured, this, &CameraSource::imageCaptured);
    connect(capture, &QImageCapture::imageAvailable, this, &CameraSource::imageAvailable);
    connect(m_camera, &QCamera::errorOccurred, this,
            [this] { qCWarning(lcSession) << "camera error:" << m_camera->errorString(); });
}

DefaultCamera::~DefaultCamera() = default;

bool DefaultCamera::isActive() const
{
    return m_camera->isActive();
}

void DefaultCamera::capture()
{
    if (isActive() && m_capture->capture->isReadyForCapture()) {
        m_capture->capture->capture();
    }
}
