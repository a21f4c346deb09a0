#pragma once

#include "session/sessionmode.h"
#include "session/streamingdata.h"
#include "swplay/filetransfer.h"
#include "swplay/mutex.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class DataSourceListener;
class SWDataSource;
class SWDataSourceListener;
class SWPlayer;
class VideoView;

namespace swplay {
class AccessUnitObserver;
class SoundSink;
} // namespace swplay

// Owns one streaming session with one device: the library's player and data source, the listener,
// and the binding to the VideoView that shows the stream. Lives on the GUI thread: session start,
// stop, mode and quality changes are called there. The sending slots may also be called from one
// other thread (the group-control worker); every use of the player and data source is serialised by
// the controller's Mutex, so no send reaches a source that is being replaced or released. Sends
// while no session runs are dropped.
class StreamController : public QObject
{
    Q_OBJECT

public:
    // Builds the data source of a session; the default creates an SWDataSource.
    using DataSourceFactory =
        std::function<std::shared_ptr<SWDataSource>(int playerId, SWDataSourceListener* listener)>;

    // Idle keep-alive period: a click of key code 0 is sent when no operation happened for so long.
    static constexpr int kKeepAliveMs = 1200000;

    explicit StreamController(QObject* parent = nullptr);
    ~StreamController() override;

    // Keeps a weak reference; the next startSession renders into the view.
    void setVideoView(VideoView* view);
    // Starts a session with the device's connection values, replacing a running one.
    void startSession(const StreamingData& data, SessionMode mode);
    // Ends the session and stops camera capture. Harmless without a session.
    void stopSession();
    // Switches a running session (standby and resume); nothing when the mode is unchanged.
    void setSessionMode(SessionMode mode);
    SessionMode sessionMode() const { return m_mode; }
    // Width and height of the running stream, or an invalid size without a session. Takes the
    // mutex: do not call it from inside a send.
    QSize videoSize();
    // The size touches are given in: the device's portrait screen in device pixels, as the device
    // reported it when it accepted the session, or before that as its connection values give it.
    // An invalid size without a session. Takes the mutex like videoSize.
    QSize touchSize();
    // Stops rendering into view (the view is going away). Called by VideoView's destructor.
    void releaseView(VideoView* view);

    // The running session and every later one also show their stream to observer (nullptr: none),
    // on their network thread; see SWDataSource::setAccessUnitObserver. The observer must outlive
    // the setting.
    void setAccessUnitObserver(swplay::AccessUnitObserver* observer);
    // The running session and every later one ask the device for sound while on is set (off at
    // first), and hand it decoded to sink (nullptr: none), on their network thread; see
    // SWPlayer::setSoundSink. The sink must outlive the setting.
    void setSound(bool on);
    void setSoundSink(swplay::SoundSink* sink);
    // The running session's decoder figures (SWPlayer::Stats); all zero without a session. Takes the
    // mutex.
    void playerStats(quint64& decoded, quint64& decodeUs, quint64& presentUs);
    // Asks the running session's device for a key frame; nothing without a session.
    void requestKeyFrame();

    // Sending a file into the device's downloads through the running session's file lane; see
    // SWDataSource::sendFile (the callbacks run on the session's network thread). NotTaken without a
    // session. Take the mutex.
    bool takesFiles();
    swplay::FileStart sendFile(int transferId, const QString& path, swplay::FileCallbacks callbacks);
    // When this returns no callback of the transfer runs or will start (one begun in an earlier
    // session ended when that session stopped).
    bool cancelFile(int transferId);

    // For tests: replaces how data sources are created. Call before startSession.
    void setDataSourceFactory(DataSourceFactory factory);
    // Id of the keep-alive timer, -1 when none runs.
    int keepAliveTimerId() const { return m_keepAliveTimerId; }

public slots:
    // action 0 down, 1 up, 2 move; the complete pointer list in device pixels.
    void onTouchEvent(int action, QVector<int>& vecPosX, QVector<int>& vecPosY);
    // A hardware key as one click (key codes of the Linux input-event interface).
    void onFunctionBtnClicked(int keyType);
    void onKeyPressEvent(int key);
    void onKeyReleaseEvent(int key);
    // Committed text, sent as UTF-8.
    void onInputEvent(QString inputString);
    // One JPEG picture of the PC camera.
    void onSendPicture(QByteArray ba);
    // 16-bit PCM audio.
    void onSendAudioData(QByteArray ba);
    // 0 automatic quality, 1..6 a row of the video-level table; other values are ignored.
    void onVideoLevelChanged(int index);
    // A sensor request of the device: types 199 and 212 switch camera capture for this session;
    // while on, the shared capture's pictures are sent to this device.
    void onSensorInput(int inputType, int state, int width, int height);
    // User activity: restarts the idle keep-alive period.
    void onOperation();

signals:
    // Play information JSON text of the running session (GUI thread).
    void sigPlayInfo(const QString& info);
    // The running session's connection changed state (SWDataSourceListener's states and reasons;
    // GUI thread). Earlier sessions' reports are not passed on.
    void sigConnectionStateChanged(int state, int reason);
    // The running session's device copied this text to its clipboard (GUI thread). Earlier
    // sessions' texts are not passed on.
    void sigClipboardText(const QString& text);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void releaseSessionLocked();
    // This session no longer needs the camera: stops receiving pictures.
    void releaseCamera();
    void restartKeepAlive();
    void stopKeepAlive();
    void sendFixedLevelLocked(int row);

    int m_keepAliveTimerId = -1;
    SessionMode m_mode = Interactive;
    Mutex m_mutex;
    std::shared_ptr<SWPlayer> m_player;
    std::shared_ptr<SWDataSource> m_dataSource;
    QSize m_screen; // the device's screen as its connection values give it; under m_mutex
    QPointer<VideoView> m_view;
    DataSourceListener* m_listener = nullptr; // Qt child; earlier sessions' listeners stay children
    DataSourceFactory m_factory;
    swplay::AccessUnitObserver* m_observer = nullptr;
    swplay::SoundSink* m_soundSink = nullptr;
    bool m_soundOn = false;
};
