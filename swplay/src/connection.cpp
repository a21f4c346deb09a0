/*
 * Keeps one device's link alive and carries traffic both ways. Setters on any thread store values
 * under m_mutex for the next hello and, through m_sendQueue and wake(), tell a logged-in device at
 * once. The network loop drives serve(), which opens a Link, runs it and schedules the next
 * attempt when it ends; the Link hands received messages to the on... handlers and collects output
 * through takeOutgoing(). Sink and observers each have their own mutex, held during every call to
 * them, so clearing one waits for a running call. m_mutex is released before a sink, observer or
 * listener is called.
 */
#include "connection.h"

#include "link.h"
#include "logger.h"
#include "outbox.h"
#include "swplay/accessunitobserver.h"
#include "swplay/soundpacketobserver.h"
#include "swplay/streamsink.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/wire/encoder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace swplay {
namespace {

// The features whose device-to-client messages this library understands, announced in every hello.
constexpr uint8_t kClientFeatures = swwire::kFeatureFileTransfer | swwire::kFeatureClipboard |
                                    swwire::kFeatureDeviceSound | swwire::kFeatureLinkReport;

// Monotonic, so a change of the wall clock neither stretches nor cuts a wait. Its result is
// compared with the now passed to takeOutgoing(), so both must count from the same clock.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// False while no table or fixed stream gives a size and rate; such a level must not be sent as a
// change. The bit rate is not checked.
bool usable(const swwire::StreamLevel& level)
{
    return level.width > 0 && level.height > 0 && level.fps > 0;
}

// A level change for the device: the new stream and a key frame to start it with.
void encodeLevelChange(const swwire::StreamLevel& level, std::vector<uint8_t>& out)
{
    // Both messages go into one buffer and so into the queue as one entry: nothing from another
    // thread can slip between the new level and the request for its first key frame.
    swwire::encodeInto(swwire::VideoLevel{level}, out);
    swwire::encodeInto(swwire::KeyFrameRequest{uint8_t(swwire::KeyFrameReason::LevelChange)}, out);
}

} // namespace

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
    // Copied field by field because m_login also holds the play text, play values and business
    // type, which have their own setters; assigning the whole struct would wipe them if they were
    // set first.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_login.host = values.host;
    m_login.port = values.port;
    m_login.userId = values.userId;
    m_login.sessionId = values.sessionId;
    m_login.padCode = values.padCode;
    m_login.loginFlags = values.loginFlags;
    // start() refuses to run until this is set; the other setters do not set it.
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
    m_levels.setTable(levels);
}

int Connection::levelCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_levels.rowCount();
}

void Connection::queueControl(std::vector<uint8_t>&& bytes)
{
    // Dropped while not logged in: the next hello carries it.
    m_sendQueue.push(std::move(bytes), Outbox::Kind::Other, swwire::Delivery::Required);
    // Called with m_mutex released by every caller in this class; the new value is already stored,
    // so a dropped push loses nothing.
    wake();
}

bool Connection::selectRow(int row)
{
    // Encodes under the lock, so that the bytes match the row just chosen, and queues after it. A
    // row outside the table changes nothing and returns false.
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_levels.selectRow(row)) {
            return false;
        }
        const swwire::StreamLevel level = m_levels.wanted();
        if (usable(level)) {
            encodeLevelChange(level, bytes);
        }
    }
    queueControl(std::move(bytes));
    return true;
}

void Connection::selectFixed(const swwire::StreamLevel& level)
{
    // Does not check the level: width, height and fps must already be above zero, as the public
    // setter promises.
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_levels.selectFixed(level);
    }
    encodeLevelChange(level, bytes);
    queueControl(std::move(bytes));
}

void Connection::streamSize(int& width, int& height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_running is zero from the loss of a login until the device's next play info, so the
    // requested size stands in for it in that time.
    swwire::StreamLevel level = m_running;
    if (level.width == 0 || level.height == 0) {
        level = m_levels.wanted();
    }
    width = level.width;
    height = level.height;
}

