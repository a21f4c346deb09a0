/*
 * Serves one client of a simulated device over TCP, from its hello through the login decision to
 * streaming and closing. Bytes read in turns become messages that handle() dispatches by state;
 * input leaves as signals, while answers, pictures and sound go out through send(). Frames given
 * to submitFrame() pass through the encoder and come back in onPacket(), where pings sent around
 * them measure the link; the results set the bitrate and decide which frames are skipped.
 * helloReceived has to be answered with accept() or refuse() before the handshake timer runs out.
 * Closing ends in finish(), which takes effect once.
 */
#include "devices/deviceconnection.h"

#include "devices/devicelog.h"
#include "devices/filereceiver.h"
#include "devices/socketqueue.h"
#include "devices/soundstream.h"
#include "devices/streamencoder.h"
#include "swplay/wire/encoder.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

namespace {
constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 1280;
const swwire::StreamLevel kDefaultLevel{kScreenWidth, kScreenHeight, 4096, 25};

// A zero width, height or frame rate discards the whole request for the default level. Otherwise
// each value is clamped on its own, sides are rounded down to even numbers, and a bitrate of 0
// means 1024: 405 x 721 at 0 kbit/s becomes 404 x 720 at 1024.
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
      m_peer(socket->peerAddress().toString()), m_pingTimer(new QTimer(this)), m_retryTimer(new QTimer(this))
{
    // Started first, as the times kept in this class are counted from it.
    m_clock.start();
    connect(m_pingTimer, &QTimer::timeout, this, &DeviceConnection::onPingTimer);
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(2);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        if (!m_wantsFrame)
            return;
        // The same conditions as in submitFrame(). While one of them holds, the timer re-arms
        // itself every 2 ms; once the link has room, a fresh frame is asked for instead of an old
        // one being stored.
        if (unsentBytes() > unsentBound() || pathFull() || m_rate.wantsSkip(m_clock.elapsed()))
            m_retryTimer->start();
        else
            emit frameWanted();
    });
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
    // Runs until accept() or finish() stops it, so the limit covers both the wait for the hello
    // and the login decision.
    m_handshakeTimer->start(kHandshakeTimeoutMs);
}

DeviceConnection::~DeviceConnection()
{
    // The socket goes with this object; its last signals must not reach a half-destroyed one.
    disconnect(m_socket, nullptr, this, nullptr);
    // Null once finish() has run, so the callback is called once, whether the connection ended
    // first or the object was deleted.
    if (m_onFinished)
        m_onFinished();
}

// Has to come before accept(), which announces file transfer only if a receiver exists. Without
// one, file messages are treated as protocol errors.
void DeviceConnection::setDownloads(const QString& folder, qint64 maxBytes)
{
    m_files = std::make_unique<FileReceiver>(folder, maxBytes);
}

void DeviceConnection::accept(int rotation)
{
    if (m_state != State::AwaitingLogin)
        return;
    m_handshakeTimer->stop();
    // Set before the calls below: setLevel(), schedulePings() and the rate control all do nothing
    // for a connection that is not logged in.
    m_state = State::LoggedIn;
    swwire::Accept accept;
    accept.width = kScreenWidth;
    accept.height = kScreenHeight;
    // Keeps the two low bits, so the value stays within 0..3: 5 goes out as 1.
    accept.rotation = uint8_t(rotation & 3);
    accept.features = uint8_t((m_files ? swwire::kFeatureFileTransfer : 0) | swwire::kFeatureClipboard |
                              swwire::kFeatureDeviceSound | swwire::kFeatureLinkReport);
    send(accept);
    socketqueue::setSendLowWater(m_socket->socketDescriptor(), kSendLowWater);
    m_encoder = new StreamEncoder(this);
    connect(m_encoder, &StreamEncoder::packetReady, this, &DeviceConnection::onPacket);
    // Applies the level the hello asked for, which handleHello() could only remember. It needs the
    // encoder, and its PlayInfo must follow the Accept.
    setLevel(m_requestedLevel);
    schedulePings();
    m_needKeyFrame = true;
    m_wantsFrame = true;
    // What came after the hello, then whatever the socket holds.
    std::vector<swwire::Message> held;
    // Taken out of the member first, because a message handled below may close the connection, and
    // that clears m_held.
    held.swap(m_held);
    handleAll(held);
    // A decoding error found during the login counts only now, after the valid messages that came
    // before it.
    if (m_heldError != swwire::DecodeError::None && m_state != State::Closing)
        protocolError(m_heldError);
    // Bytes that arrived during the login were left in the socket, and it may not signal them
    // again.
    scheduleRead();
}

