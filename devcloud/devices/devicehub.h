#pragma once

#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QTcpServer;
class QTimer;
class SimulatedDevice;
class DeviceConnection;
namespace swwire {
struct Hello;
}

// The simulated devices of the local cloud: one TCP port for every virtual phone, connections routed
// by the pad code of their handshake. Lives on the main thread of kavio-devcloud; every public method
// is called there. Owns its devices and their connections.
class DeviceHub : public QObject
{
    Q_OBJECT
public:
    // Decides whether a device connection may log in; reason is shown in the refusal. Called on the
    // main thread.
    using SessionValidator = std::function<bool(const QString& padCode, const QString& sessionId,
                                                const QString& userId, QString* reason)>;

    explicit DeviceHub(QObject* parent = nullptr);
    ~DeviceHub() override;

    // Starts accepting device connections; port 0 picks a free port. False when the port is taken.
    bool listen(const QHostAddress& address, quint16 port);
    // The port listened on, 0 before a successful listen().
    quint16 port() const;
    // Without a validator every login with a known pad code is accepted.
    void setSessionValidator(SessionValidator validator);
    // Idempotent; label is shown on the phone's status bar (an existing device keeps running and
    // takes the new label).
    void addDevice(const QString& padCode, const QString& label);
    bool hasDevice(const QString& padCode) const;
    // Drops the device's connections; refuses logins for about 2 s, then accepts again.
    void rebootDevice(const QString& padCode);
    // Drops the device's connections (device released).
    void endSessions(const QString& padCode);
    // Input events received, oldest first; an empty array for an unknown pad code. Shapes:
    // {"type":"touch","action":0|1|2,"pointers":[{"x","y","pressure"}..]} (pointers as sent, the single
    // (-1, -1) when none is left), {"type":"key","action":1|2|3,"code"}, {"type":"text","text"},
    // {"type":"picture","bytes","width","height","valid"} (size of the decoded JPEG, 0 when it does
    // not decode), {"type":"audio","format","bytes"}.
    QJsonArray receivedEvents(const QString& padCode) const;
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
    // {"connections","videoBytes","framesSent","keyFrames","width","height","fps","bitrate","streaming"}:
    // totals over every connection since start (video bytes are H.264 payload bytes), the level of the
    // latest streaming connection (bit rate in kbit/s) and whether any connection streams video now.
    // An empty object for an unknown pad code.
    QJsonObject stats(const QString& padCode) const;

    // How long a rebooting device refuses logins.
    static constexpr int kRebootMs = 2000;

private:
    void onNewConnection();
    void onHello(DeviceConnection* connection, const swwire::Hello& hello);
    void onTick();
    SimulatedDevice* device(const QString& padCode) const;

    QTcpServer* m_server = nullptr;
    QTimer* m_tick = nullptr;
    SessionValidator m_validator;
    std::map<QString, SimulatedDevice*> m_devices; // owned as Qt children of the hub
};
