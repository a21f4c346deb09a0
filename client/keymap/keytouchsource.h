#pragma once

#include <QObject>
#include <QSize>
#include <QVector>

// What a view needs of the key mapping that lies over it: the touch points of the mapped keys that
// are down, and whether the keys are being edited. The key-map manager implements it. GUI thread.
class KeyTouchSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Appends the device-pixel points of every mapped key that is down, in a fixed order; `size`
    // is the stream's video size (the device screen in portrait pixels).
    virtual void appendTouches(QVector<int>& vecPosX, QVector<int>& vecPosY, const QSize& size) const = 0;

signals:
    // Key-map editing switched on or off; mouse input over the view is not forwarded while on.
    void sigRecordingStatusChanged(bool isRecording);
};
