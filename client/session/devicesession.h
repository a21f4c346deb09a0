#pragma once

#include "session/sessionmode.h"
#include "session/streamingdata.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVector>

class DeviceClipboard;
class DeviceSound;
class FileSendControl;
class HttpHelper;
class KeyForwarder;
struct ResponseData;
class ScreenRecorder;
class StreamController;
class TouchComposer;
class VideoView;
class QWidget;

// One streamed device, below whichever view shows it (a device window, a group's master, a tile).
// Owns the device's StreamController and, by role, what goes with the stream: the keyboard's
// KeyForwarder, the DeviceClipboard and DeviceSound (a device window and a group's master), the
// ScreenRecorder and the FileSendControl (a device window). It applies for the device at the
// service and applies again when the device refuses the session, reading the reply once
// (ApplyReply), and follows the connection's state. The views render it and forward the user's
// gestures to it.
//
// A QObject on the GUI thread; its owner is the view (Qt parent), and the session stops in the
// destructor. The mirrored-input entry points (mirrorTouch, sendText, clickFunctionKey, pressKey,
// releaseKey) may also be called from the group's batch worker: they touch only the controller,
// which is created in the constructor and never replaced, and its locked operations.
class DeviceSession : public QObject
{
    Q_OBJECT

public:
    enum class Role
    {
        DeviceWindow,
        GroupMaster,
        GroupTile
    };

    // Pause between two applies for a device whose session was refused while the service is
    // unreachable.
    static constexpr int kReapplyRetryMs = 2000;

    explicit DeviceSession(Role role, QObject* parent = nullptr);
    ~DeviceSession() override;

    Role role() const { return m_role; }

    // Sends the "device_apply" request; streaming starts when it succeeds (streamingStarted). A
    // failure emits applyFailed. GUI thread, like everything below up to the input entry points.
    void apply(const QString& serviceId);
    // Streams `data`, already applied (a group member), replacing a running stream. A record without
    // connection values stops the stream and returns false.
    bool start(const StreamingData& data);
    // start() with the held record.
    bool restart();
    void stop();
    // The device whose stream refused its session is applied for again (the retry button); later
    // failures are retried every kReapplyRetryMs until giveUp().
    void reapply();
    // The device cannot be reached: no more applies, and the stream stops.
    void giveUp();
    bool isReapplying() const { return m_reapplying; }

    // Standby keeps the session without video; resuming brings the interactive stream back at the
    // chosen quality. Kept for the next start too.
    void setStandby(bool standby);
    bool isStandby() const { return m_standby; }
    // 0 automatic quality, 1..6 a row of the video-level table; kept for the next start.
    void setQuality(int index);
    int quality() const { return m_quality; }

    // The last state the connection reported (SWDataSourceListener's states).
    int connectionState() const { return m_state; }
    // The device record: its connection values once applied or started, descriptive fields as given.
    const StreamingData& device() const { return m_device; }

    // Makes `view` show this session's stream, ask it for the touch size and fill its composer's
    // slots (the view stays its owner's).
    void showIn(VideoView* view);
    // Files dropped on `view` go to the phone's downloads, with toasts in `window`.
    void attachFileSend(QWidget* window, VideoView* view);

    StreamController* streamController() const { return m_controller; }
    // The pointer slots of this device and the full list of each touch.
    TouchComposer* touchComposer() const { return m_composer; }
    KeyForwarder* keyForwarder() const { return m_keys; }
    // Null for a tile.
    DeviceClipboard* clipboard() const { return m_clipboard; }
    DeviceSound* sound() const { return m_sound; }
    // Null unless a device window.
    ScreenRecorder* recorder() const { return m_recorder; }
    // Null until attachFileSend.
    FileSendControl* fileSend() const { return m_fileSend; }

    // Input mirrored from another device (GUI thread or the batch worker). A touch is the whole
    // pointer list as fractions of the portrait screen, held in the composer's mirrored slot until
    // the release; action 0 press, 2 move, 1 release.
    void mirrorTouch(int action, const QVector<QPointF>& fractions);
    // A replayed touch (GUI thread): `fractions` is the whole list of the replay's pointers down
    // after the change (empty: none), held in the mirrored slot, so a release keeps the fingers
    // still down. Pixels are rounded, so that a list recorded on this screen comes back exactly.
    void replayTouch(int action, const QVector<QPointF>& fractions);
    void sendText(const QString& text);
    void clickFunctionKey(int keyType);
    void pressKey(int keyCode);
    void releaseKey(int keyCode);

    // Device pixels of a mirrored pointer in a portrait screen of `screen`; a release is (-1, -1).
    static QPoint touchPoint(int action, const QPointF& fraction, const QSize& screen);
    // Whether the record carries what a session needs to connect.
    static bool hasConnectionValues(const StreamingData& data);

signals:
    // The stream (re)started after an apply or start().
    void streamingStarted();
    // An apply failed outside a re-apply, or its reply named no endpoint: a text for the user.
    void applyFailed(const QString& message);
    // The running session's connection changed state (StreamController's signal).
    void connectionStateChanged(int state, int reason);
    // Play information JSON of the running session.
    void playInfo(const QString& info);

private:
    void onApplySucceeded(const QString& serviceId, const ResponseData& response);
    void onApplyFailed(const QString& logLine, const QString& message);
    void onConnectionState(int state, int reason);
    void startStreaming();

    const Role m_role;
    StreamController* const m_controller;   // Qt child
    TouchComposer* const m_composer;        // Qt child
    KeyForwarder* m_keys = nullptr;         // Qt child
    DeviceClipboard* m_clipboard = nullptr; // Qt child
    DeviceSound* m_sound = nullptr;         // Qt child
    ScreenRecorder* m_recorder = nullptr;   // Qt child
    FileSendControl* m_fileSend = nullptr;  // Qt child
    HttpHelper* m_apiClient = nullptr;      // created on first request
    StreamingData m_device;
    int m_state = 0;
    int m_quality = 0;
    bool m_standby = false;
    bool m_reapplying = false; // an apply after a refused session is under way or scheduled
    bool m_gaveUp = false;
};
