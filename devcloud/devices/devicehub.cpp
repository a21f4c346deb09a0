#include "devices/devicehub.h"

#include <QTcpServer>
#include <QTcpSocket>

DeviceHub::DeviceHub(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &DeviceHub::onNewConnection);
}

DeviceHub::~DeviceHub() = default;

bool DeviceHub::listen(const QHostAddress& address, quint16 port)
{
    return m_server->listen(address, port);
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
    Q_UNUSED(label)
    m_devices.emplace(padCode, nullptr);
}

bool DeviceHub::hasDevice(const QString& padCode) const
{
    return m_devices.count(padCode) > 0;
}

void DeviceHub::rebootDevice(const QString& padCode)
{
    Q_UNUSED(padCode)
}

void DeviceHub::endSessions(const QString& padCode)
{
    Q_UNUSED(padCode)
}

QJsonArray DeviceHub::receivedEvents(const QString& padCode) const
{
    Q_UNUSED(padCode)
    return {};
}

void DeviceHub::clearEvents(const QString& padCode)
{
    Q_UNUSED(padCode)
}

QImage DeviceHub::currentScreen(const QString& padCode) const
{
    if (!hasDevice(padCode))
        return {};
    QImage image(720, 1280, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

bool DeviceHub::requestCamera(const QString& padCode, bool on)
{
    Q_UNUSED(on)
    return hasDevice(padCode);
}

bool DeviceHub::rotate(const QString& padCode)
{
    return hasDevice(padCode);
}

QJsonObject DeviceHub::stats(const QString& padCode) const
{
    if (!hasDevice(padCode))
        return {};
    return QJsonObject{{"connections", 0}, {"videoBytes", 0}, {"framesSent", 0},
                       {"keyFrames", 0},   {"width", 720},    {"height", 1280},
                       {"fps", 0},         {"bitrate", 0},    {"streaming", false}};
}

void DeviceHub::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        socket->deleteLater();
}

void DeviceHub::onLoginRequested(DeviceConnection* connection, const QString& padCode,
                                 const QString& sessionId, const QString& userId)
{
    Q_UNUSED(connection)
    Q_UNUSED(padCode)
    Q_UNUSED(sessionId)
    Q_UNUSED(userId)
}

SimulatedDevice* DeviceHub::device(const QString& padCode) const
{
    auto it = m_devices.find(padCode);
    return it == m_devices.end() ? nullptr : it->second;
}
