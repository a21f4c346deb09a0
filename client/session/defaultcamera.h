#pragma once

#include "session/camerasource.h"

class QCamera;
class QCameraImageCapture;

// The PC's default camera in still-image mode, capturing to memory only (no files are written).
// Without a camera, or while the camera has not reached QCamera::ActiveState, nothing is captured.
// GUI thread only.
class DefaultCamera : public CameraSource
{
    Q_OBJECT

public:
    explicit DefaultCamera(QObject* parent = nullptr);

    void start() override;
    void stop() override;
    bool isActive() const override;
    void capture() override;

private:
    QCamera* m_camera = nullptr;              // child of this source
    QCameraImageCapture* m_capture = nullptr; // child of this source
};
