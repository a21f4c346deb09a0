#pragma once

#include <QDropEvent>
#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QtGlobal>

// The event members whose names differ between Qt 5 and Qt 6, in the one place that knows which
// toolkit it is built with.

// The event QWidget::enterEvent is given: QEvent in Qt 5, QEnterEvent in Qt 6. Overrides name it
// EnterEvent so that one declaration fits both toolkits.
#if QT_VERSION_MAJOR >= 6
using EnterEvent = QEnterEvent;
#else
using EnterEvent = QEvent;
#endif

class EventApi
{
public:
    // Where the mouse was on the screen, in device-independent pixels.
    static QPoint globalPos(const QMouseEvent* event)
    {
#if QT_VERSION_MAJOR >= 6
        return event->globalPosition().toPoint();
#else
        return event->globalPos();
#endif
    }

    // Where the drop happened, in the receiving widget's coordinates.
    static QPoint dropPos(const QDropEvent* event)
    {
#if QT_VERSION_MAJOR >= 6
        return event->position().toPoint();
#else
        return event->pos();
#endif
    }
};
