/*
 * Keeps a device window's size in step with its orientation and its normal, maximised or
 * full-screen state. Each change first updates the state fields and the content size, which is a
 * reference into the window base, and then runs updateWindowSize(), which derives the limits, the
 * bar's visibility and the overlays from them. Entering full screen instead sizes the view
 * directly through fitFullScreenView(). Maximising and full screen each save the content size and
 * orientation beforehand, so that leaving them can turn the saved size if the device turned
 * meanwhile.
 */
#include "session/devicewindowframe.h"

#include "keymap/keyboardmapmgr.h"
#include "session/devicewindowfit.h"
#include "session/keymapmode.h"
#include "session/menubar.h"
#include "session/reconnectwidget.h"
#include "session/standbycontrol.h"
#include "session/standbywidget.h"
#include "session/videoview.h"
#include "widgets/katitlebarbase.h"
#include "widgets/kawindowbase.h"

#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// While maximised, the content size is kept this much smaller than the window in both directions.
constexpr int kMaximizedInset = 20;

} // namespace

// contentSize and background are bound as references, so writing m_contentSize or
// m_backgroundColor changes the window base's own values.
DeviceWindowFrame::DeviceWindowFrame(KaWindowBase* window, const Parts& parts)
    : QObject(window), m_window(window), m_parts(parts), m_view(parts.view), m_contentSize(parts.contentSize),
      m_backgroundColor(parts.background)
{
    takeOverTitleBar();
}

void DeviceWindowFrame::takeOverTitleBar()
{
    KaTitleBarBase* titleBar = m_window->titleBar();
    // The maximise button keeps the device's aspect, unlike the base's fill of the available area;
    // F11 is full screen here, not the title bar's maximise toggle.
    disconnect(titleBar, &KaTitleBarBase::btnMaxClicked, m_window, &KaWindowBase::onBtnMaxClicked);
    disconnect(titleBar, &KaTitleBarBase::btnRestoreClicked, m_window, &KaWindowBase::onBtnRestoreClicked);
    connect(titleBar, &KaTitleBarBase::btnMaxClicked, this, [this] {
        if (!m_maximized) {
            toggleMaximized();
        }
    });
    connect(titleBar, &KaTitleBarBase::btnRestoreClicked, this, [this] {
        if (m_maximized) {
            toggleMaximized();
        }
    });
    // Two enabled shortcuts on the same key are ambiguous to Qt and neither would emit activated,
    // so the title bar's F11 is switched off before the new one is added.
    for (QShortcut* own : titleBar->findChildren<QShortcut*>()) {
        if (own->key() == QKeySequence(Qt::Key_F11)) {
            own->setEnabled(false);
        }
    }
    auto* fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), m_window);
    connect(fullScreen, &QShortcut::activated, this, &DeviceWindowFrame::toggleFullScreen);
}

void DeviceWindowFrame::fitOverlays()
{
    if (!m_view) {
        return;
    }
    m_parts.standby->widget()->setFixedSize(m_view->size());
    m_parts.standby->widget()->updateLayout();
    m_parts.reconnect->setGeometry(m_view->rect());
}

QSize DeviceWindowFrame::turnedContentSize() const
{
    // A 390x640 view with a 50 wide bar and a 40 high title bar gives 690x430.
    return QSize(m_parts.menuBar->width() + m_view->height(),
                 m_window->titleBar()->height() + m_view->width());
}

void DeviceWindowFrame::turnByQuarter()
{
    // XOR with 3 yields the other orientation only if Portrait ^ Landscape is 3, so this depends
    // on the enum's numbering. It is set before the view turns, so that a followRotation() with
    // the same orientation returns at once.
    m_orientation = ScreenOrientation(m_orientation ^ 3);
    // Measured from the view's present size, so it has to come before the view is turned and the
    // window resized.
    m_contentSize = turnedContentSize();
    m_view->setScreenOrientation(m_orientation);
    m_parts.keyMap->setOrientation(m_orientation);
    updateWindowSize();
}

