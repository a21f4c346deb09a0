#include "connection.h"

#include "linkstats.h"
#include "logger.h"
#include "swplay/streamsink.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/wire/decoder.h"
#include "swplay/wire/encoder.h"
#include "tcpsocket.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace swplay {
namespace {

int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t nowMs()
{
    return nowUs() / 1000;
}

swwire::StreamLevel toStreamLevel(const VideoLevel& v)
{
    swwire::StreamLevel level;
    level.width = static_cast<uint16_t>(std::clamp(v.width, 0, 65535));
    level.height = static_cast<uint16_t>(std::clamp(v.height, 0, 65535));
    level.bitrateKbps = static_cast<uint32_t>(std::max(v.bitrateKbps, 0));
    level.fps = static_cast<uint16_t>(std::clamp(v.fps, 0, 65535));
    return level;
}

bool usable(const swwire::StreamLevel& level)
{
    return level.width > 0 && level.height > 0 && level.fps > 0;
}

} // namespace

// State of one TCP connection, owned by the network thread.
struct Connection::Session
{
    TcpSocket socket;
    swwire::Decoder decoder;
    Outbox out{kMaxOutboxBytes};
    bool overflow = false;   // out refused a message: the device is not reading
    int64_t lastWriteMs = 0; // last time out was empty or the socket took bytes
    Phase phase = Phase::AwaitAccept;
    bool reconnect = false;
    int64_t openedMs = 0;
    int64_t acceptedMs = 0;
    int64_t lastReceiveMs = 0;
    int64_t nextPingMs = 0;
    uint32_t pingSequence = 0;
    uint8_t helloCastMode = 3;
    swwire::StreamLevel helloLevel;
    LinkStats stats{0};

    void put(const swwire::Message& message)
    {
        if (!overflow && !out.put(message)) {
            overflow = true;
        }
    }
};

Connection::Connection(int playerId, SWDataSourceListener* listener)
    : m_playerId(playerId), m_listener(listener)
{
}

Connection::~Connection()
{
    stop();
}

void Connection::setLogin(const LoginValues& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_login.host = values.host;
    m_login.port = values.port;
    m_login.userId = values.userId;
    m_login.sessionId = values.sessionId;
    m_login.padCode = values.padCode;
    m_login.loginFlags = values.loginFlags;
    m_hasLogin = true;
}

void Connection::setPlay(const std::string& text, const int32_t values[12])
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_login.playText = text;
    std::copy(values, values + 12, m_login.playValues);
}

void Connection::setBusinessType(int32_t type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_login.businessType = type;
}

bool Connection::hasLogin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasLogin;
}

void Connection::setLevels(const std::vector<VideoLevel>& levels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_levels = levels;
    m_auto.setTable(levels);
    if (m_row >= static_cast<int>(levels.size())) {
        m_row = 0;
    }
}

int Connection::levelCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_levels.size());
}

swwire::StreamLevel Connection::wantedLevelLocked() const
{
    if (m_fixed) {
        return m_fixedLevel;
    }
    const int row = m_row > 0 ? m_row : m_auto.row();
    if (row > 0 && row < static_cast<int>(m_levels.size())) {
        return toStreamLevel(m_levels[static_cast<size_t>(row)]);
    }
    return swwire::StreamLevel{};
}

bool Connection::selectRow(int row)
{
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (row < 0 || (row > 0 && row >= static_cast<int>(m_levels.size()))) {
            return false;
        }
        m_fixed = false;
        m_row = row;
        if (row == 0) {
            m_auto.reset();
        }
        const swwire::StreamLevel level = wantedLevelLocked();
        if (usable(level)) {
            swwire::encodeInto(swwire::VideoLevel{level}, bytes);
            swwire::encodeInto(swwire::KeyFrameRequest{uint8_t(swwire::KeyFrameReason::LevelChange)}, bytes);
            m_sendQueue.push(std::move(bytes)); // dropped while not logged in: the hello carries it
        }
    }
    m_wake.wake();
    return true;
}