void Connection::screenSize(int& width, int& height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    width = m_screenWidth;
    height = m_screenHeight;
}

void Connection::setCastMode(uint8_t mode)
{
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only leaving mode 0 needs a key frame, as the decoder may have let go of its state while
        // paused. Going 0 to 2 sends the mode and a Resume request; going 1 to 2 sends the mode
        // alone.
        const bool resume = m_castMode == 0 && mode != 0;
        m_castMode = mode;
        swwire::encodeInto(swwire::ScreenCast{mode}, bytes);
        if (resume) {
            swwire::encodeInto(swwire::KeyFrameRequest{uint8_t(swwire::KeyFrameReason::Resume)}, bytes);
        }
    }
    queueControl(std::move(bytes));
    // Done after m_mutex is released: a sink call runs under m_sinkMutex, and taking the two
    // mutexes nested here would set a lock order the rest of the class does not have.
    if (mode == 0) {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        if (m_sink != nullptr) {
            m_sink->onStreamPaused();
        }
    }
}

void Connection::setSound(bool on)
{
    bool tell = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_soundWanted = on;
        // m_deviceSound is true only while logged in to a device that announced sound. Otherwise
        // the wish is just stored, and onAccepted() sends it after the next login. Both sides use
        // m_mutex, so a change made during the login is not missed.
        tell = m_deviceSound;
    }
    if (tell) {
        std::vector<uint8_t> bytes;
        swwire::encodeInto(swwire::SoundControl{on}, bytes);
        queueControl(std::move(bytes));
    }
}

bool Connection::send(const swwire::Message& message)
{
    std::vector<uint8_t> bytes;
    // Encoding fails for values the protocol cannot carry; nothing is queued then, and the caller
    // gets false.
    if (!swwire::encodeInto(message, bytes)) {
        SWLOG_WARN("player %d: %s message not sent: invalid values", m_playerId,
                   swwire::messageTypeName(uint8_t(swwire::messageType(message))));
        return false;
    }
    // Tells the file lane that the user is active, so that a running transfer gives way to input.
    // Noted before the push, so it counts even when the queue then refuses the message.
    if (std::holds_alternative<swwire::Touch>(message) || std::holds_alternative<swwire::Key>(message) ||
        std::holds_alternative<swwire::Text>(message)) {
        m_files.noteInput();
    }
    if (!m_sendQueue.push(std::move(bytes), Outbox::kindOf(message), swwire::deliveryOf(message))) {
        return false;
    }
    wake();
    return true;
}

FileStart Connection::sendFile(int transferId, const std::string& utf8Path, FileCallbacks callbacks)
{
    const FileStart started = m_files.start(transferId, utf8Path, std::move(callbacks));
    if (started == FileStart::Started) {
        // The file is read on the network thread, which may be asleep with nothing to send;
        // without this the transfer would wait for some other event.
        wake();
    }
    return started;
}

bool Connection::cancelFile(int transferId)
{
    if (!m_files.cancel(transferId)) {
        return false;
    }
    wake();
    return true;
}

bool Connection::takesFiles() const
{
    return m_files.isOpen();
}

void Connection::requestKeyFrame(swwire::KeyFrameReason reason)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Sets a flag instead of queueing a message, so repeated calls merge into one request that
        // keeps the first reason. Without a login the call is dropped, because onAccepted() asks
        // for a key frame anyway.
        if (!m_sendQueue.isOpen() || m_keyFramePending) {
            return;
        }
        m_keyFramePending = true;
        m_keyFrameReason = reason;
    }
    wake();
}

void Connection::attach(StreamSink* sink)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sink = sink;
}

void Connection::detach()
{
    // Waits for a sink call in progress, after which the sink may be destroyed. Must not be called
    // from inside a sink callback: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sink = nullptr;
}

void Connection::setObserver(AccessUnitObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    m_observer = observer;
}

