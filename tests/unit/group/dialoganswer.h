#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

// Answers the next modal question of type T (accept or reject) once it is up, so that a test can
// drive code that runs a dialog with exec().
template <typename T> void answerNextDialog(bool accept)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, accept] {
        // The overlays are frameless child widgets, not windows: look for a shown one.
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* dialog = qobject_cast<T*>(widget);
            if (dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                accept ? dialog->accept() : dialog->reject();
                return;
            }
        }
    });
    timer->start();
}