void Connection::selectFixed(const swwire::StreamLevel& level)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fixed = true;
        m_fixedLevel = level;
        std::vector<uint8_t> bytes;
        swwire::encodeInto(swwire::VideoLevel{level}, bytes);
        swwire::encodeInto(swwire::KeyFrameRequest{uint8_t(swwire::KeyFrameReason::LevelChange)}, bytes);
        m_sendQueue.push(std::move(bytes));
    }
    m_wake.wake();
}

void Connection::streamSize(int& width, int& height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    swwire::StreamLevel level = m_running;
    if (level.width == 0 || level.height == 0) {
        level = wantedLevelLocked();
    }
    width = level.width;
    height = level.height;
}

void Connection::setCastMode(uint8_t mode)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool resume = m_castMode == 0 && mode != 0;
        m_castMode = mode;
        std::vector<uint8_t> bytes;
        swwire::encodeInto(swwire::ScreenCast{mode}, bytes);
        if (resume) {
            swwire::encodeInto(swwire::KeyFrameRequest{uint8_t(swwire::KeyFrameReason::Resume)}, bytes);
        }
        m_sendQueue.push(std::move(bytes));
    }
    m_wake.wake();
}

bool Connection::send(const swwire::Message& message)
{
    std::vector<uint8_t> bytes;
    if (!swwire::encodeInto(message, bytes)) {
        SWLOG_WARN("player %d: %s message not sent: invalid values", m_playerId,
                   swwire::messageTypeName(uint8_t(swwire::messageType(message))));
        return false;
    }
    if (!m_sendQueue.push(std::move(bytes), Outbox::kindOf(message))) {
        return false;
    }
    m_wake.wake();
    return true;
}

void Connection::requestKeyFrame(swwire::KeyFrameReason reason)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_sendQueue.isOpen() || m_keyFramePending) {
            return;
        }
        m_keyFramePending = true;
        m_keyFrameReason = reason;
    }
    m_wake.wake();
}

int Connection::flushKeyFrameRequest(Session& s, int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_keyFramePending) {
        return INT32_MAX;
    }
    // A burst of decoder errors needs one key frame, not one per broken packet.
    const int64_t due = m_lastKeyRequestMs + kKeyFrameRequestGapMs;
    if (now < due) {
        return int(due - now);
    }
    m_keyFramePending = false;
    m_lastKeyRequestMs = now;
    s.put(swwire::KeyFrameRequest{uint8_t(m_keyFrameReason)});
    SWLOG_INFO("player %d: key frame requested (reason %d)", m_playerId, int(m_keyFrameReason));
    return INT32_MAX;
}

void Connection::attach(StreamSink* sink)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sink = sink;
}

void Connection::detach()
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sink = nullptr;
}

bool Connection::start()
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (m_started) {
        return true;
    }
    if (!hasLogin()) {
        SWLOG_WARN("player %d: start without login values", m_playerId);
        return false;
    }
    m_started = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void Connection::stop()
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    m_stopping = true;
    m_wake.wake();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void Connection::reportState(int state, int reason)
{
    if (m_listener != nullptr) {
        m_listener->onConnectionStateChanged(state, reason);
    }
}

void Connection::setLoggedIn(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sendQueue.setOpen(on);
    m_keyFramePending = false;
    if (!on) {
        m_running = swwire::StreamLevel{};
    }
}

bool Connection::waitBackoff(int ms)
{
    const int64_t until = nowMs() + ms;
    while (!m_stopping) {
        const int64_t left = until - nowMs();
        if (left <= 0) {
            return true;
        }
        pollfd fd{m_wake.readFd(), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) > 0) {
            m_wake.drain();
        }
    }
    return false;
}

void Connection::run()
{
    SWLOG_INFO("player %d: network thread started", m_playerId);
    int backoff = kFirstBackoffMs;
    bool reconnect = false;
    while (!m_stopping) {
        reportState(SWDataSourceListener::StateConnecting, 0);
        bool heldLogin = false;
        const int reason = runSession(reconnect, heldLogin);
        setLoggedIn(false);
        if (m_stopping) {
            break;
        }
        reconnect = true;
        if (heldLogin) {
            backoff = kFirstBackoffMs;
        }
        SWLOG_INFO("player %d: connection ended, reason %d; next attempt in %d ms", m_playerId, reason,
                   backoff);
        reportState(SWDataSourceListener::StateReconnecting, reason);
        if (!waitBackoff(backoff)) {
            break;
        }
        backoff = std::min(backoff * 2, kMaxBackoffMs);
    }
    reportState(SWDataSourceListener::StateStopped, 0);
    SWLOG_INFO("player %d: network thread stopped", m_playerId);
}

