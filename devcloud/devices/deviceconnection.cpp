#include "devices/deviceconnection.h"

#include "devices/devicelog.h"
#include "devices/filereceiver.h"
#include "devices/soundstream.h"
#include "devices/streamencoder.h"
#include "swplay/wire/encoder.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 1280;
constexpr int kTileFps = 5;
const swwire::StreamLevel kDefaultLevel{kScreenWidth, kScreenHeight, 4096, 25};

swwire::StreamLevel clampLevel(const swwire::StreamLevel& requested)
{
    if (requested.width == 0 || requested.height == 0 || requested.fps == 0)
        return kDefaultLevel;
    swwire::StreamLevel level;
    level.width = uint16_t(qBound(16, int(requested.width), kScreenWidth) & ~1);
    level.height = uint16_t(qBound(16, int(requested.height), kScreenHeight) & ~1);
    level.bitrateKbps = qBound(32u, requested.bitrateKbps == 0 ? 1024u : requested.bitrateKbps, 50000u);
    level.fps = uint16_t(qBound(1, int(requested.fps), 60));
    return level;
}
} // namespace

DeviceConnection::DeviceConnection(QTcpSocket* socket, quint64 id, qint64 maxWriteBytes,
                                   std::function<void()> onFinished, QObject* parent)
    : QObject(parent), m_socket(socket), m_handshakeTimer(new QTimer(this)), m_id(id),
      m_maxWriteBytes(maxWriteBytes), m_onFinished(std::move(onFinished)),
      m_peer(socket->peerAddress().toString())
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Qt stops taking bytes from the kernel past this, so a flooding peer meets TCP flow control.
    m_socket->setReadBufferSize(4 * kReadChunkBytes);
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &DeviceConnection::scheduleRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &DeviceConnection::onDisconnected);
    m_handshakeTimer->setSingleShot(true);
    connect(m_handshakeTimer, &QTimer::timeout, this, [this] {
        qCInfo(lcDevices) << "no login in time from" << m_peer;
        close(swwire::kCloseGoingAway);
    });
    m_handshakeTimer->start(kHandshakeTimeoutMs);
}

DeviceConnection::~DeviceConnection()
{
    // The socket goes with this object; its last signals must not reach a half-destroyed one.
    disconnect(m_socket, nullptr, this, nullptr);
    if (m_onFinished)
        m_onFinished();
}

void DeviceConnection::setDownloads(const QString& folder, qint64 maxBytes)
{
    m_files = std::make_unique<FileReceiver>(folder, maxBytes);
}

void DeviceConnection::accept(int rotation)
{
    if (m_state != State::AwaitingLogin)
        return;
    m_handshakeTimer->stop();
    m_state = State::LoggedIn;
    swwire::Accept accept;
    accept.width = kScreenWidth;
    accept.height = kScreenHeight;
    accept.rotation = uint8_t(rotation & 3);
    accept.features = uint8_t((m_files ? swwire::kFeatureFileTransfer : 0) | swwire::kFeatureClipboard |
                              swwire::kFeatureDeviceSound);
    send(accept);
    m_encoder = new StreamEncoder(this);
    connect(m_encoder, &StreamEncoder::packetReady, this, &DeviceConnection::onPacket);
    setLevel(m_requestedLevel);
    m_needKeyFrame = true;
    m_wantsFrame = true;
    // What came after the hello, then whatever the socket holds.
    std::vector<swwire::Message> held;
    held.swap(m_held);
    handleAll(held);
    if (m_heldError != swwire::DecodeError::None && m_state != State::Closing)
        protocolError(m_heldError);
    scheduleRead();
}

void DeviceConnection::refuse(swwire::RefuseReason reason, const QString& message)
{
    if (m_state != State::AwaitingLogin && m_state != State::AwaitingHello)
        return;
    swwire::Refuse refuse;
    refuse.reason = uint16_t(reason);
    refuse.message = message.toUtf8().left(int(swwire::kMaxShortText)).toStdString();
    if (!send(refuse)) {
        refuse.message.clear();
        send(refuse);
    }
    shutDown();
}

