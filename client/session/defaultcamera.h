#pragma once

#include "session/camerasource.h"

#include <memory>

class QCamera;

// The PC's default camera in still-image mode, capturing to memory only (no files are written).
// Without a camera, or while the camera is not active, nothing is captured. GUI thread only. The
// toolkit's capture objects differ between Qt 5 and Qt 6: defaultcamera_qt5.cpp and
// defaultcamera_qt6.cpp each define Capture, the constructor, isActive() and capture().
class DefaultCamera : public CameraSource
{
    Q_OBJECT

public:
    explicit DefaultCamera(QObject* parent = nullptr);
    ~DefaultCamera() override;

    void start() override;
    void stop() override;
    bool isActive() const override;
    void capture() override;

private:
    struct Capture;
    QCamera* m_camera = nullptr;        // child of this source
    std::unique_ptr<Capture> m_capture; // pointers to the capture objects, children of this source
};