swwire::Hello Connection::makeHello() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    swwire::Hello hello;
    hello.userId = m_login.userId;
    hello.sessionId = m_login.sessionId;
    hello.padCode = m_login.padCode;
    hello.loginFlags = m_login.loginFlags;
    hello.businessType = m_login.businessType;
    hello.castMode = m_castMode;
    hello.level = wantedLevelLocked();
    hello.playText = m_login.playText;
    std::copy(std::begin(m_login.playValues), std::end(m_login.playValues), hello.playValues);
    return hello;
}

int Connection::runSession(bool reconnect, bool& heldLogin)
{
    LoginValues login;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        login = m_login;
    }
    Session s;
    s.reconnect = reconnect;
    if (!s.socket.connectTo(login.host, login.port, kConnectTimeoutMs, m_wake.readFd())) {
        if (!m_stopping) {
            SWLOG_INFO("player %d: connect to %s:%d failed (errno %d)", m_playerId, login.host.c_str(),
                       login.port, s.socket.error());
        }
        return kReasonNetwork;
    }
    const swwire::Hello hello = makeHello();
    s.helloCastMode = hello.castMode;
    s.helloLevel = hello.level;
    s.put(hello);
    s.openedMs = nowMs();
    s.lastReceiveMs = s.openedMs;
    s.lastWriteMs = s.openedMs;

    std::vector<uint8_t> readBuffer(64 * 1024);
    std::vector<swwire::Message> messages;
    int result = 0;
    while (!m_stopping) {
        const int64_t now = nowMs();
        if (s.phase == Phase::AwaitAccept && now - s.openedMs > kLoginTimeoutMs) {
            SWLOG_WARN("player %d: no login answer within %d ms", m_playerId, kLoginTimeoutMs);
            result = kReasonNetwork;
            break;
        }
        if (s.phase == Phase::LoggedIn && now - s.lastReceiveMs > kIdleTimeoutMs) {
            SWLOG_WARN("player %d: device silent for %d ms", m_playerId, kIdleTimeoutMs);
            result = kReasonNetwork;
            break;
        }
        if (s.phase == Phase::LoggedIn && now >= s.nextPingMs) {
            s.nextPingMs = now + kPingIntervalMs;
            s.put(swwire::Ping{++s.pingSequence, uint64_t(nowUs())});
        }
        if (!m_sendQueue.moveInto(s.out)) {
            s.overflow = true;
        }
        const int keyFrameWait = s.phase == Phase::LoggedIn ? flushKeyFrameRequest(s, now) : INT32_MAX;
        if (!writeOut(s, now)) {
            SWLOG_INFO("player %d: write failed (errno %d)", m_playerId, s.socket.error());
            result = kReasonNetwork;
            break;
        }
        if (s.overflow || now - s.lastWriteMs > kWriteStallMs) {
            if (s.overflow) {
                SWLOG_WARN("player %d: the device is not reading: unsent bytes passed the bound of %zu",
                           m_playerId, kMaxOutboxBytes);
            } else {
                SWLOG_WARN(
                    "player %d: the device is not reading: it took nothing for %d ms (%zu bytes unsent)",
                    m_playerId, kWriteStallMs, s.out.bytes());
            }
            result = kReasonNotReading;
            break;
        }
        const bool wantWrite = !s.out.empty();
        pollfd fds[2] = {{s.socket.fd(), short(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                         {m_wake.readFd(), POLLIN, 0}};
        const int timeout = s.phase == Phase::LoggedIn
                                ? std::min(keyFrameWait, int(std::max<int64_t>(1, s.nextPingMs - now)))
                                : 100;
        if (::poll(fds, 2, timeout) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            m_wake.drain();
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        size_t n = 0;
        const auto r = s.socket.read(readBuffer.data(), readBuffer.size(), n);
        if (r == TcpSocket::IoResult::WouldBlock) {
            continue;
        }
        if (r != TcpSocket::IoResult::Ok) {
            const swwire::DecodeError e = s.decoder.finish();
            if (e != swwire::DecodeError::None) {
                result = swwire::kCloseProtocolError + int(e);
                SWLOG_WARN("player %d: protocol error from the device (code %d, %s)", m_playerId, result,
                           swwire::decodeErrorName(e));
            } else {
                result = kReasonNetwork;
                SWLOG_INFO("player %d: device closed the connection", m_playerId);
            }
            break;
        }
        s.lastReceiveMs = nowMs();
        messages.clear();
        const swwire::DecodeError e = s.decoder.feed(readBuffer.data(), n, messages);
        int end = 0;
        for (swwire::Message& m : messages) {
            if (e == swwire::DecodeError::DataAfterClose && std::holds_alternative<swwire::Close>(m)) {
                break; // bytes after the close: reported as the protocol error below
            }
            end = handleMessage(s, m);
            if (end != 0) {
                break;
            }
        }
        if (end == 0 && e != swwire::DecodeError::None) {
            end = swwire::kCloseProtocolError + int(e);
            SWLOG_WARN("player %d: protocol error from the device (code %d, %s)", m_playerId, end,
                       swwire::decodeErrorName(e));
            s.put(swwire::Close{uint16_t(end)});
        }
        if (end != 0) {
            result = end;
            break;
        }
    }
    if (m_stopping) {
        s.put(swwire::Close{swwire::kCloseGoingAway});
    }
    if (!s.out.empty()) {
        size_t size = 0; // best effort: the closing message, if the socket takes it now
        const uint8_t* data = s.out.pending(size);
        size_t written = 0;
        s.socket.write(data, size, written);
    }
    heldLogin = s.phase == Phase::LoggedIn && nowMs() - s.acceptedMs >= 1000;
    return result;
}

bool Connection::writeOut(Session& s, int64_t now)
{
    if (!s.out.empty()) {
        size_t size = 0;
        const uint8_t* data = s.out.pending(size);
        size_t n = 0;
        if (s.socket.write(data, size, n) == TcpSocket::IoResult::Error) {
            return false;
        }
        s.out.consumed(n); // also when the socket took nothing: the device is not reading now
        if (n == 0) {
            return true;
        }
    }
    s.lastWriteMs = now;
    return true;
}

int Connection::handleAccept(Session& s, const swwire::Accept& accept)
{
    s.phase = Phase::LoggedIn;
    s.acceptedMs = nowMs();
    s.nextPingMs = s.acceptedMs;
    s.stats = LinkStats(nowUs());
    SWLOG_INFO("player %d: logged in, screen %dx%d, rotation %d", m_playerId, accept.width, accept.height,
               accept.rotation);
    setLoggedIn(true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Values changed while the login was under way were not in the hello.
        if (m_castMode != s.helloCastMode) {
            s.put(swwire::ScreenCast{m_castMode});
        }
        const swwire::StreamLevel wanted = wantedLevelLocked();
        if (!(wanted == s.helloLevel) && usable(wanted)) {
            s.put(swwire::VideoLevel{wanted});
        }
        m_lastKeyRequestMs = s.acceptedMs;
    }
    const auto reason = s.reconnect ? swwire::KeyFrameReason::Reconnect : swwire::KeyFrameReason::Start;
    s.put(swwire::KeyFrameRequest{uint8_t(reason)});
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        if (m_sink != nullptr) {
            m_sink->onStreamRestart();
            m_sink->onRotation(accept.rotation);
        }
    }
    reportState(SWDataSourceListener::StateConnected, 0);
    return 0;
}

int Connection::handleMessage(Session& s, swwire::Message& message)
{
    if (auto* close = std::get_if<swwire::Close>(&message)) {
        SWLOG_INFO("player %d: device closed the connection, reason %d", m_playerId, close->reason);
        return close->reason != 0 ? close->reason : kReasonNetwork;
    }
    if (auto* ping = std::get_if<swwire::Ping>(&message)) {
        s.put(swwire::Pong{ping->sequence, ping->timeUs});
        return 0;
    }
    if (s.phase == Phase::AwaitAccept) {
        if (auto* accept = std::get_if<swwire::Accept>(&message)) {
            return handleAccept(s, *accept);
        }
        if (auto* refuse = std::get_if<swwire::Refuse>(&message)) {
            SWLOG_WARN("player %d: login refused, reason %d", m_playerId, refuse->reason);
            if (m_listener != nullptr) {
                m_listener->onLoginRefused(refuse->reason, refuse->message.c_str());
            }
            return kReasonRefused + refuse->reason;
        }
    } else if (auto* video = std::get_if<swwire::Video>(&message)) {
        onVideo(s, *video);
        return 0;
    } else if (auto* pong = std::get_if<swwire::Pong>(&message)) {
        onPong(s, *pong);
        return 0;
    } else if (auto* info = std::get_if<swwire::PlayInfo>(&message)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = info->level;
        return 0;
    } else if (auto* rotation = std::get_if<swwire::Rotation>(&message)) {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        if (m_sink != nullptr) {
            m_sink->onRotation(rotation->rotation);
        }
        return 0;
    } else if (auto* sensor = std::get_if<swwire::SensorRequest>(&message)) {
        if (m_listener != nullptr) {
            if (sensor->width == 0 && sensor->height == 0) {
                m_listener->onSensorRequest(sensor->sensorType, sensor->state);
            } else {
                m_listener->onSensorRequest(sensor->sensorType, sensor->state, sensor->width, sensor->height);
            }
        }
        return 0;
    }
    SWLOG_WARN("player %d: protocol error from the device (code %d, unexpected %s message)", m_playerId,
               int(swwire::kCloseUnexpectedMessage),
               swwire::messageTypeName(uint8_t(swwire::messageType(message))));
    s.put(swwire::Close{swwire::kCloseUnexpectedMessage});
    return swwire::kCloseUnexpectedMessage;
}

void Connection::onVideo(Session& s, const swwire::Video& video)
{
    s.stats.onVideo(video.timestampUs, video.keyFrame, video.data.size(), nowUs());
    bool taken = true;
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        if (m_sink != nullptr) {
            taken = m_sink->onVideoPacket(video.data.data(), video.data.size(), video.keyFrame,
                                          video.timestampUs);
        }
    }
    if (!taken) {
        requestKeyFrame(swwire::KeyFrameReason::DecoderError);
    }
}