void DeviceWindowFrame::followRotation(ScreenOrientation orientation)
{
    if (orientation == m_orientation) {
        return;
    }
    m_orientation = orientation;
    m_parts.keyMap->setOrientation(orientation);
    // The view already has the new orientation here; only its size is still the old one, which is
    // what turnedContentSize() swaps.
    m_contentSize = turnedContentSize();
    updateWindowSize();
}

QSize DeviceWindowFrame::chromeSize() const
{
    return QSize(m_parts.menuBar->width(), m_window->titleBar()->height());
}

void DeviceWindowFrame::updateWindowSize()
{
    // In full screen the screen decides the size; limits and aspect ratio wait until
    // leaveFullScreen() runs this again.
    if (m_fullScreen) {
        fitFullScreenView();
        m_parts.keyMap->manager()->relayoutKeys();
        return;
    }
    int extent = 0;
    if (m_orientation == Landscape) {
        m_window->setMinimumSize(250, 150);
        m_window->setAspectRatio(kLandscapeRatio);
        extent = m_contentSize.height();
    } else {
        m_window->setMinimumSize(150, 250);
        m_window->setAspectRatio(kPortraitRatio);
        extent = m_contentSize.width();
    }
    // The extent is the content's short side: 200 hides the bar, 201 shows it. An active key map
    // hides it at any size.
    m_parts.menuBar->setVisible(extent > kMenuBarMinExtent && !m_parts.keyMap->isActive());
    // A turn while maximised has only swapped the content's sides, so it is fitted to the screen
    // anew. Without a valid screen area the size stays as it is.
    if (m_maximized) {
        const QRect available = DeviceWindowFit::availableGeometry(m_window);
        if (available.isValid()) {
            m_contentSize = DeviceWindowFit::maximizedContentSize(available, m_orientation, chromeSize()) -
                            QSize(kMaximizedInset, kMaximizedInset);
        }
    }
    // Qualified, so that the base's own pass runs and not an override in the window, which could
    // lead back here.
    m_window->KaWindowBase::updateWindowSize();
    fitOverlays();
    m_parts.standby->widget()->setOrientation(m_orientation);
    m_parts.keyMap->manager()->relayoutKeys();
}

void DeviceWindowFrame::showMaximizeButton(bool maximized)
{
    auto* maximize = m_window->titleBar()->findChild<QPushButton*>(QStringLiteral("btnMax"));
    auto* restore = m_window->titleBar()->findChild<QPushButton*>(QStringLiteral("btnRestore"));
    if (maximize && restore) {
        maximize->setVisible(!maximized);
        restore->setVisible(maximized);
    }
}

void DeviceWindowFrame::toggleMaximized()
{
    if (m_fullScreen) {
        return;
    }
    KaTitleBarBase* titleBar = m_window->titleBar();
    if (!m_maximized) {
        const QRect available = DeviceWindowFit::availableGeometry(m_window);
        if (!available.isValid()) {
            return;
        }
        const QRect geometry(available.topLeft(),
                             DeviceWindowFit::maximizedContentSize(available, m_orientation, chromeSize()));
        // Saves the content size, not the window's, and must run before m_contentSize is
        // overwritten below.
        titleBar->saveRestoreInfo(m_window->pos(), m_contentSize);
        m_window->mainLayout()->setContentsMargins(0, 0, 0, 0);
        m_contentSize = geometry.size() - QSize(kMaximizedInset, kMaximizedInset);
        m_maximizedOrientation = m_orientation;
        // Set before updateWindowSize(), which refits the content to the screen only while this is
        // true; restoring clears it first for the same reason.
        m_maximized = true;
        m_window->setSizeLocked(true);
        titleBar->setDraggable(false);
        showMaximizeButton(true);
        m_window->setGeometry(geometry);
        updateWindowSize();
        return;
    }
    const QRect restore = titleBar->restoreInfo();
    // Only a net change of orientation counts: a device that turned and turned back gets the saved
    // size unchanged.
    m_contentSize = DeviceWindowFit::restoredContentSize(
        restore.size(), m_orientation != m_maximizedOrientation, chromeSize());
    m_maximized = false;
    m_window->setSizeLocked(false);
    titleBar->setDraggable(true);
    showMaximizeButton(false);
    const int shadow = m_window->shadowWidth();
    m_window->mainLayout()->setContentsMargins(shadow, shadow, shadow, shadow);
    m_window->move(restore.topLeft());
    updateWindowSize();
}

