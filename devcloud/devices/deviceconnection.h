#pragma once

#include "devices/linkcapacity.h"
#include "devices/ratecontroller.h"
#include "devices/tonesynth.h"
#include "swplay/wire/decoder.h"
#include "swplay/wire/message.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class FileReceiver;
class QTcpSocket;
class QTimer;
class SoundStream;
class StreamEncoder;

// One client connection of the device port: the wire codec over a TCP socket, the handshake, the
// screen-cast mode and video level the client asked for, and this connection's encoder. Owns its
// socket and encoder. Lives on the port's thread until its login is accepted, then on the thread of
// the device it was routed to (moveToThread() by the port); every method is called on the thread it
// lives on. The hub decides the login (helloReceived), the device feeds it frames (submitFrame) and
// reads its input (inputReceived).
//
// Bounds: before the hello only a hello (or a close) is taken, and after it nothing is read until the
// login is decided; one turn of the event loop reads at most kReadChunkBytes and handles at most
// kMaxMessagesPerTurn messages; a peer that lets more than maxWriteBytes pile up unsent is cut off.
//
// An interactive stream (screen-cast mode 3 above the tile rate) is rate-controlled: the connection
// pings its client every RateController::kPingIntervalMs and its RateController sets the encoder's
// bit rate within the level's rate from the pongs. Tile-rate streams (mode 1, or mode 3 at a level
// of at most kTileFps) and paused ones (mode 0) are pinged only as a sign of life, once nothing else
// was written for kKeepAliveMs, so a tile whose frames flow costs its client no pongs. An
// interactive stream is also pinged just before and after each frame: the pongs show when the
// frame arrived (for the in-flight bound) and how fast the link carried it (LinkCapacity); a frame
// that answers input is encoded coarser where a frame takes long to cross (urgentQpOffset()). Its
// unsent bytes (Qt's buffer and the kernel's unsent part, which a send low-water mark keeps small)
// stay under unsentBound(): a frame submitted above it is not encoded (nothing the decoder refers to
// is lost, only the frame), and the screen is submitted again, answering input at once, when the
// bytes went out.
class DeviceConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHandshakeTimeoutMs = 10000;
    // How long a closing connection waits for its last bytes to leave before it is cut.
    static constexpr int kCloseTimeoutMs = 5000;
    // Above this many unsent bytes a frame is skipped and the next one sent is a key frame.
    static constexpr qint64 kMaxPendingBytes = 4 * 1024 * 1024;
    // Bytes read and decoded in one turn of the event loop; the rest waits for the next turn.
    static constexpr qint64 kReadChunkBytes = 64 * 1024;
    // Messages handled in one turn of the event loop (a chunk of touches holds thousands); the rest
    // wait, decoded, for the next turns before anything more is read.
    static constexpr int kMaxMessagesPerTurn = 256;
    // The kernel's receive buffer of the socket: input a client sends waits behind at most about this
    // much of a file it streams (besides Qt's read buffer), instead of the megabytes the kernel's
    // automatic sizing would queue.
    static constexpr int kReceiveBufferBytes = 128 * 1024;
    // The frame rate of a tile stream (mode 1 caps the level at it).
    static constexpr int kTileFps = 5;
    // The longest a stream that is not rate-controlled goes without a byte to its client: a client
    // that saw pings counts a link silent for 800 ms as lost, so this stays well inside that, with
    // room for a late timer on a loaded device thread.
    static constexpr int kKeepAliveMs = 300;

    // Takes ownership of socket. maxWriteBytes: unsent bytes at which the peer is cut off (above
    // kMaxPendingBytes, so that skipped frames come first). onFinished runs once when the connection
    // ends, or with its destruction (the port's count of open connections).
    DeviceConnection(QTcpSocket* socket, quint64 id, qint64 maxWriteBytes, std::function<void()> onFinished,
                     QObject* parent = nullptr);
    ~DeviceConnection() override;

    quint64 id() const { return m_id; }
    // The peer's address as text.
    QString peer() const { return m_peer; }
    // The hello's session id and user id (empty and 0 before the hello).
    const QString& sessionId() const { return m_sessionId; }

    // Takes files from this client into folder (files up to maxBytes); the accept then announces
    // file transfer. Call before accept(). Without it file messages end the connection.
    void setDownloads(const QString& folder, qint64 maxBytes);
    // Accepts the pending login: sends the accept and the running level, then goes on reading;
    // video starts with the next submitted frame. rotation is 0 (portrait) or 1 (landscape).
    void accept(int rotation);
    // Refuses the pending login with reason and message, then closes.
    void refuse(swwire::RefuseReason reason, const QString& message);
    // Sends a close with reason and ends the connection; closed() follows.
    void close(uint16_t reason);
    // Cuts the connection at once, without a goodbye; closed() follows.
    void abort();

    bool isLoggedIn() const { return m_state == State::LoggedIn; }
    bool isStreaming() const { return isLoggedIn() && m_castMode != 0; }
    const swwire::StreamLevel& level() const { return m_level; }
    int castMode() const { return m_castMode; }
    // Whether the client wants a frame now even if the screen did not change (connect, resume,
    // level change, key-frame request); submitFrame() clears it.
    bool wantsFrame() const { return m_wantsFrame; }

    // The device's current screen (720 x 1280); sent unless the mode is 0. damage: the part that
    // changed since the previous submitted frame (empty: nothing); urgent: the frame
    // answers input and leaves at once rather than at the frame interval.
    void submitFrame(const QImage& frame, qint64 timestampUs, const QRect& damage, bool urgent);

    // Plays a sound of the phone to this client, if it turned sound on; timestampUs is when what
    // made it happened (the clock of the video's timestamps).
    void playSound(ToneSynth::Cue cue, qint64 timestampUs);
    bool isSoundOn() const { return m_sound != nullptr; }

    void sendRotation(int rotation);
    void sendSensorRequest(int sensorType, bool on, int width, int height);

    // The kFeature* bits of the client's hello: the features whose device-to-client messages it
    // understands (0 before the hello and for older clients).
    uint8_t clientFeatures() const { return m_clientFeatures; }
    // Sends a device-to-client message of feature only to a logged-in client whose hello set the
    // feature's bit; returns whether it was sent. Every such message goes through here.
    bool sendFeatureMessage(uint8_t feature, const swwire::Message& message);
    // The phone's clipboard changed: sends utf8 (1 .. kMaxClipboardText bytes) to a client that
    // understands clipboard text.
    void sendClipboard(const QByteArray& utf8);

    // The bytes this connection holds unsent, in Qt's buffer and in the kernel.
    qint64 unsentBytes() const;
    // The most unsent bytes an interactive stream lets wait before it skips frames: two frames or
    // 100 ms at the target rate, whichever is more, and at least kMinUnsentBound.
    qint64 unsentBound() const;
    static constexpr qint64 kMinUnsentBound = 16 * 1024;
    // Bytes written whose arrival no pong has shown yet (unsent ones included), and the most an
    // interactive stream lets be on the way before it skips frames: a base round trip, a queue
    // the stream did not make (RateController::foreignQueueMs()) and two frame intervals at the
    // encoder's rate or the link's last measured one, whichever is less, so that a link that
    // narrows suddenly holds no more than that in its queue.
    qint64 inFlightBytes() const { return m_written - m_delivered; }
    qint64 inFlightBound() const;
    // The quantiser offset (H264Encoder::encode()) of a frame that answers input: none while a frame
    // at the target rate crosses the link within kUrgentCrossMs, then kQpStepsPerHalving more for
    // each doubling of that time, at most kMaxUrgentQpOffset.
    int urgentQpOffset() const;
    static constexpr double kUrgentCrossMs = 2.0;
    static constexpr double kQpStepsPerHalving = 3.0;
    static constexpr int kMaxUrgentQpOffset = 10;
    const LinkCapacity& linkCapacity() const { return m_capacity; }
    // The in-flight bound counts while the last pong is younger than this.
    static constexpr int kPongSilenceMs = 1000;
    // The kernel's share of the unsent bytes (TCP_NOTSENT_LOWAT).
    static constexpr int kSendLowWater = 16 * 1024;
    // The most bytes that waited unsent when a video packet was written, before it (since the
    // connection started).
    qint64 unsentPeak() const { return m_unsentPeak; }
    qint64 framesSkipped() const { return m_framesSkipped; }
    // The encoder's bit rate now: the level's, or its controller's target, and no more than lets
    // a frame cross the link within kFrameCrossMs (a frame that answers input waits behind the one
    // on the way).
    int videoRateKbps() const;
    static constexpr int kFrameCrossMs = 30;
    const RateController& rateController() const { return m_rate; }

    qint64 videoBytes() const { return m_videoBytes; }
    qint64 framesSent() const { return m_framesSent; }
    qint64 keyFrames() const { return m_keyFrames; }
    qint64 soundPackets() const { return m_soundPackets; }
    qint64 pingsSent() const { return m_pingsSent; }