void Connection::onPong(Session& s, const swwire::Pong& pong)
{
    const int64_t now = nowUs();
    const int64_t rttUs = std::max<int64_t>(0, now - int64_t(pong.timeUs));
    const int delayMs = int((rttUs + 500) / 1000);
    const LinkStats::Sample sample = s.stats.takeSample(now);
    const int lagMs = sample.lagMs;
    int newRow = 0;
    int width = 0;
    int height = 0;
    int autoRow = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_fixed && m_row == 0) {
            newRow = m_auto.onSample(std::max(delayMs, lagMs));
            autoRow = m_auto.row();
            if (newRow > 0) {
                const swwire::StreamLevel level = wantedLevelLocked();
                s.put(swwire::VideoLevel{level});
                s.put(swwire::KeyFrameRequest{uint8_t(swwire::KeyFrameReason::LevelChange)});
                width = level.width;
                height = level.height;
            }
        }
    }
    int streamWidth = 0;
    int streamHeight = 0;
    streamSize(streamWidth, streamHeight);
    char json[256];
    std::snprintf(json, sizeof json,
                  "{\"delayTime\": %d, \"videoLagMs\": %d, \"fps\": %d, \"bitrateKbps\": %d, \"width\": %d, "
                  "\"height\": %d, \"level\": %d}",
                  delayMs, lagMs, sample.fps, sample.bitrateKbps, streamWidth, streamHeight, autoRow);
    if (m_listener != nullptr) {
        if (newRow > 0) {
            SWLOG_INFO("player %d: automatic quality moves to row %d (%dx%d)", m_playerId, newRow, width,
                       height);
            m_listener->onVideoLevelChanged(newRow, width, height);
        }
        m_listener->onPlayInfo(json);
    }
}

} // namespace swplay
