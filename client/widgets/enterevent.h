#pragma once

#include <QEnterEvent>
#include <QEvent>
#include <QtGlobal>

// The event QWidget::enterEvent is given: QEvent in Qt 5, QEnterEvent in Qt 6. Overrides name it
// EnterEvent so that one declaration fits both toolkits.
#if QT_VERSION_MAJOR >= 6
using EnterEvent = QEnterEvent;
#else
using EnterEvent = QEvent;
#endif