void DeviceConnection::refuse(swwire::RefuseReason reason, const QString& message)
{
    if (m_state != State::AwaitingLogin && m_state != State::AwaitingHello)
        return;
    swwire::Refuse refuse;
    refuse.reason = uint16_t(reason);
    // The cut is made in bytes and can split a UTF-8 character. If the message cannot be sent, the
    // reason goes out once more without its text.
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
    // Set before the socket is aborted, since that can emit disconnected at once and enter
    // finish() from there; the call below then does nothing.
    m_state = State::Closing;
    m_socket->abort();
    finish();
}

// Ends the connection gently: disconnectFromHost() still sends what is buffered, so a Close or
// Refuse written just before gets out. finish() follows from the disconnected signal, or from the
// timer if that does not come.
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
    // Nothing is streamed, or far too much waits already. The stream then resumes with a key frame
    // over the whole picture instead of building on what the client may lack.
    if (!isStreaming() || !m_encoder || m_socket->bytesToWrite() > kMaxPendingBytes) {
        m_needKeyFrame = true;
        m_damageLost = true;
        return;
    }
    // Under rate control a frame is dropped before it is encoded, so unlike above no key frame is
    // needed afterwards.
    const bool full = isRateControlled() && (unsentBytes() > unsentBound() || pathFull());
    if (full || (isRateControlled() && m_rate.wantsSkip(m_clock.elapsed()))) {
        // The link cannot take this frame: it is not encoded, so the stream's references stay whole;
        // nor are refinement frames of the last one.
        m_encoder->pause();
        // The skipped frame's changes are not in the next frame's damage, so that one is submitted
        // with its full rectangle.
        m_damageLost = true;
        // Urgency outlives the skip: the next frame that goes out is treated as urgent even if it
        // was not offered as such.
        m_skippedUrgent = m_skippedUrgent || urgent;
        m_wantsFrame = true;
        ++m_framesSkipped;
        qCDebug(lcDeviceFrames) << "frame skipped:" << unsentBytes() << "unsent," << inFlightBytes()
                                << "in flight of" << inFlightBound() << (urgent ? "(urgent)" : "");
        // Only a full queue is reported to the rate controller; a skip it asked for itself is no
        // news to it.
        if (full)
            m_rate.onSkipped();
        if (!m_retryTimer->isActive())
            m_retryTimer->start();
        return;
    }
    // The flags carried over from skipped frames are spent here and cleared only after the encoder
    // has been given the frame.
    m_encoder->submit(frame, timestampUs, m_damageLost ? frame.rect() : damage, m_needKeyFrame,
                      urgent || m_skippedUrgent);
    m_needKeyFrame = false;
    m_damageLost = false;
    m_wantsFrame = false;
    m_skippedUrgent = false;
}

// bytesToWrite() covers Qt's buffer only; what the socket's own queue still holds is added to it.
qint64 DeviceConnection::unsentBytes() const
{
    return m_socket->bytesToWrite() + socketqueue::unsentBytes(m_socket->socketDescriptor());
}

qint64 DeviceConnection::unsentBound() const
{
    const qint64 bytesPerSecond = qint64(videoRateKbps()) * 1000 / 8;
    // The bound is the larger of two frames and a tenth of a second, with a fixed floor. At 4096
    // kbit/s and 25 fps that is 40960 against 51200 bytes, so the tenth counts; below 20 fps the
    // two frames do.
    const qint64 twoFrames = 2 * bytesPerSecond / qMax(1, int(m_level.fps));
    return qMax(kMinUnsentBound, qMax(twoFrames, bytesPerSecond / 10));
}

