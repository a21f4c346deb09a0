#pragma once

#include "devices/phonerenderer.h"
#include "devices/tonesynth.h"
#include "swplay/wire/message.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVector>

#include <deque>

class DeviceConnection;
class VirtualPhone;

// One simulated device: its virtual phone, the frames rendered from it and the client connections
// the hub routed to it. Lives on one of the hub's device threads, with its phone and connections;
// every method is called there. While a client is connected, a frame is rendered as soon as input
// (or anything else) changes the screen, coalescing the changes of one event-loop pass, and handed
// to every streaming connection with the part of the screen that changed; a frame that answers
// input is marked urgent. A slow tick refreshes the clock. Without clients the screen is rendered
// only when asked for, and the frame buffers are given back. Owns its phone and the connections
// attached to it.
class SimulatedDevice : public QObject
{
    Q_OBJECT
public:
    // Most input events kept for receivedEvents(); older ones are dropped first.
    static constexpr int kMaxEvents = 10000;
    // Sensor type of the camera in sensor requests.
    static constexpr int kCameraSensor = 199;
    // Picture size the camera app asks for.
    static constexpr int kCameraWidth = 640;
    static constexpr int kCameraHeight = 480;

    SimulatedDevice(const QString& padCode, const QString& label, QObject* parent = nullptr);
    ~SimulatedDevice() override;

    QString padCode() const { return m_padCode; }
    // Connections attached from now on may send files into folder, each up to maxBytes. Partial
    // files an earlier run left there are removed.
    void setDownloads(const QString& folder, qint64 maxBytes);
    void setLabel(const QString& label);
    // 0 portrait, 1 landscape (quarter turns, as the wire carries them).
    int rotation() const;

    // Takes over a connection whose login the hub accepted (moved to this thread): accepts it, and
    // video starts with the current screen as a key frame. Refused instead while the device restarts,
    // or when its session already has maxStreamsPerSession streams open here, or the device
    // maxStreamsPerDevice of all sessions.
    void attach(DeviceConnection* connection, int maxStreamsPerSession, int maxStreamsPerDevice);
    // Closes every connection with the given wire close reason.
    void dropConnections(uint16_t reason);
    // Drops the connections and restarts the phone; logins are refused until back.
    void reboot(const QDeadlineTimer& back);

    // Input events as JSON objects, oldest first:
    // {"type":"touch","action":a,"pointers":[{"x","y","pressure"}..]}, {"type":"key","action","code"},
    // {"type":"text","text"}, {"type":"picture","bytes","width","height","valid"},
    // {"type":"audio","format","bytes"}. withTimes adds "receivedUs" to each: when it arrived, in
    // microseconds of the steady clock.
    QJsonArray events(bool withTimes = false) const;
    void clearEvents() { m_events.clear(); }
    // The text the notes app holds.
    QString notesText() const;
    // The last rendered screen; a change not rendered yet is rendered first.
    QImage currentScreen();
    // Sends a camera sensor request to every connection and opens (or leaves) the camera app.
    void requestCamera(bool on);
    // Turns the phone between portrait and landscape and announces it.
    void rotate();
    // Busy content in place of the apps, or the apps again (see VirtualPhone::setContent()).
    void setContent(PhoneState::Content content);
    // {"connections","videoBytes","framesSent","keyFrames","width","height","fps","bitrate","streaming",
    //  "soundPackets" (sent so far), "soundClients" (connections with sound on), "links": per streaming
    //  connection {"rateKbps","baseRttMs","queueDelayMs","deliveryKbps","unsentBytes","unsentBound",
    //  "unsentPeak","framesSkipped"} (see DeviceConnection)}
    QJsonObject stats() const;
    // Called once a second by the hub with the current clock text.
    void tick(const QString& clock);

signals:
    // A client's file was stored whole as folder/name (its digest is not taken yet).
    void downloadStored(const QString& folder, const QString& name);

private:
    void onInput(const swwire::Message& message);
    void onConnectionClosed(DeviceConnection* connection);
    void onPointersChanged();
    void onOrientationChanged(bool landscape);
    void onCameraRequested(bool on);
    void onSound(ToneSynth::Cue cue);
    void onClipboardChanged(const QString& text);
    void onChanged();
    void scheduleRender();
    void renderNow();
    void sendWantedFrames();
    void updateFigures();
    // Lists the downloads folder in the phone's files app.
    void showDownloads();
    void recordEvent(const QJsonObject& event);

    QString m_padCode;
    QString m_downloads; // empty: no file transfer
    qint64 m_maxDownloadBytes = 0;
    VirtualPhone* m_phone;
    PhoneRenderer m_renderer;
    QImage m_screen;
    qint64 m_screenTimestampUs = 0;
    QRegion m_damage;                // changed since m_screen was rendered
    QVector<QPoint> m_shownPointers; // the pointers m_screen shows
    bool m_dirty = true;
    bool m_input = false;  // input is being handled: what it changes is rendered as urgent
    bool m_urgent = false; // the pending render answers input
    bool m_renderScheduled = false;
    bool m_cameraSignalled = false;
    QList<DeviceConnection*> m_connections; // open ones; removed on their closed() signal
    struct Event
    {
        QJsonObject fields;
        qint64 receivedUs = 0;
    };
    std::deque<Event> m_events;
    QDeadlineTimer m_rebootDeadline{0};
    // Figures of connections already closed, so that the totals never go back.
    qint64 m_closedVideoBytes = 0;
    qint64 m_closedFrames = 0;
    qint64 m_closedKeyFrames = 0;
    qint64 m_closedSoundPackets = 0;
    qint64 m_closedPings = 0;
    swwire::StreamLevel m_lastLevel{720, 1280, 4096, 25}; // of the latest streaming connection
};
