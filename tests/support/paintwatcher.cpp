/*
 * Watches a widget's events and queues a check for each paint.
 */
#include "support/paintwatcher.h"

#include <QEvent>

#include <utility>

PaintWatcher::PaintWatcher(QWidget* widget, std::function<void()> check)
    : m_widget(widget), m_check(std::move(check))
{
    widget->installEventFilter(this);
}

bool PaintWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && event->type() == QEvent::Paint) {
        // The watcher is the call's context object, so checks still queued are dropped when it is
        // destroyed.
        QMetaObject::invokeMethod(this, m_check, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
