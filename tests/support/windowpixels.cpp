/*
 * Maps a widget position into its top-level window and has the screen grab that single pixel.
 */
#include "support/windowpixels.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace windowpixels {

QColor shownColour(QWidget* widget, const QPoint& pos)
{
    QWidget* top = widget != nullptr ? widget->window() : nullptr;
    // A top-level widget has no window handle until its native window exists, so one that was
    // never shown ends here.
    if (top == nullptr || top->windowHandle() == nullptr || top->windowHandle()->screen() == nullptr) {
        return {};
    }
    const QPoint inWindow = widget->mapTo(top, pos);
    const QPixmap shown =
        top->windowHandle()->screen()->grabWindow(top->winId(), inWindow.x(), inWindow.y(), 1, 1);
    if (shown.isNull()) {
        return {};
    }
    return shown.toImage().pixelColor(0, 0);
}

} // namespace windowpixels
