#pragma once

#include <QImage>
#include <QObject>
#include <QVideoFrame>

// Where camera forwarding takes its still pictures from: the PC's default camera, or the moving
// test picture on machines without one. Owned by MultimediaMgr; lives on the GUI thread, where
// every method is called. Captured pictures are reported through the signals (on the GUI thread);
// a source that is not active captures nothing.
class CameraSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    // True while the source can deliver pictures (the camera reached its active state).
    virtual bool isActive() const = 0;
    // Asks for one still picture; it arrives later through imageCaptured. Nothing while inactive.
    virtual void capture() = 0;

signals:
    void imageCaptured(int id, QImage image);
    void imageAvailable(int id, QVideoFrame frame);
};
