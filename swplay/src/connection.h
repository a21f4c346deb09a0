#pragma once

#include "levelcontroller.h"
#include "outbox.h"
#include "sendqueue.h"
#include "swplay/videolevel.h"
#include "swplay/wire/message.h"
#include "wakepipe.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SWDataSourceListener;

namespace swplay {

class StreamSink;
class TcpSocket;

// Login and play values sent in the hello.
struct LoginValues
{
    std::string host;
    int port = 0;
    int32_t userId = 0;
    std::string sessionId;
    std::string padCode;
    int32_t loginFlags = 0;
    int32_t businessType = 0;
    std::string playText;
    int32_t playValues[12] = {};
};

// The network side of one data source: one TCP connection at a time to the device, on its own
// thread, with login, pings, automatic quality and reconnection with back-off (100 ms doubling
// to 2 s; reset after a login that held for a second). Public methods are thread-safe and never
// wait for the network; listener and sink callbacks run on the network thread.
class Connection
{
public:
    static constexpr int kFirstBackoffMs = 100;
    static constexpr int kMaxBackoffMs = 2000;
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kLoginTimeoutMs = 5000;
    // A connection that receives nothing for this long (pings unanswered) is dropped.
    static constexpr int kIdleTimeoutMs = 5000;
    static constexpr int kPingIntervalMs = 1000;
    // Key-frame requests are sent at most this often; one asked for sooner waits for its turn.
    static constexpr int kKeyFrameRequestGapMs = 250;
    // Queued outgoing bytes above which further sends are dropped instead of queued.
    static constexpr size_t kMaxQueuedBytes = 8u * 1024u * 1024u;
    // Bytes a link holds for a device that does not read them (pongs and touch moves replaced,
    // see Outbox); passing it ends the connection with kReasonNotReading.
    static constexpr size_t kMaxOutboxBytes = 4u * 1024u * 1024u;
    // A connection whose device has taken none of the waiting bytes for this long is dropped.
    static constexpr int kWriteStallMs = 5000;
    // Reason codes of onConnectionStateChanged(StateReconnecting, reason) besides the close
    // reasons of the wire protocol (including kCloseProtocolError + a DecodeError value).
    static constexpr int kReasonNetwork = -1;    // connect failed, timeout, or the device hung up
    static constexpr int kReasonNotReading = -2; // the device stopped taking what is sent
    static constexpr int kReasonRefused = 0x200; // + the device's refusal reason

    Connection(int playerId, SWDataSourceListener* listener);
    ~Connection();

    void setLogin(const LoginValues& values);
    void setPlay(const std::string& text, const int32_t values[12]);
    void setBusinessType(int32_t type);
    bool hasLogin() const;

    void setLevels(const std::vector<VideoLevel>& levels);
    int levelCount() const;
    // Row 0: automatic; otherwise that row. False for a row outside the table.
    bool selectRow(int row);
    void selectFixed(const swwire::StreamLevel& level);
    // Width and height of the running stream (the requested one until the device reports it).
    void streamSize(int& width, int& height) const;

    void setCastMode(uint8_t mode);

    // Queues a message for the device; false (dropped) while not logged in or over the cap.
    bool send(const swwire::Message& message);
    void requestKeyFrame(swwire::KeyFrameReason reason);

    void attach(StreamSink* sink);
    void detach();

    // Starts the network thread (once). False without login values.
    bool start();
    // Ends the connection and joins the thread; no callback runs afterwards. Idempotent.
    void stop();

private:
    enum class Phase
    {
        AwaitAccept,
        LoggedIn
    };
    struct Session;

    void run();
    int runSession(bool reconnect, bool& heldLogin);
    // Writes what the socket takes now; false on a socket error.
    bool writeOut(Session& s, int64_t now);
    int handleMessage(Session& s, swwire::Message& message);
    int handleAccept(Session& s, const swwire::Accept& accept);
    void onVideo(Session& s, const swwire::Video& video);
    void onPong(Session& s, const swwire::Pong& pong);
    // Sends a pending key-frame request when its turn has come; returns the ms until it will.
    int flushKeyFrameRequest(Session& s, int64_t now);
    void setLoggedIn(bool on);
    bool waitBackoff(int ms);
    void reportState(int state, int reason);
    swwire::Hello makeHello() const;
    swwire::StreamLevel wantedLevelLocked() const;

    const int m_playerId;
    SWDataSourceListener* const m_listener;

    mutable std::mutex m_mutex; // guards the values below
    LoginValues m_login;
    bool m_hasLogin = false;
    std::vector<VideoLevel> m_levels;
    int m_row = 0;        // 0: automatic (or no table)
    bool m_fixed = false; // a seven-value level is in force
    swwire::StreamLevel m_fixedLevel;
    LevelController m_auto; // current automatic row
    uint8_t m_castMode = 3;
    swwire::StreamLevel m_running; // as reported by the device
    int64_t m_lastKeyRequestMs = 0;
    bool m_keyFramePending = false;
    swwire::KeyFrameReason m_keyFrameReason = swwire::KeyFrameReason::DecoderError;

    SendQueue m_sendQueue{kMaxQueuedBytes}; // open while logged in

    std::mutex m_sinkMutex; // held while calling the sink
    StreamSink* m_sink = nullptr;

    WakePipe m_wake;
    std::atomic<bool> m_stopping{false};
    std::mutex m_threadMutex;
    std::thread m_thread;
    bool m_started = false;
};

} // namespace swplay
