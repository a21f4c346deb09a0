#pragma once

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class DevicePort;
class PeerLimiter;
class QThread;
class QThreadPool;
class QTimer;
class SimulatedDevice;
namespace swwire {
struct Hello;
}

// The simulated devices of the local cloud: one TCP port for every virtual phone, connections routed
// by the pad code of their handshake. The hub object lives on the thread that creates it (the main
// thread of kavio-devcloud, where the service's API runs); every public method is called there and
// returns without waiting for the network. The port runs on a thread of its own, and the devices,
// with their connections, are spread over a few device threads; each stream encodes on its own
// thread. Getters wait for the device's thread, which never waits for this one. Owns its devices.
class DeviceHub : public QObject
{
    Q_OBJECT
public:
    // Decides whether a device connection may log in; reason is shown in the refusal. Called on the
    // hub's thread.
    using SessionValidator = std::function<bool(const QString& padCode, const QString& sessionId,
                                                const QString& userId, QString* reason)>;

    // What one peer, or all of them, can take of the device port.
    struct Limits
    {
        int maxConnections = 1024;       // open connections in total
        int maxConnectionsPerPeer = 512; // from one peer address
        int maxStreamsPerSession = 4;    // logged-in connections of one session to one device
        int maxStreamsPerDevice = 8;     // logged-in connections to one device, all sessions
        int maxStreamsPerUser = 256;     // logged-in connections of one user, all devices
        // Unsent bytes at which a connection whose peer does not read is cut off.
        qint64 maxWriteBytes = 8 * 1024 * 1024;
    };

    explicit DeviceHub(QObject* parent = nullptr);
    ~DeviceHub() override;

    // Takes effect for the next listen().
    void setLimits(const Limits& limits);
    // Starts accepting device connections; port 0 picks a free port. False when the port is taken.
    bool listen(const QHostAddress& address, quint16 port);
    // The port listened on, 0 before a successful listen().
    quint16 port() const;
    // Without a validator every login with a known pad code is accepted.
    void setSessionValidator(SessionValidator validator);
    // Devices added from now on store the files their clients send in root/<pad code>, each file up
    // to maxBytes. Without it devices take no files.
    void setDownloads(const QString& root, qint64 maxBytes);
    // The files stored in a device's downloads, by name: [{"name","size","sha256"}] (hex digest);
    // empty for an unknown device or one without downloads. Partial files are not listed. A digest
    // is taken on the files thread once a file is stored (the device's thread, which received it,
    // does not wait for it); a file without one yet is hashed when it is listed.
    QJsonArray downloads(const QString& padCode) const;
    // The same list, made on a files thread of the hub and handed to done on the hub's thread.
    void downloads(const QString& padCode, std::function<void(const QJsonArray&)> done);
    // Idempotent; label is shown on the phone's status bar (an existing device keeps running and
    // takes the new label).
    void addDevice(const QString& padCode, const QString& label);
    bool hasDevice(const QString& padCode) const;
    // Drops the device's connections and restarts it; it is back after rebootDuration(). A login
    // that arrives meanwhile waits and is decided the moment the device is back.
    void rebootDevice(const QString& padCode);
    void setRebootDuration(int ms) { m_rebootMs = ms; }
    int rebootDuration() const { return m_rebootMs; }
    // Drops the device's connections (device released).
    void endSessions(const QString& padCode);
    // Input events received, oldest first; an empty array for an unknown pad code. Shapes:
    // {"type":"touch","action":0|1|2,"pointers":[{"x","y","pressure"}..]} (pointers as sent, the single
    // (-1, -1) when none is left), {"type":"key","action":1|2|3,"code"}, {"type":"text","text"},
    // {"type":"picture","bytes","width","height","valid"} (size of the decoded JPEG, 0 when it does
    // not decode), {"type":"audio","format","bytes"}. withTimes adds each one's arrival
    // ("receivedUs", the steady clock in microseconds).
    QJsonArray receivedEvents(const QString& padCode, bool withTimes = false) const;
    void clearEvents(const QString& padCode);
    // The text the device's notes app holds; empty for an unknown pad code.
    QString notesText(const QString& padCode) const;
    // The last rendered screen as the device's display holds it: always 720 x 1280; in landscape the
    // UI is turned a quarter turn clockwise (as the stream carries it). Null for an unknown pad code.
    QImage currentScreen(const QString& padCode) const;
    // The device asks the PC for its camera (sensor request); false for an unknown device.
    bool requestCamera(const QString& padCode, bool on);
    // The device toggles portrait/landscape and announces it; false for an unknown device.
    bool rotate(const QString& padCode);
    // The device shows busy content ("game" or "video") in place of its apps, or its apps again
    // ("still"); false for an unknown device or content.
    bool setContent(const QString& padCode, const QString& content);
    // {"connections","videoBytes","framesSent","keyFrames","width","height","fps","bitrate","streaming"}:
    // totals over every connection since start (video bytes are H.264 payload bytes), the level of the
    // latest streaming connection (bit rate in kbit/s) and whether any connection streams video now.
    // An empty object for an unknown pad code.
    QJsonObject stats(const QString& padCode) const;

