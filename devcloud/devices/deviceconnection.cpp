#include "devices/deviceconnection.h"

#include "devices/devicelog.h"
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

DeviceConnection::DeviceConnection(QTcpSocket* socket, QObject* parent)
    : QObject(parent), m_socket(socket), m_handshakeTimer(new QTimer(this))
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &DeviceConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &DeviceConnection::onDisconnected);
    m_handshakeTimer->setSingleShot(true);
    connect(m_handshakeTimer, &QTimer::timeout, this, [this] {
        qCInfo(lcDevices) << "no hello in time from" << m_socket->peerAddress().toString();
        close(swwire::kCloseGoingAway);
    });
    m_handshakeTimer->start(kHandshakeTimeoutMs);
}

DeviceConnection::~DeviceConnection()
{
    // The socket goes with this object; its last signals must not reach a half-destroyed one.
    disconnect(m_socket, nullptr, this, nullptr);
}

void DeviceConnection::accept(int rotation)
{
    if (m_state != State::AwaitingHello)
        return;
    m_handshakeTimer->stop();
    m_state = State::LoggedIn;
    swwire::Accept accept;
    accept.width = kScreenWidth;
    accept.height = kScreenHeight;
    accept.rotation = uint8_t(rotation & 3);
    send(accept);
    m_encoder = new StreamEncoder(this);
    connect(m_encoder, &StreamEncoder::packetReady, this, &DeviceConnection::onPacket);
    setLevel(m_requestedLevel);
    m_needKeyFrame = true;
    m_wantsFrame = true;
}

void DeviceConnection::refuse(swwire::RefuseReason reason, const QString& message)
{
    if (m_state != State::AwaitingHello)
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

void DeviceConnection::shutDown()
{
    m_state = State::Closing;
    m_socket->disconnectFromHost();
    // A peer that stops reading would keep the unsent bytes, and this connection, forever.
    QTimer::singleShot(kCloseTimeoutMs, this, [this] {
        if (m_finished)
            return;
        m_socket->abort();
        finish();
    });
}

void DeviceConnection::submitFrame(const QImage& frame, qint64 timestampUs)
{
    if (!isStreaming() || !m_encoder)
        return;
    if (m_socket->bytesToWrite() > kMaxPendingBytes) {
        m_needKeyFrame = true;
        return;
    }
    m_encoder->submit(frame, timestampUs, m_needKeyFrame);
    m_needKeyFrame = false;
    m_wantsFrame = false;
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

void DeviceConnection::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    if (m_state == State::Closing || bytes.isEmpty())
        return;
    std::vector<swwire::Message> messages;
    const swwire::DecodeError error =
        m_decoder.feed(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), messages);
    for (const swwire::Message& message : messages) {
        if (m_state == State::Closing)
            return;
        handle(message);
    }
    if (error != swwire::DecodeError::None && m_state != State::Closing)
        protocolError(error);
}

void DeviceConnection::onDisconnected()
{
    finish();
}

void DeviceConnection::handle(const swwire::Message& message)
{
    if (const auto* ping = std::get_if<swwire::Ping>(&message)) {
        send(swwire::Pong{ping->sequence, ping->timeUs});
        return;
    }
    if (std::holds_alternative<swwire::Close>(message)) {
        shutDown();
        return;
    }
    if (m_state == State::AwaitingHello) {
        if (const auto* hello = std::get_if<swwire::Hello>(&message)) {
            handleHello(*hello);
            return;
        }
        qCInfo(lcDevices) << "message before the hello:"
                          << swwire::messageTypeName(uint8_t(swwire::messageType(message)));
        protocolError(swwire::DecodeError::MalformedPayload);
        return;
    }

    switch (swwire::messageType(message)) {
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
    default:
        qCInfo(lcDevices) << "unexpected message from the client:"
                          << swwire::messageTypeName(uint8_t(swwire::messageType(message)));
        protocolError(swwire::DecodeError::MalformedPayload);
        return;
    }
}

void DeviceConnection::handleHello(const swwire::Hello& hello)
{
    m_castMode = hello.castMode;
    m_requestedLevel = hello.level;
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
    if (level == m_level)
        return;
    m_level = level;
    m_encoder->setLevel(level.width, level.height, int(level.bitrateKbps), level.fps);
    send(swwire::PlayInfo{level});
    m_needKeyFrame = true;
    m_wantsFrame = true;
    emit streamChanged();
    emit frameWanted();
}

void DeviceConnection::onPacket(const QByteArray& data, bool keyFrame, quint64 timestampUs, int width,
                                int height)
{
    Q_UNUSED(width)
    Q_UNUSED(height)
    if (!isStreaming() || data.isEmpty())
        return;
    swwire::Video video;
    video.timestampUs = timestampUs;
    video.keyFrame = keyFrame;
    video.data.assign(data.constBegin(), data.constEnd());
    if (!send(video))
        return;
    m_videoBytes += data.size();
    ++m_framesSent;
    if (keyFrame)
        ++m_keyFrames;
}

bool DeviceConnection::send(const swwire::Message& message)
{
    std::vector<uint8_t> bytes;
    if (!swwire::encodeInto(message, bytes)) {
        qCWarning(lcDevices) << "cannot encode a"
                             << swwire::messageTypeName(uint8_t(swwire::messageType(message))) << "message";
        return false;
    }
    return m_socket->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
           qint64(bytes.size());
}

void DeviceConnection::protocolError(swwire::DecodeError error)
{
    qCInfo(lcDevices) << "protocol error from" << m_socket->peerAddress().toString() << ":"
                      << swwire::decodeErrorName(error);
    close(uint16_t(swwire::kCloseProtocolError + uint16_t(error)));
}

void DeviceConnection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_state = State::Closing;
    m_handshakeTimer->stop();
    emit closed(this);
}
