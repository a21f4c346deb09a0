#pragma once

#include "session/devicesession.h"
#include "session/devicewindowfit.h"
#include "session/devicewindowframe.h"
#include "session/keymapmode.h"
#include "session/standbycontrol.h"
#include "session/streamingdata.h"
#include "session/titletools.h"
#include "session/videoview.h"
#include "widgets/kawindowbase.h"
#include "widgets/screenorientation.h"

#include <QPointer>
#include <QString>

class DeviceClipboard;
class KaComboBox;
class DeviceSound;
class FileSendControl;
class KeyForwarder;
class KeyMapMode;
class MacroControl;
class MenuBar;
class QLabel;
class QStackedLayout;
class ReconnectWidget;
class RecordingControl;
class ScreenCapture;
class StandbyWidget;
class StatsOverlay;
class StreamController;

// The native window of one rented device. It applies for the device at the service
// ("device_apply"), shows the loading page until the apply succeeds, then streams the device into
// its VideoView with the side function bar beside it. The title bar carries the delay read-out and
// the quality selector. The window rotates with the device or on the bar's button, maximises on the
// title bar's maximise button keeping the device's aspect ratio, goes full screen on F11 (the
// window system's full-screen state, the picture centred on black), goes to standby after the page's standby
// time without operation, forwards keyboard keys and text, pastes the clipboard on Ctrl+V, sends files
// dropped on the video to the phone's downloads, and puts text copied on the device on the PC's clipboard.
//
// A parentless top-level window that deletes itself when closed; the creator keeps a QPointer.
// A view of its DeviceSession (which applies, streams, forwards keys, plays sound, records and
// sends files) and owns it, the VideoView and the overlays as Qt children; the session stops when
// the window goes. Its geometry (orientation, maximise, full screen) is its DeviceWindowFrame.
// Everything runs on the GUI thread; library notices arrive through the session's and the view's
// queued signals.
class SingleController : public KaWindowBase
{
    Q_OBJECT

public:
    // Width / height of the content area in each orientation (390 : 640 and 650 : 380).
    static constexpr double kPortraitRatio = DeviceWindowFrame::kPortraitRatio;
    static constexpr double kLandscapeRatio = DeviceWindowFrame::kLandscapeRatio;
    // A landscape window is never maximised wider than this.
    static constexpr int kMaxLandscapeWidth = DeviceWindowFit::kMaxLandscapeWidth;
    // The function bar is hidden when the content is this narrow (portrait) or low (landscape).
    static constexpr int kMenuBarMinExtent = DeviceWindowFrame::kMenuBarMinExtent;
    static constexpr int kDefaultStandbyMinutes = StandbyControl::kDefaultMinutes;

    explicit SingleController(QWidget* parent = nullptr);
    ~SingleController() override;

    // Sends the "device_apply" request; the session starts when it succeeds. A failure shows a
    // toast and leaves the window on the loading page. The window's place is remembered per device.
    void applyDevice(const QString& serviceId)
    {
        setPlacementKey(QStringLiteral("device/") + serviceId);
        m_session->apply(serviceId);
    }
    // Device name shown in the title bar; also the window's title (task bar, window switcher).
    void setTitle(const QString& text);
    QString title() const { return m_title; }
    // Minutes without operation before standby; 0 or less never standbys. Restarts the timer.
    void setStandbyTime(int minutes) { m_standby->setMinutes(minutes); }
    int standbyTime() const { return m_standby->minutes(); }
    // The device's service id; empty until the apply request has succeeded.
    QString serviceId() const { return device().serviceId; }

    // "<delayTime>ms" of a play-information JSON text; 0 when the member or the JSON is missing.
    static QString delayText(const QString& playInfo) { return TitleTools::delayText(playInfo); }

