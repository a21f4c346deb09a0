#pragma once

#include "filepump.h"
#include "levelcontroller.h"
#include "linkhandler.h"
#include "sendqueue.h"
#include "swplay/videolevel.h"
#include "swplay/wire/message.h"
#include "transport.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SWDataSourceListener;

namespace swplay {

class AccessUnitObserver;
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

// The network side of one data source: the values stored for the login and the stream, and on its
// own thread one Link at a time to the device, reconnecting with back-off (100 ms doubling to
// 2 s; reset after a login that held for a second). Public methods are thread-safe and never wait
// for the network; listener and sink callbacks run on the network thread.
class Connection : private LinkHandler
{
public:
    static constexpr int kFirstBackoffMs = 100;
    static constexpr int kMaxBackoffMs = 2000;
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

    // Starts the network thread (once). False without login values.
    bool start();
    // Ends the connection and joins the thread; no callback runs afterwards. Idempotent.
    void stop();

private:
    void run();
    // Network thread: waits ms or until stop(); false when stopped.
    bool waitBackoff(int ms);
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
    bool hasBackgroundWork() const override;

    const int m_playerId;
    SWDataSourceListener* const m_listener;

    mutable std::mutex m_mutex; // guards the values below
    LoginValues m_login;
    bool m_hasLogin = false;
    LevelController m_levels;
    uint8_t m_castMode = 3;
    swwire::StreamLevel m_running; // as reported by the device
    uint16_t m_screenWidth = 0;    // from the device's last accept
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

    Transport m_transport; // its wake-up serves every thread; its socket the network thread
    std::atomic<bool> m_stopping{false};
    std::mutex m_threadMutex;
    std::thread m_thread;
    bool m_started = false;
};

} // namespace swplay