bool DeviceConnection::pathFull() const
{
    // Only while the client answers pings: one that does not (or not any more) gives no measure.
    return m_lastPongMs >= 0 && m_clock.elapsed() - m_lastPongMs < kPongSilenceMs &&
           inFlightBytes() > inFlightBound();
}

qint64 DeviceConnection::inFlightBound() const
{
    // What the path holds at the rate over a round trip and a frame interval of slack (each
    // frame's arrival is known from the ping behind it), and the frame about to go; at the link's
    // rate where that is less (it just narrowed: what is on the way must leave at that rate).
    const int capacityKbps = m_capacity.recentKbps();
    const int kbps = capacityKbps > 0 ? qMin(videoRateKbps(), capacityKbps) : videoRateKbps();
    // A queue the stream did not make (a download) holds the stream's bytes on the way as long.
    const qint64 bytesPerSecond = qint64(kbps) * 1000 / 8;
    const int frameMs = 1000 / qMax(1, int(m_level.fps));
    // At 2000 kbit/s, 25 fps, a base round trip of 50 ms and no foreign queue, the span is 90 ms.
    // With another 40 ms for the next frame, 250000 bytes a second give 32500 bytes, unless
    // unsentBound() is higher.
    const qint64 spanMs = m_rate.baseRttMs() + m_rate.foreignQueueMs() + frameMs;
    return qMax(unsentBound(), bytesPerSecond * (spanMs + frameMs) / 1000);
}

// Makes urgent frames coarser when an average frame would take longer than kUrgentCrossMs to cross
// the link. Each doubling of that time adds kQpStepsPerHalving: four times the limit gives log2(4)
// = 2, so twice the step, up to kMaxUrgentQpOffset. At or below the limit nothing is added.
int DeviceConnection::urgentQpOffset() const
{
    const qint64 frameBytes = qint64(videoRateKbps()) * 1000 / 8 / qMax(1, int(m_level.fps));
    const double crossMs = m_capacity.crossingMs(frameBytes);
    if (crossMs <= kUrgentCrossMs)
        return 0;
    return qMin(kMaxUrgentQpOffset,
                int(std::lround(kQpStepsPerHalving * std::log2(crossMs / kUrgentCrossMs))));
}

int DeviceConnection::videoRateKbps() const
{
    if (!isRateControlled())
        return int(m_level.bitrateKbps);
    const int kbps = qMin(m_rate.targetKbps(), int(m_level.bitrateKbps));
    const int capacityKbps = m_capacity.kbps();
    if (capacityKbps <= 0)
        return kbps;
    const int frameMs = 1000 / qMax(1, int(m_level.fps));
    // Limits a frame to about kFrameCrossMs of link time. At 25 fps the interval is 40 ms, so the
    // stream gets kFrameCrossMs / 40 of the capacity. That share does not fall below kMinKbps, but
    // a lower target or level still wins.
    return qMin(kbps, qMax(RateController::kMinKbps, int(qint64(capacityKbps) * kFrameCrossMs / frameMs)));
}

// Depends on the cast mode and the level, both of which the client can change at any time.
// schedulePings() therefore has to follow each change, to switch the timer between its two uses.
bool DeviceConnection::isRateControlled() const
{
    return isLoggedIn() && m_castMode == 3 && m_level.fps > kTileFps;
}

void DeviceConnection::schedulePings()
{
    if (!isLoggedIn() || m_finished)
        return;
    if (isRateControlled()) {
        // A repeating timer that already runs is left alone; restarting it at each level change
        // would keep putting off the next ping.
        if (m_pingTimer->isSingleShot() || !m_pingTimer->isActive()) {
            m_pingTimer->setSingleShot(false);
            m_pingTimer->start(RateController::kPingIntervalMs);
        }
        return;
    }
    // A client that saw pings counts on them as a sign of life, but any bytes are one: frames that
    // flow need none. The timer wakes when the stream would pass kKeepAliveMs without a write.
    const qint64 idleMs = m_clock.elapsed() - m_lastWriteMs;
    m_pingTimer->setSingleShot(true);
    // Waits only for the rest of the interval since the last write. If that has passed already,
    // the delay is 1 ms rather than zero or negative.
    m_pingTimer->start(int(qBound(qint64(1), qint64(kKeepAliveMs) - idleMs, qint64(kKeepAliveMs))));
}

