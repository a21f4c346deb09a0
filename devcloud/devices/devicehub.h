#pragma once

#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class SimulatedDevice;
class DeviceConnection;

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
    // Input events received, oldest first; an empty array for an unknown pad code.
    QJsonArray receivedEvents(const QString& padCode) const;
    void clearEvents(const QString& padCode);
    // The last rendered screen (portrait 720 x 1280, landscape 1280 x 720); null for an unknown pad code.
    QImage currentScreen(const QString& padCode) const;
    // The device asks the PC for its camera (sensor request); false for an unknown device.
    bool requestCamera(const QString& padCode, bool on);
    // The device toggles portrait/landscape and announces it; false for an unknown device.
    bool rotate(const QString& padCode);
    // {"connections","videoBytes","framesSent","keyFrames","width","height","fps","bitrate","streaming"};
    // an empty object for an unknown pad code.
    QJsonObject stats(const QString& padCode) const;

private:
    void onNewConnection();
    void onLoginRequested(DeviceConnection* connection, const QString& padCode, const QString& sessionId,
                          const QString& userId);
    SimulatedDevice* device(const QString& padCode) const;

    QTcpServer* m_server = nullptr;
    SessionValidator m_validator;
    std::map<QString, SimulatedDevice*> m_devices; // owned as Qt children of the hub
};