bool Connection::isTileStream() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cast mode 1 counts as a tile whatever the level. Otherwise only a fixed, usable level of at
    // most kTileStreamPixels does; automatic quality does not, since its size can change while
    // running.
    if (m_castMode == 1) {
        return true;
    }
    const swwire::StreamLevel level = m_levels.wanted();
    return m_levels.automaticRow() == 0 && usable(level) &&
           int(level.width) * int(level.height) <= kTileStreamPixels;
}

void Connection::setSoundObserver(SoundPacketObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_soundObserverMutex);
    m_soundObserver = observer;
    // The format comes ahead of the packets and is not repeated for a late observer, so the last
    // one is replayed here, on the caller's thread. Holding the mutex keeps a packet from reaching
    // the observer before it.
    if (m_soundObserver != nullptr && m_hasSoundFormat) {
        m_soundObserver->onSoundFormat(m_soundFormat.codec, int(m_soundFormat.sampleRate),
                                       m_soundFormat.channels, m_soundFormat.frameUs);
    }
}

bool Connection::start()
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    // Only the first call adds the connection to a loop; later ones return true and do nothing.
    if (m_started) {
        return true;
    }
    if (!hasLogin()) {
        SWLOG_WARN("player %d: start without login values", m_playerId);
        return false;
    }
    m_started = true;
    NetworkLoop* loop = nullptr;
    // Decided once: changing the level or cast mode later does not move a running connection to
    // another thread.
    if (isTileStream()) {
        loop = &NetworkLoop::shared();
    } else {
        m_ownLoop = std::make_unique<NetworkLoop>();
        loop = m_ownLoop.get();
    }
    SWLOG_INFO("player %d: connection started on %s network thread", m_playerId,
               m_ownLoop ? "its own" : "a shared");
    // Stored before add(), because the network thread may serve the connection at once and a
    // handler may call wake(), which needs the pointer.
    m_loop.store(loop);
    loop->add(this);
    return true;
}

void Connection::stop()
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    // Swapping in null makes a second stop() skip the removal and turns later wake() calls into
    // no-ops.
    NetworkLoop* loop = m_loop.exchange(nullptr);
    if (loop != nullptr) {
        loop->remove(this);
    }
    if (m_ownLoop) {
        // The loop is shut down but not freed until the Connection is destroyed, so a wake() that
        // read the pointer just before the swap still reaches a live object.
        m_ownLoop->shutdown();
    }
}

