#include "devices/devicehub.h"

#include "devices/deviceconnection.h"
#include "devices/devicelog.h"
#include "devices/deviceport.h"
#include "devices/peerlimiter.h"
#include "devices/simulateddevice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTime>
#include <QTimer>

namespace {
int deviceThreadCount()
{
    return qBound(2, QThread::idealThreadCount() / 2, 8);
}

QString clockText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm"));
}
} // namespace

DeviceHub::DeviceHub(QObject* parent) : QObject(parent), m_tick(new QTimer(this))
{
    m_tick->setInterval(1000);
    m_tick->setTimerType(Qt::CoarseTimer);
    connect(m_tick, &QTimer::timeout, this, &DeviceHub::onTick);
    m_tick->start();
    for (int i = deviceThreadCount(); i > 0; --i) {
        m_deviceThreads.push_back(std::make_unique<QThread>());
        m_deviceThreads.back()->setObjectName(QStringLiteral("devices"));
        m_deviceThreads.back()->start();
    }
}

DeviceHub::~DeviceHub()
{
    // The port goes first, so that nothing is handed to a device any more; then the devices, each on
    // its own thread, so that no device still refers to a connection being destroyed.
    if (m_port) {
        DevicePort* port = m_port;
        QMetaObject::invokeMethod(
            port, [port] { delete port; }, Qt::BlockingQueuedConnection);
        m_portThread->quit();
        m_portThread->wait();
    }
    for (auto& entry : m_devices) {
        SimulatedDevice* device = entry.second.device;
        onDeviceThread(device, [device] { delete device; });
    }
    m_devices.clear();
    for (auto& thread : m_deviceThreads) {
        thread->quit();
        thread->wait();
    }
}

void DeviceHub::setLimits(const Limits& limits)
{
    m_limits = limits;
}

bool DeviceHub::listen(const QHostAddress& address, quint16 port)
{
    if (m_port)
        return false;
    auto limiter = std::make_shared<PeerLimiter>(m_limits.maxConnections, m_limits.maxConnectionsPerPeer);
    auto* devicePort =
        new DevicePort(limiter, m_limits.maxWriteBytes, [this](quint64 id, const swwire::Hello& hello) {
            // On the port thread: the decision is taken on the hub's.
            const QString pad = QString::fromStdString(hello.padCode);
            const QString session = QString::fromStdString(hello.sessionId);
            const QString user = QString::number(hello.userId);
            QMetaObject::invokeMethod(
                this, [=] { onLogin(id, pad, session, user); }, Qt::QueuedConnection);
        });
    if (!devicePort->listen(address, port)) {
        qCWarning(lcDevices) << "cannot listen for devices on" << address.toString() << port << ":"
                             << devicePort->errorString();
        delete devicePort;
        return false;
    }
    m_listeningPort = devicePort->port();
    m_portThread = std::make_unique<QThread>();
    m_portThread->setObjectName(QStringLiteral("device port"));
    devicePort->moveToThread(m_portThread.get());
    m_portThread->start();
    m_port = devicePort;
    return true;
}

quint16 DeviceHub::port() const
{
    return m_listeningPort;
}

void DeviceHub::setSessionValidator(SessionValidator validator)
{
    m_validator = std::move(validator);
}

void DeviceHub::addDevice(const QString& padCode, const QString& label)
{
    if (const Device* existing = find(padCode)) {
        SimulatedDevice* device = existing->device;
        QMetaObject::invokeMethod(
            device, [device, label] { device->setLabel(label); }, Qt::QueuedConnection);
        return;
    }
    auto* device = new SimulatedDevice(padCode, label);
    if (!m_downloadsRoot.isEmpty())
        device->setDownloads(QDir(m_downloadsRoot).filePath(padCode), m_maxDownloadBytes);
    device->tick(clockText());
    device->moveToThread(m_deviceThreads[m_devices.size() % m_deviceThreads.size()].get());
    m_devices[padCode].device = device;
}

void DeviceHub::setDownloads(const QString& root, qint64 maxBytes)
{
    m_downloadsRoot = root;
    m_maxDownloadBytes = maxBytes;
}

QJsonArray DeviceHub::downloads(const QString& padCode) const
{
    QJsonArray list;
    if (m_downloadsRoot.isEmpty() || !find(padCode))
        return list;
    const QDir folder(QDir(m_downloadsRoot).filePath(padCode));
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            continue;
        list.append(QJsonObject{{QStringLiteral("name"), info.fileName()},
                                {QStringLiteral("size"), double(info.size())},
                                {QStringLiteral("sha256"), QString::fromLatin1(hash.result().toHex())}});
    }
    return list;
}

bool DeviceHub::hasDevice(const QString& padCode) const
{
    return find(padCode) != nullptr;
}

void DeviceHub::rebootDevice(const QString& padCode)
{
    auto it = m_devices.find(padCode);
    if (it == m_devices.end())
        return;
    Device& entry = it->second;
    entry.back.setRemainingTime(m_rebootMs);
    SimulatedDevice* device = entry.device;
    const QDeadlineTimer back = entry.back;
    QMetaObject::invokeMethod(
        device, [device, back] { device->reboot(back); }, Qt::QueuedConnection);
    QTimer::singleShot(m_rebootMs, this, [this, padCode] { decideParked(padCode); });
}

