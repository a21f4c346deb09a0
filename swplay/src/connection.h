#pragma once

#include "filepump.h"
#include "levelcontroller.h"
#include "linkhandler.h"
#include "networkloop.h"
#include "sendqueue.h"
#include "swplay/videolevel.h"
#include "swplay/wire/message.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SWDataSourceListener;

namespace swplay {

class AccessUnitObserver;
class Link;
class SoundPacketObserver;
class StreamSink;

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

// The network side of one data source: the values stored for the login and the stream, and one
// Link at a time to the device, reconnecting with back-off (100 ms doubling to 2 s; reset after a
// login that held for a second), served by a network thread: a tile stream (see isTileStream) by
// one of the process's shared loops, any other stream by a loop of its own, so that its latency is
// not shared. Public methods are thread-safe and never wait for the network; listener and sink
// callbacks run on the network thread.
class Connection : private LinkHandler, private NetworkClient
{
public:
    // A fixed stream of at most this many pixels counts as a tile stream.
    static constexpr int kTileStreamPixels = 240 * 320;

    static constexpr int kFirstBackoffMs = 100;
    static constexpr int kMaxBackoffMs = 2000;
    // For this long after a working link was lost, attempts follow each other kFirstBackoffMs apart
    // (the window waits for its picture); back-off doubles only after that.
    static constexpr int kQuickRetryMs = 10000;
    // Key-frame requests are sent at most this often; one asked for sooner waits for its turn.
    static constexpr int kKeyFrameRequestGapMs = 250;
    // Queued outgoing bytes above which further sends are dropped instead of queued.
    static constexpr size_t kMaxQueuedBytes = 8u * 1024u * 1024u;

    Connection(int playerId, SWDataSourceListener* listener);
    ~Connection() override;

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
    // The device's portrait screen in device pixels, from its last accept; 0 x 0 before the first.
    void screenSize(int& width, int& height) const;

    // Whether the stream as set now is a tile's: the tile rate (cast mode 1) or a small fixed level.
    // Decided for good by start().
    bool isTileStream() const;

    void setCastMode(uint8_t mode);
    // Whether the device's sound is wanted; told to a device that has sound now and at every login.
    void setSound(bool on);

    // Queues a message for the device; false (dropped) while not logged in or over the cap.
    bool send(const swwire::Message& message);
    // The file lane (see FilePump): one file at a time, behind everything queued with send().
    FileStart sendFile(int transferId, const std::string& utf8Path, FileCallbacks callbacks);
    bool cancelFile(int transferId);
    // Whether the file lane is open (logged in to a device that takes files). Any thread.
    bool takesFiles() const;
    void requestKeyFrame(swwire::KeyFrameReason reason);

    void attach(StreamSink* sink);
    void detach();
    // nullptr: none. Waits for a call to the previous observer to end.
    void setObserver(AccessUnitObserver* observer);
    // nullptr: none. Tells the new observer the sound format last received, if any; waits for a
    // call to the previous observer to end.
    void setSoundObserver(SoundPacketObserver* observer);

    // Starts connecting on a network thread (once). False without login values.
    bool start();
    // Ends the connection (its link closed on the network thread); no callback runs afterwards.
    // Idempotent. Not from a listener or sink callback.
    void stop();

private:
    // NetworkClient, on the network thread.
    int serve(int ready, int64_t nowMs) override;
    const Transport* watched(bool& wantWrite) const override;
    void finish() override;
    // The link ended with reason: reconnect after the back-off.
    void endLink(int reason, int64_t nowMs);
    // Any thread: the network thread serves this connection soon.
    void wake();

    void setLoggedIn(bool on);
    void reportState(int state, int reason);
    swwire::Hello makeHello() const;
    // Queues bytes (a level change or a cast mode) while logged in, then wakes the network thread.
    void queueControl(std::vector<uint8_t>&& bytes);

    // LinkHandler, on the network thread.
    bool takeOutgoing(Outbox& out, int64_t nowMs, int& waitMs) override;
    void onAccepted(const swwire::Accept& accept, const swwire::Hello& hello, Outbox& out) override;
    void onRefused(const swwire::Refuse& refuse) override;
    void onVideo(const swwire::Video& video) override;
    void onLinkSample(int roundTripMs, const LinkStats::Sample& sample, Outbox& out) override;
    void onPlayInfo(const swwire::PlayInfo& info) override;
    void onRotation(const swwire::Rotation& rotation) override;
    void onSensorRequest(const swwire::SensorRequest& request) override;
    void onFileAnswer(const swwire::FileAnswer& answer) override;
    void onSoundFormat(const swwire::SoundFormat& format) override;
    void onSoundPacket(const swwire::SoundPacket& packet) override;
    void onClipboardText(const swwire::ClipboardText& clipboard) override;
    void onLinkReport(const swwire::LinkReport& report) override;
    bool hasBackgroundWork() const override;

    const int m_playerId;
    SWDataSourceListener* const m_listener;

    mutable std::mutex m_mutex; // guards the values below
    LoginValues m_login;
    bool m_hasLogin = false;
    LevelController m_levels;
    uint8_t m_castMode = 3;
    swwire::StreamLevel m_running;   // as reported by the device
    swwire::LinkReport m_linkReport; // the device's last; all zero from a device without it
    uint16_t m_screenWidth = 0;      // from the device's last accept
    uint16_t m_screenHeight = 0;
    int64_t m_lastKeyRequestMs = 0;
    bool m_keyFramePending = false;
    swwire::KeyFrameReason m_keyFrameReason = swwire::KeyFrameReason::DecoderError;
    bool m_reconnect = false; // the link under way is not the first one
    bool m_soundWanted = false;
    bool m_deviceSound = false; // the logged-in device's accept announced sound

    SendQueue m_sendQueue{kMaxQueuedBytes}; // open while logged in
    FilePump m_files;                       // open while logged in to a device that takes files

    std::mutex m_sinkMutex; // held while calling the sink
    StreamSink* m_sink = nullptr;
    std::mutex m_observerMutex; // held while calling the observer
    AccessUnitObserver* m_observer = nullptr;
    std::mutex m_soundObserverMutex; // held while calling the sound observer; guards the format
    SoundPacketObserver* m_soundObserver = nullptr;
    swwire::SoundFormat m_soundFormat;
    bool m_hasSoundFormat = false;

    // Network thread only.
    std::unique_ptr<Link> m_link;
    int64_t m_retryAtMs = 0;
    int m_backoffMs = kFirstBackoffMs;
    int64_t m_droppedMs = INT64_MIN / 2; // when a working link was last lost

    std::mutex m_threadMutex; // guards start and stop
    bool m_started = false;
    std::unique_ptr<NetworkLoop> m_ownLoop;    // an interactive stream's; kept until destruction
    std::atomic<NetworkLoop*> m_loop{nullptr}; // serving this connection; null before start and after stop
};

} // namespace swplay