void Connection::wake()
{
    // Does nothing before start() and after stop().
    if (NetworkLoop* loop = m_loop.load()) {
        loop->wake(this);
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
    if (!on) {
        m_files.setOpen(false); // a transfer cut by the connection is not resumed on the next
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sendQueue.setOpen(on);
    // A request left from the old link is void: onAccepted() puts its own into the outbox right
    // after a login.
    m_keyFramePending = false;
    if (!on) {
        // Zeroed so that streamSize() and the play info fall back to the wanted level instead of
        // showing the lost stream's.
        m_running = swwire::StreamLevel{};
        m_deviceSound = false;
    }
}

// One turn of the network loop; returns the milliseconds until the next turn is due if nothing
// happens first. Between attempts there is no link and only the time counts: with m_retryAtMs 1500
// and now 1000 it returns 500.
int Connection::serve(int ready, int64_t now)
{
    if (!m_link) {
        if (now < m_retryAtMs) {
            return int(m_retryAtMs - now);
        }
        reportState(SWDataSourceListener::StateConnecting, 0);
        const swwire::Hello hello = makeHello();
        std::string host;
        int port = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            host = m_login.host;
            port = m_login.port;
        }
        m_link = std::make_unique<Link>(m_playerId, static_cast<LinkHandler&>(*this));
        m_link->open(host, port, hello, now);
        // The readiness passed in cannot belong to the socket just opened.
        ready = 0;
    }
    // 0 means the link goes on; any other value is the reason it ended, which also goes to the
    // listener.
    const int reason = m_link->serve(ready, now);
    if (reason == 0) {
        return m_link->waitMs();
    }
    endLink(reason, now);
    return int(m_retryAtMs - now);
}

void Connection::endLink(int reason, int64_t now)
{
    // Must be read before the link is destroyed in the next step.
    const bool held = m_link->heldLogin();
    m_link.reset();
    setLoggedIn(false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set after any ended link, even one that never logged in, so the next accepted login asks
        // for its key frame with the reason Reconnect.
        m_reconnect = true;
    }
    // Losing a link that had been logged in restarts the back-off and opens a window of
    // kQuickRetryMs for quick retries.
    if (held) {
        m_backoffMs = kFirstBackoffMs;
        m_droppedMs = now;
    }
    // Inside the window each wait is the first back-off F, while m_backoffMs doubles unseen. A
    // drop and two quick failures wait F each and leave 8F stored (up to the cap), so the first
    // failure after the window waits 8F.
    const int waitMs = now - m_droppedMs < kQuickRetryMs ? kFirstBackoffMs : m_backoffMs;
    SWLOG_INFO("player %d: connection ended, reason %d; next attempt in %d ms", m_playerId, reason, waitMs);
    reportState(SWDataSourceListener::StateReconnecting, reason);
    m_retryAtMs = now + waitMs;
    m_backoffMs = std::min(m_backoffMs * 2, kMaxBackoffMs);
}

const Transport* Connection::watched(bool& wantWrite) const
{
    // Null between attempts, when there is no socket to watch; wantWrite is then left untouched.
    if (!m_link) {
        return nullptr;
    }
    wantWrite = m_link->wantWrite();
    return &m_link->transport();
}

void Connection::finish()
{
    // Without a link there is nothing to undo, as endLink() has already marked the connection
    // logged out. StateStopped comes last because no callback may follow it.
    if (m_link) {
        m_link->close();
        m_link.reset();
        setLoggedIn(false);
    }
    reportState(SWDataSourceListener::StateStopped, 0);
    SWLOG_INFO("player %d: connection stopped", m_playerId);
}

swwire::Hello Connection::makeHello() const
{
    // Takes all values under one lock, so the hello is a consistent snapshot. onAccepted() gets it
    // back and compares it with the values of that moment.
    std::lock_guard<std::mutex> lock(m_mutex);
    swwire::Hello hello;
    hello.userId = m_login.userId;
    hello.sessionId = m_login.sessionId;
    hello.padCode = m_login.padCode;
    hello.loginFlags = m_login.loginFlags;
    hello.businessType = m_login.businessType;
    hello.castMode = m_castMode;
    hello.level = m_levels.wanted();
    hello.playText = m_login.playText;
    std::copy(std::begin(m_login.playValues), std::end(m_login.playValues), hello.playValues);
    hello.features = kClientFeatures;
    return hello;
}

// Moves what is due into the link's outbox: queued messages first, then file pieces, then a
// pending key frame request. False means that one of these steps failed. waitMs is the time until
// this must run again without a wake(); INT32_MAX means no timed work.
bool Connection::takeOutgoing(Outbox& out, int64_t now, int& waitMs)
{
    if (!m_sendQueue.moveInto(out)) {
        return false;
    }
    waitMs = INT32_MAX;
    // File messages only ever go into an empty outbox: input queued later waits behind one piece at most.
    if (!m_files.fill(out, waitMs)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_keyFramePending) {
        return true;
    }
    // A burst of decoder errors needs one key frame, not one per broken packet.
    const int64_t due = m_lastKeyRequestMs + kKeyFrameRequestGapMs;
    // The request stays pending and the wait is shortened to its due time. Were the gap 500 ms and
    // the last request at 10000, a call at 10200 would set at most 300.
    if (now < due) {
        waitMs = std::min(waitMs, int(due - now));
        return true;
    }
    m_keyFramePending = false;
    m_lastKeyRequestMs = now;
    SWLOG_INFO("player %d: key frame requested (reason %d)", m_playerId, int(m_keyFrameReason));
    return out.put(swwire::KeyFrameRequest{uint8_t(m_keyFrameReason)});
}

void Connection::onAccepted(const swwire::Accept& accept, const swwire::Hello& hello, Outbox& out)
{
    // Opens the queue before the comparisons below. A setter that stored its value earlier is
    // caught by them, and one that stores it later finds the queue open; in between, a value may
    // go out twice but is not lost.
    setLoggedIn(true);
    m_files.setOpen((accept.features & swwire::kFeatureFileTransfer) != 0);
    bool reconnect = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_screenWidth = accept.width;
        m_screenHeight = accept.height;
        // Values changed while the login was under way were not in the hello.
        if (m_castMode != hello.castMode) {
            out.put(swwire::ScreenCast{m_castMode});
        }
        const swwire::StreamLevel wanted = m_levels.wanted();
        // An unusable level means that nothing was chosen, so the device keeps the one it has.
        if (!(wanted == hello.level) && usable(wanted)) {
            out.put(swwire::VideoLevel{wanted});
        }
        m_deviceSound = (accept.features & swwire::kFeatureDeviceSound) != 0;
        if (m_deviceSound && m_soundWanted) {
            out.put(swwire::SoundControl{true});
        }
        // Counts the request put below as the latest one, so decoder errors right after the login
        // wait out the gap.
        m_lastKeyRequestMs = nowMs();
        reconnect = m_reconnect;
    }
    const auto reason = reconnect ? swwire::KeyFrameReason::Reconnect : swwire::KeyFrameReason::Start;
    out.put(swwire::KeyFrameRequest{uint8_t(reason)});
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        if (m_sink != nullptr) {
            // The restart goes first, so that the decoder drops the old stream's state before it
            // learns the new rotation.
            m_sink->onStreamRestart();
            m_sink->onRotation(accept.rotation);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        if (m_observer != nullptr) {
            m_observer->onStreamRestart(accept.rotation);
        }
    }
    // Reported last: the screen size is stored and the queue open by the time the listener hears
    // of it.
    reportState(SWDataSourceListener::StateConnected, 0);
}