void DeviceConnection::close(uint16_t reason)
{
    if (m_state == State::Closing || m_finished)
        return;
    send(swwire::Close{reason});
    shutDown();
}

void DeviceConnection::abort()
{
    if (m_finished)
        return;
    m_state = State::Closing;
    m_socket->abort();
    finish();
}

void DeviceConnection::shutDown()
{
    m_state = State::Closing;
    m_held.clear();
    m_socket->disconnectFromHost();
    // A peer that stops reading would keep the unsent bytes, and this connection, forever.
    QTimer::singleShot(kCloseTimeoutMs, this, [this] {
        if (m_finished)
            return;
        m_socket->abort();
        finish();
    });
}

void DeviceConnection::submitFrame(const QImage& frame, qint64 timestampUs, const QRect& damage, bool urgent)
{
    if (!isStreaming() || !m_encoder || m_socket->bytesToWrite() > kMaxPendingBytes) {
        m_needKeyFrame = true;
        m_damageLost = true;
        return;
    }
    m_encoder->submit(frame, timestampUs, m_damageLost ? frame.rect() : damage, m_needKeyFrame, urgent);
    m_needKeyFrame = false;
    m_damageLost = false;
    m_wantsFrame = false;
}

void DeviceConnection::playSound(ToneSynth::Cue cue, qint64 timestampUs)
{
    if (m_sound && isLoggedIn())
        m_sound->play(cue, timestampUs);
}

void DeviceConnection::setSound(bool on)
{
    // A client whose hello did not announce sound gets none, whatever it asks.
    if ((m_clientFeatures & swwire::kFeatureDeviceSound) == 0 || on == (m_sound != nullptr))
        return;
    if (!on) {
        m_sound.reset();
        return;
    }
    m_sound = std::make_unique<SoundStream>();
    connect(m_sound.get(), &SoundStream::packetReady, this, &DeviceConnection::onSoundPacket);
    sendFeatureMessage(swwire::kFeatureDeviceSound, SoundStream::format());
}

void DeviceConnection::onSoundPacket(const QByteArray& data, quint32 sequence, quint64 timestampUs)
{
    // A client that does not keep up loses sound before it loses pictures.
    if (!m_sound || !isLoggedIn() || m_socket->bytesToWrite() > kMaxPendingBytes)
        return;
    swwire::SoundPacket packet;
    packet.sequence = sequence;
    packet.timestampUs = timestampUs;
    packet.data.assign(data.constBegin(), data.constEnd());
    if (sendFeatureMessage(swwire::kFeatureDeviceSound, packet))
        ++m_soundPackets;
}

void DeviceConnection::sendRotation(int rotation)
{
    if (isLoggedIn())
        send(swwire::Rotation{uint8_t(rotation & 3)});
}

void DeviceConnection::sendSensorRequest(int sensorType, bool on, int width, int height)
{
    if (isLoggedIn())
        send(swwire::SensorRequest{sensorType, on ? 1 : 0, width, height});
}

bool DeviceConnection::sendFeatureMessage(uint8_t feature, const swwire::Message& message)
{
    if (!isLoggedIn() || (m_clientFeatures & feature) == 0)
        return false;
    return send(message);
}

void DeviceConnection::sendClipboard(const QByteArray& utf8)
{
    sendFeatureMessage(swwire::kFeatureClipboard, swwire::ClipboardText{utf8.toStdString()});
}

void DeviceConnection::scheduleRead()
{
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &DeviceConnection::onReadyRead, Qt::QueuedConnection);
}

