#include "link.h"

#include "linkhandler.h"
#include "logger.h"
#include "swplay/wire/encoder.h"
#include "transport.h"

#include <algorithm>
#include <chrono>

namespace swplay {
namespace {

int64_t nowUs()
{
    // The steady clock never jumps when the system time is set, so timeouts and round trips stay
    // correct. Its values mean nothing to the device, which only echoes them in pongs.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t nowMs()
{
    return nowUs() / 1000;
}

} // namespace

Link::Link(int playerId, LinkHandler& handler) : m_playerId(playerId), m_handler(handler) {}

void Link::open(const std::string& host, int port, const swwire::Hello& hello, int64_t nowMs)
{
    m_host = host;
    m_port = port;
    m_hello = hello;
    m_connecting = true;
    m_wantWrite = true;
    m_waitMs = 0; // the first turn sees how the connect goes
    m_connector.start(m_transport, host, port, kConnectTimeoutMs, nowMs);
}

void Link::onConnected(int64_t now)
{
    m_connecting = false;
    put(m_hello);
    m_openedMs = now;
    m_lastReceiveMs = now;
    m_lastWriteMs = now;
}

int Link::serve(int ready, int64_t now)
{
    if (m_connecting) {
        const Connector::State state = m_connector.step((ready & Poller::Writable) != 0, now);
        if (state == Connector::State::Connecting) {
            m_wantWrite = true;
            m_waitMs = m_connector.waitMs(now);
            return 0;
        }
        if (state == Connector::State::Failed) {
            SWLOG_INFO("player %d: connect to %s:%d failed (error %d)", m_playerId, m_host.c_str(), m_port,
                       m_transport.error());
            m_connecting = false;
            return end(kReasonNetwork);
        }
        onConnected(now);
        ready = 0;
    }
    if ((ready & Poller::Readable) != 0) {
        if (const int reason = readIn()) {
            return end(reason);
        }
    }
    if (const int reason = turn(now)) {
        return end(reason);
    }
    return 0;
}

void Link::close()
{
    if (!m_connecting && m_transport.connected()) {
        put(swwire::Close{swwire::kCloseGoingAway});
    }
    end(0);
}

int Link::end(int reason)
{
    if (m_transport.connected() && !m_connecting && !m_out.empty()) {
        size_t size = 0; // best effort: the closing message, if the socket takes it now
        const uint8_t* data = m_out.pending(size);
        size_t written = 0;
        m_transport.write(data, size, written);
    }
    m_transport.close();
    m_heldLogin = m_phase == Phase::LoggedIn && nowMs() - m_acceptedMs >= kHeldLoginMs;
    return reason;
}

void Link::put(const swwire::Message& message)
{
    // The flag is never cleared: after one refusal put() queues nothing more, and turn() ends the
    // link.
    if (!m_overflow && !m_out.put(message)) {
        m_overflow = true;
    }
}

int Link::turn(int64_t now)
{
    const bool loggedIn = m_phase == Phase::LoggedIn;
    if (!loggedIn && now - m_openedMs > kLoginTimeoutMs) {
        SWLOG_WARN("player %d: no login answer within %d ms", m_playerId, kLoginTimeoutMs);
        return kReasonNetwork;
    }
    const int idleMs = m_devicePings ? kQuietTimeoutMs : kIdleTimeoutMs;
    if (loggedIn && now - m_lastReceiveMs > idleMs) {
        SWLOG_WARN("player %d: device silent for %d ms", m_playerId, idleMs);
        return kReasonNetwork;
    }
    int waitMs = 100; // before the login: the login timeout is checked this often
    if (loggedIn) {
        if (now >= m_nextPingMs) {
            m_nextPingMs = now + kPingIntervalMs;
            put(swwire::Ping{++m_pingSequence, uint64_t(nowUs())});
        }
        int handlerWaitMs = INT32_MAX;
        if (!m_handler.takeOutgoing(m_out, now, handlerWaitMs)) {
            m_overflow = true;
        }
        const int64_t untilPing = std::max<int64_t>(1, m_nextPingMs - now);
        waitMs = int(std::min<int64_t>(untilPing, std::max(1, handlerWaitMs)));
    }
    if (!writeOut(now)) {
        SWLOG_INFO("player %d: write failed (error %d)", m_playerId, m_transport.error());
        return kReasonNetwork;
    }
    if (m_overflow) {
        SWLOG_WARN("player %d: the device is not reading: unsent bytes passed the bound of %d", m_playerId,
                   int(kMaxOutboxBytes));
        return kReasonNotReading;
    }
    if (now - m_lastWriteMs > kWriteStallMs) {
        SWLOG_WARN("player %d: the device is not reading: it took nothing for %d ms (%d bytes unsent)",
                   m_playerId, kWriteStallMs, int(m_out.bytes()));
        return kReasonNotReading;
    }
    if (m_out.empty() && loggedIn && m_handler.hasBackgroundWork()) {
        waitMs = 0;
    }
    m_wantWrite = !m_out.empty();
    m_waitMs = waitMs;
    return 0;
}

bool Link::writeOut(int64_t now)
{
    if (!m_out.empty()) {
        size_t size = 0;
        const uint8_t* data = m_out.pending(size);
        size_t n = 0;
        if (m_transport.write(data, size, n) == Transport::IoResult::Error) {
            return false;
        }
        // Reporting 0 bytes matters too: it marks the outbox as blocked, and from then on newer
        // pings, pongs and touch moves replace unsent ones.
        m_out.consumed(n); // also when the socket took nothing: the device is not reading now
        if (n == 0) {
            return true;
        }
    }
    m_lastWriteMs = now;
    return true;
}

int Link::readIn()
{
    // One buffer per network thread, however many links it serves: what a read leaves of a
    // message stays in the link's decoder.
    thread_local std::vector<uint8_t> buffer(64 * 1024);
    size_t n = 0;
    const Transport::IoResult r = m_transport.read(buffer.data(), buffer.size(), n);
    if (r == Transport::IoResult::WouldBlock) {
        return 0;
    }
    if (r != Transport::IoResult::Ok) {
        const swwire::DecodeError e = m_decoder.finish();
        if (e != swwire::DecodeError::None) {
            const int reason = swwire::kCloseProtocolError + int(e);
            SWLOG_WARN("player %d: protocol error from the device (code %d, %s)", m_playerId, reason,
                       swwire::decodeErrorName(e));
            return reason;
        }
        SWLOG_INFO("player %d: device closed the connection", m_playerId);
        return kReasonNetwork;
    }
    m_lastReceiveMs = nowMs();
    m_messages.clear();
    const swwire::DecodeError e = m_decoder.feed(buffer.data(), n, m_messages);
    for (swwire::Message& m : m_messages) {
        if (e == swwire::DecodeError::DataAfterClose && std::holds_alternative<swwire::Close>(m)) {
            break; // bytes after the close: reported as the protocol error below
        }
        if (const int end = dispatch(m)) {
            return end;
        }
    }
    if (e != swwire::DecodeError::None) {
        const int reason = swwire::kCloseProtocolError + int(e);
        SWLOG_WARN("player %d: protocol error from the device (code %d, %s)", m_playerId, reason,
                   swwire::decodeErrorName(e));
        put(swwire::Close{uint16_t(reason)});
        return reason;
    }
    return 0;
}

int Link::dispatch(swwire::Message& message)
{
    if (const auto* close = std::get_if<swwire::Close>(&message)) {
        SWLOG_INFO("player %d: device closed the connection, reason %d", m_playerId, close->reason);
        return close->reason != 0 ? close->reason : kReasonNetwork;
    }
    if (const auto* ping = std::get_if<swwire::Ping>(&message)) {
        put(swwire::Pong{ping->sequence, ping->timeUs});
        m_devicePings = m_phase == Phase::LoggedIn;
        return 0;
    }
    if (m_phase == Phase::AwaitAccept) {
        if (const auto* accept = std::get_if<swwire::Accept>(&message)) {
            m_phase = Phase::LoggedIn;
            m_acceptedMs = nowMs();
            m_nextPingMs = m_acceptedMs;
            m_stats = LinkStats(nowUs());
            SWLOG_INFO("player %d: logged in, screen %dx%d, rotation %d", m_playerId, accept->width,
                       accept->height, accept->rotation);
            m_handler.onAccepted(*accept, m_hello, m_out);
            return 0;
        }
        if (const auto* refuse = std::get_if<swwire::Refuse>(&message)) {
            SWLOG_WARN("player %d: login refused, reason %d", m_playerId, refuse->reason);
            m_handler.onRefused(*refuse);
            return kReasonRefused + refuse->reason;
        }
    } else if (const auto* video = std::get_if<swwire::Video>(&message)) {
        m_stats.onVideo(video->timestampUs, video->keyFrame, video->data.size(), nowUs());
        m_handler.onVideo(*video);
        return 0;
    } else if (const auto* pong = std::get_if<swwire::Pong>(&message)) {
        const int64_t now = nowUs();
        const int64_t roundTripUs = std::max<int64_t>(0, now - int64_t(pong->timeUs));
        m_handler.onLinkSample(int((roundTripUs + 500) / 1000), m_stats.takeSample(now), m_out);
        return 0;
    } else if (const auto* info = std::get_if<swwire::PlayInfo>(&message)) {
        m_handler.onPlayInfo(*info);
        return 0;
    } else if (const auto* rotation = std::get_if<swwire::Rotation>(&message)) {
        m_handler.onRotation(*rotation);
        return 0;
    } else if (const auto* sensor = std::get_if<swwire::SensorRequest>(&message)) {
        m_handler.onSensorRequest(*sensor);
        return 0;
    } else if (const auto* file = std::get_if<swwire::FileAnswer>(&message)) {
        m_handler.onFileAnswer(*file);
        return 0;
    } else if (const auto* sound = std::get_if<swwire::SoundPacket>(&message)) {
        m_handler.onSoundPacket(*sound);
        return 0;
    } else if (const auto* format = std::get_if<swwire::SoundFormat>(&message)) {
        m_handler.onSoundFormat(*format);
        return 0;
    } else if (const auto* clipboard = std::get_if<swwire::ClipboardText>(&message)) {
        m_handler.onClipboardText(*clipboard);
        return 0;
    } else if (const auto* report = std::get_if<swwire::LinkReport>(&message)) {
        m_handler.onLinkReport(*report);
        return 0;
    }
    SWLOG_WARN("player %d: protocol error from the device (code %d, unexpected %s message)", m_playerId,
               int(swwire::kCloseUnexpectedMessage),
               swwire::messageTypeName(uint8_t(swwire::messageType(message))));
    put(swwire::Close{swwire::kCloseUnexpectedMessage});
    return swwire::kCloseUnexpectedMessage;
}

} // namespace swplay