void DeviceConnection::onPingTimer()
{
    if (!isLoggedIn())
        return;
    if (isRateControlled()) {
        // A size of 0 marks a plain round-trip ping, as opposed to the pair that onPacket() sends
        // around a frame.
        sendPing(0);
        if (++m_reportTicks % kLinkReportTicks == 0)
            sendLinkReport();
        return;
    }
    // A coarse timer may wake a little early: that still counts as the interval.
    if (m_clock.elapsed() - m_lastWriteMs >= kKeepAliveMs - kKeepAliveMs / 10)
        sendPing(0);
    schedulePings();
}

void DeviceConnection::sendLinkReport()
{
    swwire::LinkReport report;
    // Clamped to the field's range, as the cast alone would wrap: 65536 ms would be reported as 0.
    report.baseRttMs = uint16_t(qBound(0, m_rate.baseRttMs(), 65535));
    report.queueDelayMs = uint16_t(qBound(0, m_rate.queueDelayMs(), 65535));
    report.linkKbps = uint32_t(qMax(0, m_capacity.kbps()));
    report.targetKbps = uint32_t(qMax(0, videoRateKbps()));
    report.unsentBytes = uint32_t(qBound<qint64>(0, unsentBytes(), 0xffffffff));
    sendFeatureMessage(swwire::kFeatureLinkReport, report);
}

void DeviceConnection::sendPing(qint64 frameBytes)
{
    // A client that stopped answering keeps a bounded list.
    if (m_pings.size() >= 200)
        m_pings.pop_front();
    // Noted before the ping itself is written, so its pong confirms exactly the bytes that went
    // ahead of it.
    const qint64 written = m_written;
    const quint32 sequence = ++m_pingSequence;
    // Remembered only if it was sent. The number is used up either way, so a lost ping leaves a
    // gap that onPong() can notice.
    if (send(swwire::Ping{sequence, quint64(m_clock.nsecsElapsed() / 1000)})) {
        m_pings.push_back({sequence, written, frameBytes});
        ++m_pingsSent;
    }
}

void DeviceConnection::onPong(const swwire::Pong& pong)
{
    // Pongs of the client's own pings are not in the list.
    while (!m_pings.empty() && m_pings.front().sequence != pong.sequence &&
           qint32(pong.sequence - m_pings.front().sequence) > 0)
        m_pings.pop_front();
    if (m_pings.empty() || m_pings.front().sequence != pong.sequence)
        return;
    const SentPing ping = m_pings.front();
    m_pings.pop_front();
    m_delivered = qMax(m_delivered, ping.written);
    m_lastPongMs = m_clock.elapsed();
    const qint64 nowMs = m_clock.elapsed();
    if (!isRateControlled())
        return;
    // First half of a pair: the moment its pong arrives is taken as the start of the frame's
    // crossing.
    if (ping.frameBytes == kBeforeFrame) {
        m_frameStartSequence = ping.sequence;
        m_frameStartUs = m_clock.nsecsElapsed() / 1000;
        return;
    }
    if (ping.frameBytes > 0) {
        // Only directly consecutive pings make a pair; with one half missing nothing is measured.
        // Pongs 20 ms apart around a frame of 25000 bytes speak for a link of 10000 kbit/s.
        if (m_frameStartUs >= 0 && ping.sequence == m_frameStartSequence + 1) {
            m_capacity.addFrame(ping.frameBytes, m_clock.nsecsElapsed() / 1000 - m_frameStartUs);
            m_rate.setLinkCapacity(m_capacity.recentKbps());
            applyRate(false);
        }
        return;
    }
    // Only the timer's pings get this far, so the round-trip estimate is not fed by those placed
    // around frames.
    m_rate.onPong(nowMs, qint64(pong.timeUs / 1000), ping.written, m_written);
    applyRate(false);
}