void DeviceConnection::onReadyRead()
{
    m_readScheduled = false;
    // Nothing is read while the login is decided, nor once closing.
    if (m_state == State::AwaitingLogin || m_state == State::Closing)
        return;
    if (m_inbox.empty() && m_inboxError == swwire::DecodeError::None) {
        const QByteArray bytes = m_socket->read(kReadChunkBytes);
        if (bytes.isEmpty())
            return;
        std::vector<swwire::Message> messages;
        m_inboxError = m_decoder.feed(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                      size_t(bytes.size()), messages);
        m_inbox.insert(m_inbox.end(), std::make_move_iterator(messages.begin()),
                       std::make_move_iterator(messages.end()));
    }
    // A flood of small messages gets its turns like a flood of bytes: the device's other
    // connections, and the other devices of its thread, go in between.
    const auto end = m_inbox.begin() + long(std::min(m_inbox.size(), size_t(kMaxMessagesPerTurn)));
    std::vector<swwire::Message> turn(std::make_move_iterator(m_inbox.begin()), std::make_move_iterator(end));
    m_inbox.erase(m_inbox.begin(), end);
    handleAll(turn);
    if (m_state == State::AwaitingLogin) {
        m_held.insert(m_held.end(), std::make_move_iterator(m_inbox.begin()),
                      std::make_move_iterator(m_inbox.end()));
        m_inbox.clear();
    }
    if (m_inbox.empty() && m_inboxError != swwire::DecodeError::None) {
        const swwire::DecodeError error = m_inboxError;
        m_inboxError = swwire::DecodeError::None;
        if (m_state == State::AwaitingLogin)
            m_heldError = error;
        else if (m_state != State::Closing)
            protocolError(error);
    }
    if (!m_inbox.empty() || m_socket->bytesAvailable() > 0)
        scheduleRead();
}

void DeviceConnection::handleAll(std::vector<swwire::Message>& messages)
{
    for (size_t i = 0; i < messages.size(); ++i) {
        if (m_state == State::Closing)
            return;
        if (m_state == State::AwaitingLogin) {
            m_held.insert(m_held.end(), std::make_move_iterator(messages.begin() + long(i)),
                          std::make_move_iterator(messages.end()));
            return;
        }
        handle(messages[i]);
    }
}

void DeviceConnection::onDisconnected()
{
    finish();
}

void DeviceConnection::handle(const swwire::Message& message)
{
    if (std::holds_alternative<swwire::Close>(message)) {
        shutDown();
        return;
    }
    if (m_state == State::AwaitingHello) {
        if (const auto* hello = std::get_if<swwire::Hello>(&message)) {
            handleHello(*hello);
            return;
        }
        qCInfo(lcDevices) << "message before the hello from" << m_peer << ":"
                          << swwire::messageTypeName(uint8_t(swwire::messageType(message)));
        protocolError(swwire::DecodeError::MalformedPayload);
        return;
    }

    switch (swwire::messageType(message)) {
    case swwire::MessageType::Ping: {
        const auto& ping = std::get<swwire::Ping>(message);
        send(swwire::Pong{ping.sequence, ping.timeUs});
        return;
    }
    case swwire::MessageType::Touch:
    case swwire::MessageType::Key:
    case swwire::MessageType::Text:
    case swwire::MessageType::Picture:
    case swwire::MessageType::Audio:
        emit inputReceived(message);
        return;
    case swwire::MessageType::ScreenCast: {
        const int mode = std::get<swwire::ScreenCast>(message).mode;
        const int previous = m_castMode;
        m_castMode = mode;
        if (mode == 0)
            m_encoder->pause();
        setLevel(m_requestedLevel);
        if (previous == 0 && mode != 0) {
            m_needKeyFrame = true;
            m_wantsFrame = true;
            emit frameWanted();
        }
        emit streamChanged();
        return;
    }
    case swwire::MessageType::VideoLevel:
        setLevel(std::get<swwire::VideoLevel>(message).level);
        return;
    case swwire::MessageType::KeyFrameRequest:
        m_needKeyFrame = true;
        m_wantsFrame = true;
        emit frameWanted();
        return;
    case swwire::MessageType::Pong:
        return;
    case swwire::MessageType::SoundControl:
        setSound(std::get<swwire::SoundControl>(message).on);
        return;
    case swwire::MessageType::FileBegin:
    case swwire::MessageType::FilePiece:
    case swwire::MessageType::FileEnd:
    case swwire::MessageType::FileCancel:
        if (m_files) {
            handleFile(message);
            return;
        }
        break;
    default:
        break;
    }
    qCInfo(lcDevices) << "unexpected message from" << m_peer << ":"
                      << swwire::messageTypeName(uint8_t(swwire::messageType(message)));
    protocolError(swwire::DecodeError::MalformedPayload);
}