    // State, for the bridge and tests.
    ScreenOrientation orientation() const { return m_frame->orientation(); }
    bool isWindowMaximized() const { return m_frame->isMaximized(); }
    bool isWindowFullScreen() const { return m_frame->isFullScreen(); }
    bool isStreaming() const;
    // The standby overlay is up (whether or not the window is on screen).
    bool isStandbyShown() const { return m_standby->isShown(); }
    int standbyTimerId() const { return m_standby->timerId(); }
    // Milliseconds until standby; -1 when the window never stands by.
    qint64 msUntilStandby() const { return m_standby->remainingMs(); }
    const StreamingData& device() const { return m_session->device(); }
    DeviceSession* session() const { return m_session; }
    VideoView* videoView() const { return m_view; }
    StreamController* streamController() const { return m_session->streamController(); }
    MenuBar* menuBar() const { return m_menuBar; }
    KaComboBox* qualityBox() const { return m_titleTools->qualityBox(); }
    QLabel* delayLabel() const { return m_titleTools->delayLabel(); }
    StandbyWidget* standbyWidget() const { return m_standby->widget(); }
    ReconnectWidget* reconnectWidget() const { return m_reconnect; }
    KeyForwarder* keyForwarder() const { return m_session->keyForwarder(); }
    // Puts what the device copies on the PC's clipboard.
    DeviceClipboard* deviceClipboard() const { return m_session->clipboard(); }
    // The key-mapping mode (its editor, manager and toolbar).
    KeyMapMode* keyMapMode() const { return m_keyMap; }
    // The screen recording (record button, Ctrl+Alt+R).
    RecordingControl* recording() const { return m_recording; }
    // The function bar's screenshot.
    ScreenCapture* screenCapture() const { return m_capture; }
    // The macros (record and play buttons, Ctrl+Alt+M, Ctrl+Alt+P).
    MacroControl* macros() const { return m_macros; }
    // The statistics over the video (Ctrl+Alt+S, a click on the delay read-out).
    StatsOverlay* statsOverlay() const { return m_stats; }
    // Files dropped on the video go to the phone's downloads.
    FileSendControl* fileSend() const { return m_session->fileSend(); }
    // The device's sound and the bar's sound button.
    DeviceSound* sound() const { return m_session->sound(); }
    // Sets the content size the next layout pass applies.
    void setContentSize(const QSize& size) { m_contentSize = size; }

public slots:
    // The bar's rotate button: turns the shown screen by a quarter turn.
    void onScreenRotateBtnClicked() { m_frame->turnByQuarter(); }
    // The view's orientation changed (also when the device turned); nothing when unchanged.
    void onScreenRotation(ScreenOrientation orientation) { m_frame->followRotation(orientation); }
    // Standby overlay: "Resume use" hides it and resumes the interactive stream.
    void onResumeBtnClicked() { m_standby->resume(); }
    // Standby overlay: "Exit device" leaves the device as the close button does: the window
    // reports sigCloseBtnClicked (its creator releases the device at the service) and closes.
    void onExitBtnClicked() { onBtnCloseClicked(); }
    // User input through the view, the function keys, the keyboard or a paste: restarts the
    // standby period.
    void onOperation() { m_standby->restart(); }
    // Ctrl+V: the clipboard's text goes to the device as committed text; nothing while in standby.
    void onPasteText();
    // Play information of the session: updates the delay read-out.
    void onPlayInfo(const QString& info) { m_titleTools->showPlayInfo(info); }
    // The session's connection changed state: a drop shows the reconnecting overlay (the session
    // applies again for a device that no longer accepts its session), a login hides it.
    void onConnectionStateChanged(int state, int reason);
    // The title bar's maximise and restore buttons: maximise to the screen's available area keeping
    // the aspect ratio, or restore.
    void onMaximizeShortcutActivated() { m_frame->toggleMaximized(); }
    // F11: the window system's full screen, the picture as large as the screen lets it be with the
    // device's aspect, centred beside the function bar; F11 again comes back to the window as it
    // was (normal or maximised).
    void onFullScreenShortcutActivated() { m_frame->toggleFullScreen(); }
    // The layout pass: minimum size and aspect ratio of the orientation, the function bar's
    // visibility, the maximised content size, then the base's window size and the overlay.
    void updateWindowSize() override;

    // Key-mapping mode; each forwards to KeyMapMode.
    void onKeyboardMapBtnClicked() { m_keyMap->onKeyboardMapBtnClicked(); }
    void onSaveAndCloseKeyboardEditor() { m_keyMap->onSaveAndCloseKeyboardEditor(); }
    void onExitKeyBoardEditBtnClicked() { m_keyMap->onExitKeyBoardEditBtnClicked(); }
    void onApplyKeyBindingBtnClicked() { m_keyMap->onApplyKeyBindingBtnClicked(); }
    void onTutorialBtnClicked() { m_keyMap->onTutorialBtnClicked(); }
    void onUploadBtnClicked() { m_keyMap->onUploadBtnClicked(); }
    void onShareConfig() { m_keyMap->onShareConfig(); }
    void onAuxiliaryClickBtnClicked() { m_keyMap->onCreateAuxiliaryClickKey(); }
    void onAuxiliaryCrosshairClicked() { m_keyMap->onCreateAuxiliaryCrosshairKey(); }
    void onAuxiliaryWalkingClicked() { m_keyMap->onCreateAuxiliaryWalkingKey(); }
    void onCreateAuxiliaryClickKey() { m_keyMap->onCreateAuxiliaryClickKey(); }
    void onCreateAuxiliaryCrosshairKey() { m_keyMap->onCreateAuxiliaryCrosshairKey(); }
    void onCreateAuxiliaryWalkingKey() { m_keyMap->onCreateAuxiliaryWalkingKey(); }

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitleTools();
    void buildVideoPage();
    void connectController();

    DeviceWindowFrame* m_frame = nullptr; // Qt child; sizes the window once its parts exist
    QStackedLayout* m_pages = nullptr;
    MenuBar* m_menuBar = nullptr;
    DeviceSession* const m_session; // Qt child, created first so that it goes first
    StandbyControl* m_standby = nullptr;
    ReconnectWidget* m_reconnect = nullptr;
    QPointer<VideoView> m_view;
    QString m_title;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_videoPage = nullptr;
    TitleTools* m_titleTools = nullptr;
    KeyMapMode* m_keyMap = nullptr;
    RecordingControl* m_recording = nullptr;
    MacroControl* m_macros = nullptr;
    StatsOverlay* m_stats = nullptr;
    ScreenCapture* m_capture = nullptr;
};
