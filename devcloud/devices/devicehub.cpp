#include "devices/devicehub.h"

#include "devices/deviceconnection.h"
#include "devices/devicelog.h"
#include "devices/simulateddevice.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>

DeviceHub::DeviceHub(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_tick(new QTimer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &DeviceHub::onNewConnection);
    m_tick->setInterval(1000);
    m_tick->setTimerType(Qt::CoarseTimer);
    connect(m_tick, &QTimer::timeout, this, &DeviceHub::onTick);
    m_tick->start();
}

DeviceHub::~DeviceHub()
{
    // Devices go first so that no device still refers to a connection being destroyed.
    for (auto& entry : m_devices)
        delete entry.second;
    m_devices.clear();
}

bool DeviceHub::listen(const QHostAddress& address, quint16 port)
{
    if (!m_server->listen(address, port)) {
        qCWarning(lcDevices) << "cannot listen for devices on" << address.toString() << port << ":"
                             << m_server->errorString();
        return false;
    }
    return true;
}

quint16 DeviceHub::port() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

void DeviceHub::setSessionValidator(SessionValidator validator)
{
    m_validator = std::move(validator);
}

void DeviceHub::addDevice(const QString& padCode, const QString& label)
{
    if (SimulatedDevice* existing = device(padCode)) {
        existing->setLabel(label);
        return;
    }
    auto* simulated = new SimulatedDevice(padCode, label, this);
    simulated->tick(QTime::currentTime().toString(QStringLiteral("hh:mm")));
    m_devices.emplace(padCode, simulated);
}

bool DeviceHub::hasDevice(const QString& padCode) const
{
    return device(padCode) != nullptr;
}

void DeviceHub::rebootDevice(const QString& padCode)
{
    if (SimulatedDevice* simulated = device(padCode))
        simulated->reboot(kRebootMs);
}

void DeviceHub::endSessions(const QString& padCode)
{
    if (SimulatedDevice* simulated = device(padCode))
        simulated->dropConnections(swwire::kCloseNormal);
}

QJsonArray DeviceHub::receivedEvents(const QString& padCode) const
{
    const SimulatedDevice* simulated = device(padCode);
    return simulated ? simulated->events() : QJsonArray();
}

void DeviceHub::clearEvents(const QString& padCode)
{
    if (SimulatedDevice* simulated = device(padCode))
        simulated->clearEvents();
}

QString DeviceHub::notesText(const QString& padCode) const
{
    const SimulatedDevice* simulated = device(padCode);
    return simulated ? simulated->notesText() : QString();
}

QImage DeviceHub::currentScreen(const QString& padCode) const
{
    SimulatedDevice* simulated = device(padCode);
    return simulated ? simulated->currentScreen() : QImage();
}

bool DeviceHub::requestCamera(const QString& padCode, bool on)
{
    SimulatedDevice* simulated = device(padCode);
    if (!simulated)
        return false;
    simulated->requestCamera(on);
    return true;
}

bool DeviceHub::rotate(const QString& padCode)
{
    SimulatedDevice* simulated = device(padCode);
    if (!simulated)
        return false;
    simulated->rotate();
    return true;
}

QJsonObject DeviceHub::stats(const QString& padCode) const
{
    const SimulatedDevice* simulated = device(padCode);
    return simulated ? simulated->stats() : QJsonObject();
}

void DeviceHub::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* connection = new DeviceConnection(socket, this);
        connect(connection, &DeviceConnection::helloReceived, this, &DeviceHub::onHello);
        connect(connection, &DeviceConnection::closed, this,
                [](DeviceConnection* closed) { closed->deleteLater(); });
    }
}

void DeviceHub::onHello(DeviceConnection* connection, const swwire::Hello& hello)
{
    const QString padCode = QString::fromStdString(hello.padCode);
    SimulatedDevice* simulated = device(padCode);
    if (!simulated) {
        qCInfo(lcDevices) << "login for unknown device" << padCode << "refused";
        connection->refuse(swwire::RefuseReason::UnknownDevice,
                           QStringLiteral("unknown device %1").arg(padCode));
        return;
    }
    if (simulated->isRebooting()) {
        qCInfo(lcDevices) << padCode << "is restarting; login refused";
        connection->refuse(swwire::RefuseReason::Busy, QStringLiteral("device is restarting"));
        return;
    }
    if (m_validator) {
        QString reason;
        if (!m_validator(padCode, QString::fromStdString(hello.sessionId), QString::number(hello.userId),
                         &reason)) {
            if (reason.isEmpty())
                reason = QStringLiteral("invalid session");
            qCInfo(lcDevices) << "login to" << padCode << "of user" << hello.userId << "refused:" << reason;
            connection->refuse(swwire::RefuseReason::BadSession, reason);
            return;
        }
    }
    qCInfo(lcDevices) << "user" << hello.userId << "logged in to" << padCode;
    connection->accept(simulated->rotation());
    simulated->attach(connection);
}

void DeviceHub::onTick()
{
    const QString clock = QTime::currentTime().toString(QStringLiteral("hh:mm"));
    for (auto& entry : m_devices)
        entry.second->tick(clock);
}

SimulatedDevice* DeviceHub::device(const QString& padCode) const
{
    auto it = m_devices.find(padCode);
    return it == m_devices.end() ? nullptr : it->second;
}