// The encoder follows each new rate at once, the client's PlayInfo only when the rate has changed
// and 250 ms have passed since the last one. A change held back goes out with a later call,
// because m_reportedKbps still differs. setLevel() forces the message, as the new size has to be
// announced.
void DeviceConnection::applyRate(bool force)
{
    if (!m_encoder)
        return;
    const int kbps = videoRateKbps();
    m_encoder->setBitrate(isRateControlled() ? kbps : 0);
    m_encoder->setUrgentQpOffset(isRateControlled() ? urgentQpOffset() : 0);
    const qint64 nowMs = m_clock.elapsed();
    if (!force && (kbps == m_reportedKbps || nowMs - m_reportedMs < 250))
        return;
    swwire::StreamLevel running = m_level;
    running.bitrateKbps = uint32_t(kbps);
    send(swwire::PlayInfo{running});
    m_reportedKbps = kbps;
    m_reportedMs = nowMs;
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
    // Sent as soon as the stream exists, so the client knows the format before the first packet.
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

// Keeps messages of optional features from clients whose hello did not announce them. False means
// that nothing was sent or that sending failed.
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

// Puts reading off to the event loop and folds repeated signals into one pending call, so a busy
// peer gets one turn at a time.
void DeviceConnection::scheduleRead()
{
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &DeviceConnection::onReadyRead, Qt::QueuedConnection);
}

void DeviceConnection::onReadyRead()
{
    // Cleared before anything else, so that this turn can schedule the next one.
    m_readScheduled = false;
    // Nothing is read while the login is decided, nor once closing.
    if (m_state == State::AwaitingLogin || m_state == State::Closing)
        return;
    // New bytes are read only once the earlier messages are used up and no decoding error waits.
    // The inbox thus holds the messages of one chunk at most, and the rest stays with the socket.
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
    // The hello came in this turn. What is left of the inbox joins the messages handleAll() has
    // already put aside, in the order of arrival.
    if (m_state == State::AwaitingLogin) {
        m_held.insert(m_held.end(), std::make_move_iterator(m_inbox.begin()),
                      std::make_move_iterator(m_inbox.end()));
        m_inbox.clear();
    }
    // The error lies behind the messages decoded before it, so it takes effect only when they have
    // been handled. During a login it is kept for accept().
    if (m_inbox.empty() && m_inboxError != swwire::DecodeError::None) {
        const swwire::DecodeError error = m_inboxError;
        m_inboxError = swwire::DecodeError::None;
        if (m_state == State::AwaitingLogin)
            m_heldError = error;
        else if (m_state != State::Closing)
            protocolError(error);
    }
    // What is already buffered may bring no further readyRead, so the next turn has to be asked
    // for here.
    if (!m_inbox.empty() || m_socket->bytesAvailable() > 0)
        scheduleRead();
}