void Connection::onRefused(const swwire::Refuse& refuse)
{
    if (m_listener != nullptr) {
        m_listener->onLoginRefused(refuse.reason, refuse.message.c_str());
    }
}

void Connection::onVideo(const swwire::Video& video)
{
    // Starts as true so that a connection without a sink does not ask for key frames.
    bool taken = true;
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        if (m_sink != nullptr) {
            taken = m_sink->onVideoPacket(video.data.data(), video.data.size(), video.keyFrame,
                                          video.timestampUs);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        if (m_observer != nullptr) {
            // The observer gets the unit even when the sink dropped it.
            m_observer->onAccessUnit(video.data.data(), video.data.size(), video.keyFrame, video.timestampUs);
        }
    }
    if (!taken) {
        // Called after both mutexes are released, and only sets a flag: takeOutgoing() spaces the
        // actual requests.
        requestKeyFrame(swwire::KeyFrameReason::DecoderError);
    }
}

// Lets automatic quality judge the latest sample, tells the device of a move, then reports to the
// listener. Values are copied out under m_mutex so that the listener is called without it.
void Connection::onLinkSample(int roundTripMs, const LinkStats::Sample& sample, Outbox& out)
{
    int newRow = 0;
    int autoRow = 0;
    swwire::StreamLevel level;
    swwire::StreamLevel stream;
    swwire::LinkReport report;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        report = m_linkReport;
        // Above 0 only when automatic quality moved to that row; wanted(), read below, then gives
        // the new row's level.
        newRow = m_levels.onSample(int(m_running.bitrateKbps));
        autoRow = m_levels.automaticRow();
        level = m_levels.wanted();
        stream = m_running.width != 0 && m_running.height != 0 ? m_running : level;
    }
    // Goes straight into the outbox, ahead of the listener check, so quality adapts without a
    // listener too.
    if (newRow > 0) {
        out.put(swwire::VideoLevel{level});
        out.put(swwire::KeyFrameRequest{uint8_t(swwire::KeyFrameReason::LevelChange)});
    }
    if (m_listener == nullptr) {
        return;
    }
    if (newRow > 0) {
        SWLOG_INFO("player %d: automatic quality moves to row %d (%dx%d)", m_playerId, newRow, level.width,
                   level.height);
        m_listener->onVideoLevelChanged(newRow, level.width, level.height);
    }
    char json[384];
    // targetKbps is the running stream's rate, or the wanted level's until the device has reported
    // a size. snprintf cuts the text at the buffer's end instead of writing past it.
    std::snprintf(
        json, sizeof json,
        "{\"delayTime\": %d, \"videoLagMs\": %d, \"fps\": %d, \"bitrateKbps\": %d, \"width\": %d, "
        "\"height\": %d, \"level\": %d, \"targetKbps\": %u, \"linkKbps\": %u, \"queueDelayMs\": %u, "
        "\"senderQueueBytes\": %u}",
        roundTripMs, sample.lagMs, sample.fps, sample.bitrateKbps, stream.width, stream.height, autoRow,
        unsigned(stream.bitrateKbps), unsigned(report.linkKbps), unsigned(report.queueDelayMs),
        unsigned(report.unsentBytes));
    m_listener->onPlayInfo(json);
}

