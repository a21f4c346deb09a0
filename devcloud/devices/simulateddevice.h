#pragma once

#include "devices/phonerenderer.h"
#include "swplay/wire/message.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class DeviceConnection;
class VirtualPhone;

// One simulated device: its virtual phone, the frames rendered from it and the client connections
// the hub routed to it. Lives on the main thread. While a client is connected, a frame is rendered
// as soon as input (or anything else) changes the screen, coalescing the changes of one event-loop
// pass, and handed to every streaming connection; a slow tick refreshes the clock. Without clients
// the screen is rendered only when asked for, and the frame buffers are given back. Owns its phone; the
// connections are owned by the hub and only referenced while they are open.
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
    void setLabel(const QString& label);
    // 0 portrait, 1 landscape (quarter turns, as the wire carries them).
    int rotation() const;

    // Takes a connection the hub has accepted; video starts with the current screen as a key frame.
    void attach(DeviceConnection* connection);
    // Closes every connection with the given wire close reason.
    void dropConnections(uint16_t reason);
    // Drops the connections and restarts the phone; isRebooting() holds for downMs.
    void reboot(int downMs);
    bool isRebooting() const { return !m_rebootDeadline.hasExpired(); }

    // Input events as JSON objects, oldest first:
    // {"type":"touch","action":a,"pointers":[{"x","y","pressure"}..]}, {"type":"key","action","code"},
    // {"type":"text","text"}, {"type":"picture","bytes","width","height","valid"},
    // {"type":"audio","format","bytes"}.
    QJsonArray events() const { return m_events; }
    void clearEvents() { m_events = QJsonArray(); }
    // The text the notes app holds.
    QString notesText() const;
    // The last rendered screen; a change not rendered yet is rendered first.
    QImage currentScreen();
    // Sends a camera sensor request to every connection and opens (or leaves) the camera app.
    void requestCamera(bool on);
    // Turns the phone between portrait and landscape and announces it.
    void rotate();
    // {"connections","videoBytes","framesSent","keyFrames","width","height","fps","bitrate","streaming"}
    QJsonObject stats() const;
    // Called once a second by the hub with the current clock text.
    void tick(const QString& clock);

private:
    void onInput(const swwire::Message& message);
    void onConnectionClosed(DeviceConnection* connection);
    void onOrientationChanged(bool landscape);
    void onCameraRequested(bool on);
    void scheduleRender();
    void renderNow();
    void sendWantedFrames();
    void updateFigures();
    void recordEvent(const QJsonObject& event);

    QString m_padCode;
    VirtualPhone* m_phone;
    PhoneRenderer m_renderer;
    QImage m_screen;
    qint64 m_screenTimestampUs = 0;
    bool m_dirty = true;
    bool m_renderScheduled = false;
    bool m_cameraSignalled = false;
    QList<DeviceConnection*> m_connections; // open ones; removed on their closed() signal
    QJsonArray m_events;
    QDeadlineTimer m_rebootDeadline{0};
    // Figures of connections already closed, so that the totals never go back.
    qint64 m_closedVideoBytes = 0;
    qint64 m_closedFrames = 0;
    qint64 m_closedKeyFrames = 0;
    swwire::StreamLevel m_lastLevel{720, 1280, 4096, 25}; // of the latest streaming connection
};
