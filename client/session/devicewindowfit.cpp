/*
 * Computes device window sizes by taking the bars off, scaling a 16:9 or 9:16 picture into the
 * rest and adding the bars again.
 */
#include "session/devicewindowfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect DeviceWindowFit::availableGeometry(const QWidget* window)
{
    const QScreen* screen = QGuiApplication::screenAt(window->pos());
    if (!screen) {
        screen = window->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect();
}

QSize DeviceWindowFit::maximizedContentSize(const QRect& available, ScreenOrientation orientation,
                                            const QSize& chrome)
{
    QSize bound = available.size();
    if (orientation == Landscape) {
        bound.setWidth(qMin(bound.width(), kMaxLandscapeWidth));
    }
    const QSize device = orientation == Landscape ? QSize(1280, 720) : QSize(720, 1280);
    // Landscape in 1920x1040 with 50x40 chrome: capped to 1300x1040, the view gets 1250x703 and
    // the result is 1300x743.
    return device.scaled(bound - chrome, Qt::KeepAspectRatio) + chrome;
}

QSize DeviceWindowFit::restoredContentSize(const QSize& saved, bool turned, const QSize& chrome)
{
    // Saved 440x680 with 50x40 chrome: the view 390x640 turns to 640x390, giving 690x430.
    return turned ? (saved - chrome).transposed() + chrome : saved;
}

QSize DeviceWindowFit::fullScreenViewSize(const QSize& screen, ScreenOrientation orientation, int barWidth)
{
    const QSize device = orientation == Landscape ? QSize(1280, 720) : QSize(720, 1280);
    const QSize room(qMax(1, screen.width() - barWidth), qMax(1, screen.height()));
    // Portrait on 1920x1080 beside a 50 bar gives 607x1080.
    return device.scaled(room, Qt::KeepAspectRatio);
}
