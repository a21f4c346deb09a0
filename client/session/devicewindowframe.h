#pragma once

#include "widgets/screenorientation.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class KaWindowBase;
class KeyMapMode;
class MenuBar;
class ReconnectWidget;
class StandbyControl;
class VideoView;

// The geometry of a device window: the minimum size and aspect ratio of each orientation, the
// function bar's visibility, the quarter turns, the title bar's maximise keeping the device's aspect
// (sized by DeviceWindowFit), F11's full screen (the window system's full-screen state, the picture
// as large as the screen lets it be, centred on black beside the function bar) and the standby and
// reconnecting overlays fitted over the view. It takes the title bar's maximise and restore buttons
// and F11 over from the window base.
//
// Created by the window once its parts exist, and a Qt child of it; the parts, and the base's
// content size and background it is given, are the window's. GUI thread.
class DeviceWindowFrame : public QObject
{
    Q_OBJECT

public:
    // The function bar's fixed width.
    static constexpr int kMenuBarWidth = 50;
    // Width / height of the content area in each orientation (390 : 640 and 650 : 380).
    static constexpr double kPortraitRatio = 0.609375;
    static constexpr double kLandscapeRatio = 1.7105263157894737;
    // The function bar is hidden when the content is this narrow (portrait) or low (landscape).
    static constexpr int kMenuBarMinExtent = 200;

    // The window's widgets the frame sizes and shows.
    struct Parts
    {
        QWidget* videoPage;
        VideoView* view;
        MenuBar* menuBar;
        KeyMapMode* keyMap;
        StandbyControl* standby;
        ReconnectWidget* reconnect;
        // The window base's content size and background colour.
        QSize& contentSize;
        QColor& background;
    };

    DeviceWindowFrame(KaWindowBase* window, const Parts& parts);

    ScreenOrientation orientation() const { return m_orientation; }
    bool isMaximized() const { return m_maximized; }
    bool isFullScreen() const { return m_fullScreen; }

    // The bar's rotate button: turns the shown screen by a quarter turn.
    void turnByQuarter();
    // The view's orientation changed (also when the device turned); nothing when unchanged.
    void followRotation(ScreenOrientation orientation);
    // Maximise to the screen's available area keeping the aspect ratio, or restore; nothing in
    // full screen.
    void toggleMaximized();
    // Full screen, or back to the window as it was (normal or maximised).
    void toggleFullScreen();
    // The window's layout pass (its updateWindowSize).
    void updateWindowSize();
    // Sizes the standby and reconnecting overlays to the view (on each of its resizes).
    void fitOverlays();

private:
    void takeOverTitleBar();
    // The title bar shows restore while maximised, maximise otherwise.
    void showMaximizeButton(bool maximized);
    void enterFullScreen();
    void leaveFullScreen();
    // Sizes the view for the full-screen window in the current orientation.
    void fitFullScreenView();
    // The title bar's height and the function bar's width around the view.
    QSize chromeSize() const;
    // The content size after a quarter turn: the view turns, the bars stay.
    QSize turnedContentSize() const;

    KaWindowBase* const m_window;
    const Parts m_parts;
    QPointer<VideoView> m_view;
    QSize& m_contentSize;
    QColor& m_backgroundColor;
    bool m_maximized = false;
    bool m_fullScreen = false;
    QSize m_contentBeforeFullScreen;
    QRect m_geometryBeforeFullScreen;
    ScreenOrientation m_orientationBeforeFullScreen = Portrait;
    QColor m_backgroundBeforeFullScreen;
    ScreenOrientation m_orientation = Portrait;
    ScreenOrientation m_maximizedOrientation = Portrait;
};
