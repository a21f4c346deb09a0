#pragma once

#include "devices/phonestate.h"

#include <QPoint>
#include <QRect>
#include <QSize>

// Geometry of the virtual phone's UI, shared by the painter and the touch hit tests so that what is
// drawn is what reacts. All rectangles are in UI coordinates of the given orientation.
class PhoneLayout
{
public:
    static constexpr int kPortraitWidth = 720;
    static constexpr int kPortraitHeight = 1280;
    static constexpr int kAppCount = 6;

    static QSize uiSize(bool landscape);
    static QRect statusBar(bool landscape);
    static QRect navBar(bool landscape);
    static QRect navBack(bool landscape);
    static QRect navHome(bool landscape);
    static QRect navMenu(bool landscape);
    static QRect titleBar(bool landscape);
    static QRect titleBack(bool landscape);
    // Content area of an open app: between the title bar and the navigation bar.
    static QRect content(bool landscape);
    // Home screen icon of app number index (0 .. kAppCount - 1), and the app it opens.
    static QRect appIcon(bool landscape, int index);
    static PhoneState::App appAt(int index);
    static QString appName(PhoneState::App app);
    // The notes app's copy button, at the end of its title bar.
    static QRect notesCopy(bool landscape);
    // The full-screen game's own exit button.
    static QRect gameExit();
    // The game's on-screen action buttons (landscape UI), number index of kGameButtons, and their labels.
    static constexpr int kGameButtons = 2;
    static QRect gameButton(int index);
    static QString gameButtonName(int index);

    // Portrait device pixels (as touches arrive) to UI coordinates of the orientation, and back.
    static QPoint toUi(const QPoint& portrait, bool landscape);
    static QPoint toPortrait(const QPoint& ui, bool landscape);
};
