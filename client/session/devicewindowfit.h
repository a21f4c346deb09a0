#pragma once

#include "widgets/screenorientation.h"

#include <QRect>
#include <QSize>

class QWidget;

// The sizes of a maximised device window: the largest content that fits a screen's available area
// while the view keeps the device's aspect (the title bar and the function bar, the chrome, keep
// their sizes), and the content to restore afterwards; and the view of a full-screen window. Pure functions
// but availableGeometry; GUI thread.
class DeviceWindowFit
{
public:
    // A landscape window is never maximised wider than this.
    static constexpr int kMaxLandscapeWidth = 1300;

    // The available area of the screen the window is on (its position's, else its own, else the
    // primary screen); an invalid rectangle without a screen.
    static QRect availableGeometry(const QWidget* window);
    // Largest content inside `available` (landscape capped) whose view has the device's aspect.
    static QSize maximizedContentSize(const QRect& available, ScreenOrientation orientation,
                                      const QSize& chrome);
    // The content to restore from the `saved` one; when the device turned meanwhile, the saved view
    // turns and the bars stay where they are.
    static QSize restoredContentSize(const QSize& saved, bool turned, const QSize& chrome);
    // The view of a full-screen window on `screen`: the largest with the device's aspect beside a
    // function bar `barWidth` wide (0 when hidden).
    static QSize fullScreenViewSize(const QSize& screen, ScreenOrientation orientation, int barWidth);
};