void DeviceHub::endSessions(const QString& padCode)
{
    if (const Device* entry = find(padCode)) {
        SimulatedDevice* device = entry->device;
        QMetaObject::invokeMethod(
            device, [device] { device->dropConnections(swwire::kCloseNormal); }, Qt::QueuedConnection);
    }
}

QJsonArray DeviceHub::receivedEvents(const QString& padCode, bool withTimes) const
{
    QJsonArray events;
    if (const Device* entry = find(padCode)) {
        SimulatedDevice* device = entry->device;
        onDeviceThread(device, [&] { events = device->events(withTimes); });
    }
    return events;
}

void DeviceHub::clearEvents(const QString& padCode)
{
    if (const Device* entry = find(padCode)) {
        SimulatedDevice* device = entry->device;
        QMetaObject::invokeMethod(
            device, [device] { device->clearEvents(); }, Qt::QueuedConnection);
    }
}

QString DeviceHub::notesText(const QString& padCode) const
{
    QString text;
    if (const Device* entry = find(padCode)) {
        SimulatedDevice* device = entry->device;
        onDeviceThread(device, [&] { text = device->notesText(); });
    }
    return text;
}

QImage DeviceHub::currentScreen(const QString& padCode) const
{
    QImage screen;
    if (const Device* entry = find(padCode)) {
        SimulatedDevice* device = entry->device;
        // A deep copy: the device renders into its frame buffers again while the caller holds this.
        onDeviceThread(device, [&] { screen = device->currentScreen().copy(); });
    }
    return screen;
}

bool DeviceHub::requestCamera(const QString& padCode, bool on)
{
    const Device* entry = find(padCode);
    if (!entry)
        return false;
    SimulatedDevice* device = entry->device;
    QMetaObject::invokeMethod(
        device, [device, on] { device->requestCamera(on); }, Qt::QueuedConnection);
    return true;
}

bool DeviceHub::rotate(const QString& padCode)
{
    const Device* entry = find(padCode);
    if (!entry)
        return false;
    SimulatedDevice* device = entry->device;
    QMetaObject::invokeMethod(
        device, [device] { device->rotate(); }, Qt::QueuedConnection);
    return true;
}

QJsonObject DeviceHub::stats(const QString& padCode) const
{
    QJsonObject stats;
    if (const Device* entry = find(padCode)) {
        SimulatedDevice* device = entry->device;
        onDeviceThread(device, [&] { stats = device->stats(); });
    }
    return stats;
}

void DeviceHub::onLogin(quint64 id, const QString& padCode, const QString& sessionId, const QString& userId)
{
    auto it = m_devices.find(padCode);
    if (it == m_devices.end()) {
        qCInfo(lcDevices) << "login for unknown device" << padCode << "refused";
        refuse(id, int(swwire::RefuseReason::UnknownDevice),
               QStringLiteral("unknown device %1").arg(padCode));
        return;
    }
    Device& entry = it->second;
    if (!entry.back.hasExpired()) {
        qCInfo(lcDevices) << padCode << "is restarting; the login waits";
        entry.parked.push_back(ParkedLogin{id, sessionId, userId});
        return;
    }
    if (m_validator) {
        QString reason;
        if (!m_validator(padCode, sessionId, userId, &reason)) {
            if (reason.isEmpty())
                reason = QStringLiteral("invalid session");
            qCInfo(lcDevices) << "login to" << padCode << "of user" << userId << "refused:" << reason;
            refuse(id, int(swwire::RefuseReason::BadSession), reason);
            return;
        }
    }
    qCInfo(lcDevices) << "user" << userId << "logged in to" << padCode;
    SimulatedDevice* device = entry.device;
    const int maxStreams = m_limits.maxStreamsPerSession;
    DevicePort* port = m_port;
    QMetaObject::invokeMethod(
        port,
        [port, id, device, maxStreams] {
            port->handOver(id, device, [device, maxStreams](DeviceConnection* connection) {
                device->attach(connection, maxStreams);
            });
        },
        Qt::QueuedConnection);
}

void DeviceHub::decideParked(const QString& padCode)
{
    auto it = m_devices.find(padCode);
    if (it == m_devices.end())
        return;
    if (!it->second.back.hasExpired()) {
        // Rebooted again meanwhile: that reboot's own timer decides.
        return;
    }
    std::vector<ParkedLogin> parked;
    parked.swap(it->second.parked);
    for (const ParkedLogin& login : parked)
        onLogin(login.id, padCode, login.sessionId, login.userId);
}

void DeviceHub::refuse(quint64 id, int reason, const QString& message)
{
    DevicePort* port = m_port;
    QMetaObject::invokeMethod(
        port, [port, id, reason, message] { port->refuse(id, swwire::RefuseReason(reason), message); },
        Qt::QueuedConnection);
}

void DeviceHub::onTick()
{
    const QString clock = clockText();
    for (auto& entry : m_devices) {
        SimulatedDevice* device = entry.second.device;
        QMetaObject::invokeMethod(
            device, [device, clock] { device->tick(clock); }, Qt::QueuedConnection);
    }
}

const DeviceHub::Device* DeviceHub::find(const QString& padCode) const
{
    auto it = m_devices.find(padCode);
    return it == m_devices.end() ? nullptr : &it->second;
}

void DeviceHub::onDeviceThread(SimulatedDevice* device, const std::function<void()>& work) const
{
    if (device->thread() == QThread::currentThread())
        work();
    else
        QMetaObject::invokeMethod(device, work, Qt::BlockingQueuedConnection);
}