void DeviceWindowFrame::toggleFullScreen()
{
    if (m_fullScreen) {
        leaveFullScreen();
    } else {
        enterFullScreen();
    }
}

void DeviceWindowFrame::enterFullScreen()
{
    // Everything leaveFullScreen() needs is saved before the first change. m_maximized is left
    // alone, so that it still tells which state to return to.
    m_contentBeforeFullScreen = m_contentSize;
    m_geometryBeforeFullScreen = m_window->geometry();
    m_orientationBeforeFullScreen = m_orientation;
    m_backgroundBeforeFullScreen = m_backgroundColor;
    m_fullScreen = true;
    m_backgroundColor = Qt::black;
    m_window->titleBar()->hide();
    m_window->mainLayout()->setContentsMargins(0, 0, 0, 0);
    m_window->setSizeLocked(true);
    m_parts.videoPage->layout()->setAlignment(Qt::AlignCenter);
    // The screen's whole area first, so that the window covers it also without a window manager that
    // knows the full-screen state.
    if (const QScreen* shown = m_window->screen()) {
        m_window->setGeometry(shown->geometry());
    }
    m_window->showFullScreen();
    fitFullScreenView();
}

void DeviceWindowFrame::leaveFullScreen()
{
    // Cleared first, or the updateWindowSize() at the end would take the full-screen branch again.
    m_fullScreen = false;
    m_backgroundColor = m_backgroundBeforeFullScreen;
    m_parts.videoPage->layout()->setAlignment(Qt::Alignment());
    // setFixedSize() pinned both the minimum and the maximum; both must be loosened or the view
    // could not follow the window's size again.
    m_view->setMinimumSize(100, 100);
    m_view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_parts.menuBar->setMaximumHeight(QWIDGETSIZE_MAX);
    m_window->titleBar()->show();
    // A maximised window goes back to no shadow margin and a locked size, a normal one to its
    // shadow and free resizing.
    const int margin = m_maximized ? 0 : m_window->shadowWidth();
    m_window->mainLayout()->setContentsMargins(margin, margin, margin, margin);
    m_window->setSizeLocked(m_maximized);
    m_contentSize = DeviceWindowFit::restoredContentSize(
        m_contentBeforeFullScreen, m_orientation != m_orientationBeforeFullScreen, chromeSize());
    m_window->showNormal();
    // Only the saved position is used; the size follows from m_contentSize in the pass below.
    m_window->move(m_geometryBeforeFullScreen.topLeft());
    updateWindowSize();
}

void DeviceWindowFrame::fitFullScreenView()
{
    const QScreen* shown = m_window->screen();
    if (!shown) {
        return;
    }
    const bool barShown = !m_parts.keyMap->isActive();
    m_parts.menuBar->setVisible(barShown);
    // With the bar hidden by an active key map, its 50 pixels go to the picture.
    const QSize view = DeviceWindowFit::fullScreenViewSize(shown->geometry().size(), m_orientation,
                                                           barShown ? kMenuBarWidth : 0);
    m_view->setFixedSize(view);
    // Keeps the bar no taller than the picture it stands beside.
    m_parts.menuBar->setMaximumHeight(view.height());
    m_window->update();
}
