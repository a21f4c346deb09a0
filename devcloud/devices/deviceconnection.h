#pragma once

#include "swplay/wire/decoder.h"
#include "swplay/wire/message.h"

#include <QImage>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;
class StreamEncoder;

// One client connection of the device port: the wire codec over a TCP socket, the handshake, the
// screen-cast mode and video level the client asked for, and this connection's encoder. Lives on the
// main thread and owns its socket and encoder. The hub decides the login (helloReceived), the device
// it was routed to feeds it frames (submitFrame) and reads its input (inputReceived).
class DeviceConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHandshakeTimeoutMs = 10000;
    // How long a closing connection waits for its last bytes to leave before it is cut.
    static constexpr int kCloseTimeoutMs = 5000;
    // Above this many unsent bytes a frame is skipped and the next one sent is a key frame.
    static constexpr qint64 kMaxPendingBytes = 4 * 1024 * 1024;

    // Takes ownership of socket.
    DeviceConnection(QTcpSocket* socket, QObject* parent = nullptr);
    ~DeviceConnection() override;

    // Accepts the pending login: sends the accept and the running level; video starts with the
    // next submitted frame. rotation is 0 (portrait) or 1 (landscape).
    void accept(int rotation);
    // Refuses the pending login with reason and message, then closes.
    void refuse(swwire::RefuseReason reason, const QString& message);
    // Sends a close with reason and ends the connection; closed() follows.
    void close(uint16_t reason);

    bool isLoggedIn() const { return m_state == State::LoggedIn; }
    bool isStreaming() const { return isLoggedIn() && m_castMode != 0; }
    const swwire::StreamLevel& level() const { return m_level; }
    int castMode() const { return m_castMode; }
    // Whether the client wants a frame now even if the screen did not change (connect, resume,
    // level change, key-frame request); submitFrame() clears it.
    bool wantsFrame() const { return m_wantsFrame; }

    // The device's current screen (720 x 1280); sent unless the mode is 0.
    void submitFrame(const QImage& frame, qint64 timestampUs);

    void sendRotation(int rotation);
    void sendSensorRequest(int sensorType, bool on, int width, int height);

    qint64 videoBytes() const { return m_videoBytes; }
    qint64 framesSent() const { return m_framesSent; }
    qint64 keyFrames() const { return m_keyFrames; }

signals:
    void helloReceived(DeviceConnection* connection, const swwire::Hello& hello);
    // Touch, key, text, picture or audio of a logged-in client.
    void inputReceived(const swwire::Message& message);
    // The client wants a frame at once (wantsFrame() is set).
    void frameWanted();
    // The stream's level or mode changed (for the device's figures).
    void streamChanged();
    void closed(DeviceConnection* connection);

private:
    enum class State
    {
        AwaitingHello,
        LoggedIn,
        Closing
    };

    void onReadyRead();
    void onDisconnected();
    void handle(const swwire::Message& message);
    void handleHello(const swwire::Hello& hello);
    void setLevel(const swwire::StreamLevel& requested);
    void onPacket(const QByteArray& data, bool keyFrame, quint64 timestampUs, int width, int height);
    bool send(const swwire::Message& message);
    void protocolError(swwire::DecodeError error);
    // Flushes and closes the socket; closed() follows, at the latest after kCloseTimeoutMs.
    void shutDown();
    void finish();

    QTcpSocket* m_socket;
    QTimer* m_handshakeTimer;
    StreamEncoder* m_encoder = nullptr;
    swwire::Decoder m_decoder;
    State m_state = State::AwaitingHello;
    int m_castMode = 3;
    swwire::StreamLevel m_requestedLevel; // as the client asked; all zero: the default
    swwire::StreamLevel m_level;          // running: clamped, capped to the tile rate in mode 1
    bool m_wantsFrame = false;
    bool m_needKeyFrame = true;
    bool m_finished = false;
    qint64 m_videoBytes = 0;
    qint64 m_framesSent = 0;
    qint64 m_keyFrames = 0;
};