void DeviceConnection::handleAll(std::vector<swwire::Message>& messages)
{
    for (size_t i = 0; i < messages.size(); ++i) {
        // Looked at before each message, since the one before may have closed the connection or,
        // being the hello, started the login. In the second case this message and all after it are
        // held back.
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
    // Accepted in any state, even before the hello, and answered by closing without a Close in
    // return.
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

    // Reached only when logged in, as handleAll() holds messages back during the login; m_encoder
    // therefore exists. A second hello ends in the default branch as a protocol error.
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
        // The mode affects the level: mode 1 caps the frame rate, so the remembered request is
        // worked out again.
        setLevel(m_requestedLevel);
        // Leaving mode 0 needs its own key frame, because setLevel() returns early when the level
        // has stayed the same.
        if (previous == 0 && mode != 0) {
            m_needKeyFrame = true;
            m_wantsFrame = true;
            emit frameWanted();
        }
        schedulePings();
        emit streamChanged();
        return;
    }
    case swwire::MessageType::VideoLevel:
        setLevel(std::get<swwire::VideoLevel>(message).level);
        schedulePings();
        return;
    case swwire::MessageType::KeyFrameRequest:
        m_needKeyFrame = true;
        m_wantsFrame = true;
        emit frameWanted();
        return;
    case swwire::MessageType::Pong:
        onPong(std::get<swwire::Pong>(message));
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
    // A cancel gets no answer, and the receiver may have none for the other messages either.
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
    // Set before the signal, because a receiver may call accept() or refuse() straight from it and
    // accept() ignores any other state. The hello's fields are stored first for the same reason.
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
    // Remembered as asked for, without the cap of mode 1, so that the full frame rate returns when
    // the mode changes.
    m_requestedLevel = requested;
    swwire::StreamLevel level = clampLevel(requested);
    if (m_castMode == 1)
        level.fps = uint16_t(qMin(int(level.fps), kTileFps));
    // Before the login the request is only remembered; accept() calls again to apply it.
    if (m_state != State::LoggedIn)
        return;
    const bool capped = m_castMode == 1;
    // An unchanged level must not restart the stream, which would cost a key frame.
    if (level == m_level && capped == m_levelCapped)
        return;
    m_level = level;
    m_levelCapped = capped;
    m_rate.setCap(int(level.bitrateKbps));
    m_encoder->setLevel(level.width, level.height, int(level.bitrateKbps), level.fps, capped);
    applyRate(true);
    // From here on onPacket() drops packets until a key frame of the new size arrives.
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
    // Measured before this frame is added, so the peak shows what was already waiting when a frame
    // was ready.
    const qint64 waiting = unsentBytes();
    // The ping before and the one after the frame form the pair that onPong() turns into a
    // crossing time; nothing else may be sent between them.
    if (isRateControlled())
        sendPing(kBeforeFrame);
    if (!send(video))
        return;
    if (isRateControlled())
        sendPing(qint64(data.size()));
    m_unsentPeak = qMax(m_unsentPeak, waiting);
    // Into the kernel now rather than when the event loop next polls the socket.
    m_socket->flush();
    m_videoBytes += data.size();
    ++m_framesSent;
    if (keyFrame)
        ++m_keyFrames;
}

// True only if the whole message was taken into the socket's buffer, not that it has arrived.
// After false the connection may already be finished, as the limit below aborts it.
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
    // Checked before writing, so the buffer never grows beyond m_maxWriteBytes for a peer that
    // stops reading.
    if (m_socket->bytesToWrite() + qint64(bytes.size()) > m_maxWriteBytes) {
        qCInfo(lcDevices) << m_peer << "does not read what it is sent; connection cut";
        abort();
        return false;
    }
    const qint64 written = m_socket->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // write() returns -1 on failure, which must not lower the count that the pings refer to.
    m_written += qMax<qint64>(0, written);
    m_lastWriteMs = m_clock.elapsed();
    return written == qint64(bytes.size());
}

void DeviceConnection::protocolError(swwire::DecodeError error)
{
    qCInfo(lcDevices) << "protocol error from" << m_peer << ":" << swwire::decodeErrorName(error);
    // The error's number is added to a base, so the client can read from the close reason what
    // went wrong.
    close(uint16_t(swwire::kCloseProtocolError + uint16_t(error)));
}

void DeviceConnection::finish()
{
    if (m_finished)
        return;
    // Set before the clean-up and the callbacks, so that a second call made from one of them
    // returns at once.
    m_finished = true;
    m_state = State::Closing;
    m_held.clear();
    m_files.reset(); // an unfinished file leaves nothing behind
    m_sound.reset();
    m_handshakeTimer->stop();
    m_pingTimer->stop();
    m_retryTimer->stop();
    if (m_onFinished) {
        m_onFinished();
        // Cleared so that the destructor does not call it again.
        m_onFinished = nullptr;
    }
    // Comes last, when timers, files and sound are already stopped and the receiver sees the final
    // state.
    emit closed(this);
}
