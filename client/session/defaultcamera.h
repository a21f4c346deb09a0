#pragma once

#include "session/camerasource.h"

#include <memory>

// The PC's default camera in still-image mode, capturing to memory only (no files are written).
// Without a camera, or while the camera is not active, nothing is captured. GUI thread only. The
// toolkit's camera objects differ between Qt 5 and Qt 6: defaultcamera_qt5.cpp and
// defaultcamera_qt6.cpp each define Parts and the methods.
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
    struct Parts;
    std::unique_ptr<Parts> m_parts; // pointers to the camera objects, which are children of this source
};