void DeviceConnection::handleFile(const swwire::Message& message)
{
    std::optional<swwire::FileAnswer> answer;
    if (const auto* begin = std::get_if<swwire::FileBegin>(&message))
        answer = m_files->begin(*begin);
    else if (const auto* piece = std::get_if<swwire::FilePiece>(&message))
        answer = m_files->piece(*piece);
    else if (const auto* end = std::get_if<swwire::FileEnd>(&message))
        answer = m_files->end(*end);
    else
        m_files->cancel(std::get<swwire::FileCancel>(message));
    if (!answer)
        return;
    send(*answer);
    if (answer->status == uint8_t(swwire::FileStatus::Stored))
        emit fileStored(QString::fromStdString(answer->message));
}

void DeviceConnection::handleHello(const swwire::Hello& hello)
{
    m_castMode = hello.castMode;
    m_clientFeatures = hello.features;
    m_requestedLevel = hello.level;
    m_sessionId = QString::fromStdString(hello.sessionId);
    m_state = State::AwaitingLogin;
    if (hello.version != swwire::kProtocolVersion) {
        refuse(swwire::RefuseReason::VersionMismatch,
               QStringLiteral("protocol version %1 is not supported").arg(hello.version));
        return;
    }
    emit helloReceived(this, hello);
}

void DeviceConnection::setLevel(const swwire::StreamLevel& requested)
{
    m_requestedLevel = requested;
    swwire::StreamLevel level = clampLevel(requested);
    if (m_castMode == 1)
        level.fps = uint16_t(qMin(int(level.fps), kTileFps));
    if (m_state != State::LoggedIn)
        return;
    const bool capped = m_castMode == 1;
    if (level == m_level && capped == m_levelCapped)
        return;
    m_level = level;
    m_levelCapped = capped;
    m_encoder->setLevel(level.width, level.height, int(level.bitrateKbps), level.fps, capped);
    send(swwire::PlayInfo{level});
    m_levelStarted = false;
    m_needKeyFrame = true;
    m_wantsFrame = true;
    emit streamChanged();
    emit frameWanted();
}

void DeviceConnection::onPacket(const QByteArray& data, bool keyFrame, quint64 timestampUs, int width,
                                int height)
{
    if (!isStreaming() || data.isEmpty())
        return;
    // Packets the encoder's thread made at the previous level may still be queued: after a PlayInfo
    // the client gets the new stream only, from its first key frame on.
    if (!m_levelStarted) {
        if (!keyFrame || width != int(m_level.width) || height != int(m_level.height))
            return;
        m_levelStarted = true;
    }
    swwire::Video video;
    video.timestampUs = timestampUs;
    video.keyFrame = keyFrame;
    video.data.assign(data.constBegin(), data.constEnd());
    if (!send(video))
        return;
    // Into the kernel now rather than when the event loop next polls the socket.
    m_socket->flush();
    m_videoBytes += data.size();
    ++m_framesSent;
    if (keyFrame)
        ++m_keyFrames;
}

bool DeviceConnection::send(const swwire::Message& message)
{
    if (m_finished)
        return false;
    std::vector<uint8_t> bytes;
    if (!swwire::encodeInto(message, bytes)) {
        qCWarning(lcDevices) << "cannot encode a"
                             << swwire::messageTypeName(uint8_t(swwire::messageType(message))) << "message";
        return false;
    }
    if (m_socket->bytesToWrite() + qint64(bytes.size()) > m_maxWriteBytes) {
        qCInfo(lcDevices) << m_peer << "does not read what it is sent; connection cut";
        abort();
        return false;
    }
    return m_socket->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
           qint64(bytes.size());
}

void DeviceConnection::protocolError(swwire::DecodeError error)
{
    qCInfo(lcDevices) << "protocol error from" << m_peer << ":" << swwire::decodeErrorName(error);
    close(uint16_t(swwire::kCloseProtocolError + uint16_t(error)));
}

void DeviceConnection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_state = State::Closing;
    m_held.clear();
    m_files.reset(); // an unfinished file leaves nothing behind
    m_sound.reset();
    m_handshakeTimer->stop();
    if (m_onFinished) {
        m_onFinished();
        m_onFinished = nullptr;
    }
    emit closed(this);
}