signals:
    void helloReceived(DeviceConnection* connection, const swwire::Hello& hello);
    // Touch, key, text, picture or audio of a logged-in client.
    void inputReceived(const swwire::Message& message);
    // The client wants a frame at once (wantsFrame() is set).
    void frameWanted();
    // The stream's level or mode changed (for the device's figures).
    void streamChanged();
    // A file was stored whole in the downloads under name.
    void fileStored(const QString& name);
    void closed(DeviceConnection* connection);

private:
    enum class State
    {
        AwaitingHello,
        AwaitingLogin, // hello received, the hub decides
        LoggedIn,
        Closing
    };

    void onReadyRead();
    void scheduleRead();
    void onDisconnected();
    void handleAll(std::vector<swwire::Message>& messages);
    void handle(const swwire::Message& message);
    void handleHello(const swwire::Hello& hello);
    void handleFile(const swwire::Message& message);
    void setLevel(const swwire::StreamLevel& requested);
    void onPacket(const QByteArray& data, bool keyFrame, quint64 timestampUs, int width, int height);
    void setSound(bool on);
    void onSoundPacket(const QByteArray& data, quint32 sequence, quint64 timestampUs);
    bool send(const swwire::Message& message);
    bool isRateControlled() const;
    // More than inFlightBound() is on the way, by the pongs of a client that answers them.
    bool pathFull() const;
    void onPingTimer();
    // Sets the ping timer for the stream's mode and level: every kPingIntervalMs for a
    // rate-controlled stream, else once kKeepAliveMs passed without a write.
    void schedulePings();
    // How the rate control sees the path, to a client that reads it, every kLinkReportTicks pings.
    void sendLinkReport();
    static constexpr int kLinkReportTicks = 10;
    // frameBytes: 0 for the timer's ping, kBeforeFrame just before a frame, the frame's size just
    // after it.
    void sendPing(qint64 frameBytes);
    static constexpr qint64 kBeforeFrame = -1;
    void onPong(const swwire::Pong& pong);
    // The controller's target to the encoder, and to the client in a play info when it moved.
    void applyRate(bool force);
    void protocolError(swwire::DecodeError error);
    // Flushes and closes the socket; closed() follows, at the latest after kCloseTimeoutMs.
    void shutDown();
    void finish();

    QTcpSocket* m_socket;
    QTimer* m_handshakeTimer;
    StreamEncoder* m_encoder = nullptr;
    std::unique_ptr<FileReceiver> m_files; // null: this connection takes no files
    std::unique_ptr<SoundStream> m_sound;  // null: the client wants no sound
    const quint64 m_id;
    const qint64 m_maxWriteBytes;
    std::function<void()> m_onFinished;
    QString m_peer;
    QString m_sessionId;
    swwire::Decoder m_decoder;
    std::vector<swwire::Message> m_held; // decoded after the hello, handled once logged in
    std::deque<swwire::Message> m_inbox; // decoded, handled kMaxMessagesPerTurn a turn
    swwire::DecodeError m_inboxError = swwire::DecodeError::None; // raised once m_inbox is handled
    swwire::DecodeError m_heldError = swwire::DecodeError::None;
    State m_state = State::AwaitingHello;
    bool m_readScheduled = false;
    int m_castMode = 3;
    uint8_t m_clientFeatures = 0;
    swwire::StreamLevel m_requestedLevel; // as the client asked; all zero: the default
    swwire::StreamLevel m_level;          // running: clamped, capped to the tile rate in mode 1
    bool m_levelCapped = false;           // m_level's rate is a tile's cap
    bool m_wantsFrame = false;
    bool m_needKeyFrame = true;
    bool m_levelStarted = false; // a key frame at m_level's size was sent since the last PlayInfo
    bool m_damageLost = false;   // a skipped frame's damage: the next one is converted whole
    bool m_finished = false;
    qint64 m_videoBytes = 0;
    qint64 m_framesSent = 0;
    qint64 m_keyFrames = 0;
    qint64 m_soundPackets = 0;

    struct SentPing
    {
        quint32 sequence;
        qint64 written;    // m_written when the ping was written
        qint64 frameBytes; // as sendPing() was given
    };
    RateController m_rate;
    QTimer* m_pingTimer;
    QTimer* m_retryTimer; // submits the screen again once a skipped frame's bytes went out
    QElapsedTimer m_clock;
    std::deque<SentPing> m_pings;
    quint32 m_pingSequence = 0;
    quint32 m_reportTicks = 0;
    qint64 m_written = 0;     // every byte written to the socket
    qint64 m_delivered = 0;   // of those, the ones a pong showed to have arrived
    qint64 m_lastPongMs = -1; // m_clock's time of the last pong of a ping of ours
    qint64 m_lastWriteMs = 0; // m_clock's time of the last write
    qint64 m_pingsSent = 0;
    LinkCapacity m_capacity;
    quint32 m_frameStartSequence = 0; // the ping before the last frame whose pong arrived
    qint64 m_frameStartUs = -1;       // and when, m_clock's
    int m_reportedKbps = 0;
    qint64 m_reportedMs = 0;
    bool m_skippedUrgent = false; // a skipped frame answered input
    qint64 m_unsentPeak = 0;
    qint64 m_framesSkipped = 0;
};