    // Forms of the getters above for a caller that must not wait (the API): done runs later on the
    // hub's thread with what the getter would return (the events with their arrival times); not at
    // all when the hub goes first.
    void receivedEvents(const QString& padCode, std::function<void(const QJsonArray&)> done);
    void notesText(const QString& padCode, std::function<void(const QString&)> done);
    // The current screen as PNG (encoded on the files thread); empty for an unknown pad code.
    void currentScreenPng(const QString& padCode, std::function<void(const QByteArray&)> done);
    void stats(const QString& padCode, std::function<void(const QJsonObject&)> done);

    // How long a rebooting device is down by default.
    static constexpr int kRebootMs = 2000;
    // How long after the last stream closed freed memory goes back to the system.
    static constexpr int kReleaseDelayMs = 1000;

private:
    struct ParkedLogin
    {
        quint64 id = 0;
        QString sessionId;
        QString userId;
    };
    struct Device
    {
        SimulatedDevice* device = nullptr; // lives on one of m_deviceThreads
        QDeadlineTimer back{0};            // the end of a restart
        std::vector<ParkedLogin> parked;   // logins that wait for the restart's end
    };

    void onLogin(quint64 id, const QString& padCode, const QString& sessionId, const QString& userId);
    void decideParked(const QString& padCode);
    void refuse(quint64 id, int reason, const QString& message);
    // A stream of the user closed: its place is given back, and freed memory soon after.
    void onStreamClosed();
    void onTick();
    // Queues the digest of a file a device stored on the files thread, behind the listings asked
    // for before.
    void takeDigest(const QString& folder, const QString& name);
    const Device* find(const QString& padCode) const;
    // Runs work on the device's thread and waits for it.
    void onDeviceThread(SimulatedDevice* device, const std::function<void()>& work) const;
    // Runs work on the device's thread and then done with its result on the hub's thread.
    template <typename Result>
    void fromDeviceThread(const QString& padCode, std::function<Result(SimulatedDevice*)> work,
                          std::function<void(const Result&)> done);
    // Runs work on the files thread and then done with its result on the hub's thread.
    template <typename Result>
    void fromFilesThread(std::function<Result()> work, std::function<void(const Result&)> done);

    QTimer* m_tick = nullptr;
    QTimer* m_release = nullptr;                // returns freed memory a moment after streams closed
    std::shared_ptr<PeerLimiter> m_userStreams; // by user id; made by listen()
    SessionValidator m_validator;
    Limits m_limits;
    int m_rebootMs = kRebootMs;
    QString m_downloadsRoot;
    qint64 m_maxDownloadBytes = 0;
    std::unique_ptr<QThread> m_portThread;
    DevicePort* m_port = nullptr; // lives on m_portThread
    quint16 m_listeningPort = 0;
    std::vector<std::unique_ptr<QThread>> m_deviceThreads;
    std::map<QString, Device> m_devices;
    std::unique_ptr<QThreadPool> m_files; // one thread: digests and PNG encoding
    std::atomic_bool m_closing{false};    // ends a digest being taken when the hub goes
};
