#pragma once

#include <QPointF>
#include <QString>
#include <QVector>

// One input mirrored from the master to every tile, as queued for the batch worker.
struct BatchTask
{
    enum Type
    {
        Touch = 0,
        Key = 1,
        Text = 2
    };
    enum KeyAction
    {
        FunctionClick = 0,
        KeyPress = 1,
        KeyRelease = 2
    };

    int type = Touch;
    // Touch: the action (0 press, 2 move, 1 release); key: the key type.
    int code = -1;
    // Key: a KeyAction.
    int keyAction = FunctionClick;
    // Touch: the whole pointer list, each as fractions of the master's portrait screen.
    QVector<QPointF> points;
    // Text: the text to type.
    QString text;
};
