#pragma once

#include <QObject>
#include <QVector>

// What a view needs of the key mapping that lies over it: the touch points of the mapped keys that
// are down, and whether the keys are being edited. The key-map manager implements it. GUI thread.
class KeyTouchSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Appends the device-pixel points of every mapped key that is down, in a fixed order.
    virtual void appendTouches(QVector<int>& vecPosX, QVector<int>& vecPosY) = 0;

signals:
    // Key-map editing switched on or off; mouse input over the view is not forwarded while on.
    void sigRecordingStatusChanged(bool isRecording);
};