void Connection::onPlayInfo(const swwire::PlayInfo& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The device's word on the stream it sends now; streamSize() and onLinkSample() prefer it to
    // the level that was asked for.
    m_running = info.level;
}

void Connection::onLinkReport(const swwire::LinkReport& report)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_linkReport = report;
}

void Connection::onRotation(const swwire::Rotation& rotation)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    if (m_sink != nullptr) {
        m_sink->onRotation(rotation.rotation);
    }
    // Taken while m_sinkMutex is still held. Code that needs both must keep this order, sink
    // first, or two threads could block each other.
    std::lock_guard<std::mutex> observerLock(m_observerMutex);
    if (m_observer != nullptr) {
        m_observer->onRotation(rotation.rotation);
    }
}

void Connection::onSensorRequest(const swwire::SensorRequest& request)
{
    if (m_listener == nullptr) {
        return;
    }
    // Only 0 x 0 counts as no size; 640 x 0 would still go to the overload with a size.
    if (request.width == 0 && request.height == 0) {
        m_listener->onSensorRequest(request.sensorType, request.state);
    } else {
        m_listener->onSensorRequest(request.sensorType, request.state, request.width, request.height);
    }
}

void Connection::onFileAnswer(const swwire::FileAnswer& answer)
{
    m_files.onAnswer(answer);
}

void Connection::onSoundFormat(const swwire::SoundFormat& format)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    if (m_sink != nullptr) {
        m_sink->onSoundFormat(format.codec, int(format.sampleRate), format.channels);
    }
    std::lock_guard<std::mutex> observerLock(m_soundObserverMutex);
    // Kept even without an observer, for setSoundObserver() to replay; m_soundObserverMutex guards
    // it, not m_mutex.
    m_soundFormat = format;
    m_hasSoundFormat = true;
    if (m_soundObserver != nullptr) {
        m_soundObserver->onSoundFormat(format.codec, int(format.sampleRate), format.channels, format.frameUs);
    }
}

void Connection::onSoundPacket(const swwire::SoundPacket& packet)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    if (m_sink != nullptr) {
        m_sink->onSoundPacket(packet.data.data(), packet.data.size(), packet.timestampUs);
    }
    std::lock_guard<std::mutex> observerLock(m_soundObserverMutex);
    if (m_soundObserver != nullptr) {
        // Unlike the sink, the observer also gets the sequence number, from which it can tell lost
        // packets.
        m_soundObserver->onSoundPacket(packet.data.data(), packet.data.size(), packet.sequence,
                                       packet.timestampUs);
    }
}

void Connection::onClipboardText(const swwire::ClipboardText& clipboard)
{
    if (m_listener != nullptr) {
        // Passes a pointer into the received message, so the listener must copy the text to keep
        // it and must go by the size, not by a closing zero.
        m_listener->onClipboardText(clipboard.utf8.data(), clipboard.utf8.size());
    }
}

bool Connection::hasBackgroundWork() const
{
    return m_files.hasWork();
}

} // namespace swplay
