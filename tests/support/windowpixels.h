#pragma once

#include <QColor>
#include <QPoint>

class QWidget;

// What the window system shows of a widget: pixels read back from the display server's picture of
// the widget's window (under X11, the window's contents on the server), after every paint so far
// has been flushed. Not a copy made by the widget's own paint.
namespace windowpixels {

// The colour shown at pos (widget coordinates); invalid when the widget is not on a screen.
QColor shownColour(QWidget* widget, const QPoint& pos);

} // namespace windowpixels
