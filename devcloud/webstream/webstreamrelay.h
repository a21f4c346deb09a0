#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>

class FramePump;
class H264Pump;
class PageMessage;
class QThread;
class QWebSocket;
class RelayListener;
class SWDataSource;
class SWPlayer;

// One web page streaming one device. The page's first message names the device session and the
// video it plays ({"type": "login", "padCode", "sessionId", "userId", "video": "h264"|"jpeg"});
// the relay then logs in to the device on the device port like any client, so the device checks
// the session exactly as it checks the client's. After the device accepts, the page gets
// {"type": "ready"}, {"type": "rotation", "rotation"} whenever the screen turns, and the screen:
// with "h264" the device's own stream as fragmented MP4 ({"type": "stream", "codec", "width",
// "height"} and an init segment at each new track, then one fragment per picture;
// {"type": "keyframe"} asks for a new track), otherwise (no "video", or "jpeg") JPEG pictures, one
// in flight at a time ({"type": "ack"} asks for the next). The page's input
// messages become the client's input: {"type": "touch", "action": 0|1|2, "x": [..], "y": [..]},
// {"type": "key", "action": 1|2|3, "code"}, {"type": "text", "text"} (read by PageMessage). A refused login
// answers
// {"type": "error", "reason"} and closes; malformed messages are logged and dropped.
//
// Owned by WebStreamPages; owns its socket, player, data source and listener. When the device
// accepts it emits sigAccepted; when the page goes away (or is closed for a fault) sigFinished, and
// the pages drop it later. Lives on the web stream's thread; encoding runs on `encoderThread`.
class WebStreamRelay : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLoginTimeoutMs = 10000;
    // Unsent bytes to a page above which its H.264 stream starts again at a key frame.
    static constexpr qint64 kMaxBacklogBytes = 2 * 1024 * 1024;

    // Takes over `socket`.
    WebStreamRelay(QWebSocket* socket, const QHostAddress& deviceHost, quint16 devicePort,
                   QThread* encoderThread);
    ~WebStreamRelay() override;

    // The device connection changed state (SWDataSourceListener's values). The relay's thread.
    void onConnectionState(int state, int reason);

    // The device accepted the page's login, and it has not been refused since.
    bool isAccepted() const { return m_ready && !m_closed; }
    // The user id and pad code of the page's login (0 and empty before it).
    int userId() const { return m_userId; }
    const QString& padCode() const { return m_padCode; }
    // Closes the page with reason (sent to it as an error message and as the close reason).
    void refuse(const QString& reason) { fail(reason); }

signals:
    // The device accepted the login; the page is about to get {"type": "ready"}.
    void sigAccepted(WebStreamRelay* relay);
    // The page's connection has ended; the relay may be destroyed (not from inside this signal).
    void sigFinished(WebStreamRelay* relay);

private:
    // Why the relay asks the device for a key frame (the wire's "resume").
    static constexpr int kKeyFrameReasonResume = 3;

    void onText(const QString& text);
    void login(const PageMessage& message);
    void startJpeg();
    void startH264();
    // The H.264 page gets a new track from the device's next key frame, which is asked for.
    void restartTrack();
    void sendRotation(int rotation);
    void onInput(const PageMessage& message);
    void sendControl(const QJsonObject& message);
    void fail(const QString& reason);

    std::unique_ptr<QWebSocket> m_socket;
    QHostAddress m_deviceHost;
    quint16 m_devicePort;
    QThread* m_encoderThread;
    QTimer m_loginTimer;
    bool m_ready = false;
    bool m_closed = false; // failed or refused: no input goes on, the page is closing
    int m_userId = 0;
    QString m_padCode;
    std::unique_ptr<RelayListener> m_listener;
    std::shared_ptr<FramePump> m_pump; // JPEG pages
    std::unique_ptr<H264Pump> m_h264;  // H.264 pages; observes m_source
    std::shared_ptr<SWPlayer> m_player;
    std::shared_ptr<SWDataSource> m_source;
};
