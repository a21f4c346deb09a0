/*
 * Routes logins from one listening port to simulated phones by pad code and answers queries about
 * them; the registry of devices stays on the hub's own thread. A hello arrives on the port thread,
 * is queued to onLogin(), and the verdict is queued back to the port by connection id, as a
 * refusal or as a hand-over to the device's thread. Commands to a device are queued, while getters
 * either block on its thread or take a callback. A login needs an earlier successful listen(), and
 * setDownloads() affects only devices added after it.
 */
#include "devices/devicehub.h"

#include "devices/deviceconnection.h"
#include "devices/devicelog.h"
#include "devices/deviceport.h"
#include "devices/downloaddigests.h"
#include "devices/memoryrelease.h"
#include "devices/peerlimiter.h"
#include "devices/simulateddevice.h"

#include <climits>

#include <QBuffer>
#include <QDir>
#include <QThread>
#include <QThreadPool>
#include <QTime>
#include <QTimer>

namespace {
// Half the logical cores, kept between 2 and 8: 12 cores give 6 threads, 2 give 1 raised to 2, and
// 32 give 16 lowered to 8. The lower bound also keeps the modulo in addDevice() from dividing by
// zero.
int deviceThreadCount()
{
    return qBound(2, QThread::idealThreadCount() / 2, 8);
}

QString clockText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm"));
}
} // namespace

DeviceHub::DeviceHub(QObject* parent)
    : QObject(parent), m_tick(new QTimer(this)), m_files(std::make_unique<QThreadPool>())
{
    // With a single thread the jobs run one after another, so a queued digest and a queued listing
    // never overlap.
    m_files->setMaxThreadCount(1);
    m_release = new QTimer(this);
    m_release->setSingleShot(true);
    m_release->setInterval(kReleaseDelayMs);
    connect(m_release, &QTimer::timeout, this, [] { MemoryRelease::returnFreedMemory(); });
    m_tick->setInterval(1000);
    m_tick->setTimerType(Qt::CoarseTimer);
    connect(m_tick, &QTimer::timeout, this, &DeviceHub::onTick);
    m_tick->start();
    for (int i = deviceThreadCount(); i > 0; --i) {
        // A plain QThread runs an event loop once started, which the queued and blocking calls to
        // the devices depend on.
        m_deviceThreads.push_back(std::make_unique<QThread>());
        m_deviceThreads.back()->setObjectName(QStringLiteral("devices"));
        m_deviceThreads.back()->start();
    }
}

DeviceHub::~DeviceHub()
{
    // The port goes first, so that nothing is handed to a device any more; then the devices, each on
    // its own thread, so that no device still refers to a connection being destroyed. Work queued on
    // a device's thread runs before the device goes; what it hands back to this object is dropped.
    m_closing = true;
    // clear() drops the jobs that have not started and waitForDone() waits for the running one,
    // which may hold a pointer to m_closing and post to this object, so both must still exist.
    // m_closing is set before, so that a digest under way can end early.
    m_files->clear();
    m_files->waitForDone();
    if (m_port) {
        DevicePort* port = m_port;
        // Deleted on its own thread, because its sockets belong there. The blocking call needs
        // that thread's event loop, so quit() may only follow it.
        QMetaObject::invokeMethod(
            port, [port] { delete port; }, Qt::BlockingQueuedConnection);
        m_portThread->quit();
        m_portThread->wait();
    }
    // The device threads have to be running still, since each delete is executed by the event loop
    // of the device's own thread.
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

// The port's caps and the per-user cap are read in listen(); the per-session and per-device caps
// are read from m_limits at each login.
void DeviceHub::setLimits(const Limits& limits)
{
    m_limits = limits;
}

// Binds while the port object still belongs to this thread, so a failure can be reported and the
// object deleted directly, and a later call may try again. Once m_port is set, further calls
// return false and leave the running port alone.
bool DeviceHub::listen(const QHostAddress& address, quint16 port)
{
    if (m_port)
        return false;
    // The total is INT_MAX, which leaves the per-user cap as the one that counts. This limiter is
    // keyed by user id, the one below by peer address.
    m_userStreams = std::make_shared<PeerLimiter>(INT_MAX, m_limits.maxStreamsPerUser);
    auto limiter = std::make_shared<PeerLimiter>(m_limits.maxConnections, m_limits.maxConnectionsPerPeer);
    auto* devicePort =
        new DevicePort(limiter, m_limits.maxWriteBytes, [this](quint64 id, const swwire::Hello& hello) {
            // On the port thread: the decision is taken on the hub's.
            const QString pad = QString::fromStdString(hello.padCode);
            const QString session = QString::fromStdString(hello.sessionId);
            const QString user = QString::number(hello.userId);
            // Queued with copies of the strings, as hello is only a reference. Even a hello
            // received before listen() has stored m_port finds it set, because onLogin() runs only
            // when this thread is back in its event loop.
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
    // The QTcpServer is a child of the port and moves along with it.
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

// A known pad code only gets the new label; its thread and downloads folder stay as they were. A
// new device is set up with direct calls while it still belongs to this thread; after
// moveToThread() it has to be reached through its event loop.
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
    // Gives the device a clock text now instead of at the next onTick(), which may be a second
    // away.
    device->tick(clockText());
    connect(device, &SimulatedDevice::downloadStored, this, &DeviceHub::takeDigest);
    // Threads are used in turn: with 4 of them, the fifth device finds a map size of 4, and 4 % 4
    // puts it on the first thread. The size is read before the new entry is inserted.
    device->moveToThread(m_deviceThreads[m_devices.size() % m_deviceThreads.size()].get());
    m_devices[padCode].device = device;
}

// downloads() looks under the root set last, for older devices too, so a root changed after
// addDevice() makes it look elsewhere than where those devices store.
void DeviceHub::setDownloads(const QString& root, qint64 maxBytes)
{
    m_downloadsRoot = root;
    m_maxDownloadBytes = maxBytes;
}

// Lists on the calling thread, so the caller waits while files without a digest are hashed.
QJsonArray DeviceHub::downloads(const QString& padCode) const
{
    if (m_downloadsRoot.isEmpty() || !find(padCode))
        return QJsonArray();
    return DownloadDigests::list(QDir(m_downloadsRoot).filePath(padCode), m_closing);
}

// With an unknown pad code or no root, done runs before this call returns; otherwise it runs later
// from the hub's event loop.
void DeviceHub::downloads(const QString& padCode, std::function<void(const QJsonArray&)> done)
{
    if (m_downloadsRoot.isEmpty() || !find(padCode)) {
        done(QJsonArray());
        return;
    }
    const QString folder = QDir(m_downloadsRoot).filePath(padCode);
    const std::atomic_bool* closing = &m_closing;
    fromFilesThread<QJsonArray>([folder, closing] { return DownloadDigests::list(folder, *closing); },
                                std::move(done));
}

void DeviceHub::takeDigest(const QString& folder, const QString& name)
{
    const std::atomic_bool* closing = &m_closing;
    m_files->start([folder, name, closing] { DownloadDigests::take(folder, name, *closing); });
}

// Makes two queued hops: work runs on the device's thread, then its result is copied into a call
// back to the hub. An unknown pad code hands done a default-built Result before this returns. The
// captured this stays valid during work, because the destructor waits for each device to be
// deleted on its thread.
template <typename Result>
void DeviceHub::fromDeviceThread(const QString& padCode, std::function<Result(SimulatedDevice*)> work,
                                 std::function<void(const Result&)> done)
{
    const Device* entry = find(padCode);
    if (!entry) {
        done(Result());
        return;
    }
    SimulatedDevice* device = entry->device;
    QMetaObject::invokeMethod(
        device,
        [this, device, work = std::move(work), done = std::move(done)] {
            Result result = work(device);
            QMetaObject::invokeMethod(
                this, [done, result] { done(result); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// work runs on the pool's thread, so it must not touch the hub's state or a device; callers
// capture copies, apart from the atomic m_closing.
template <typename Result>
void DeviceHub::fromFilesThread(std::function<Result()> work, std::function<void(const Result&)> done)
{
    m_files->start([this, work = std::move(work), done = std::move(done)] {
        Result result = work();
        QMetaObject::invokeMethod(
            this, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}

void DeviceHub::receivedEvents(const QString& padCode, std::function<void(const QJsonArray&)> done)
{
    fromDeviceThread<QJsonArray>(
        padCode, [](SimulatedDevice* device) { return device->events(true); }, std::move(done));
}

void DeviceHub::notesText(const QString& padCode, std::function<void(const QString&)> done)
{
    fromDeviceThread<QString>(
        padCode, [](SimulatedDevice* device) { return device->notesText(); }, std::move(done));
}

// The image goes from the device's thread through the hub's to the files thread, and the PNG comes
// back to the hub's. An unknown pad code shows up as a null image and ends as an empty array
// without a files job.
void DeviceHub::currentScreenPng(const QString& padCode, std::function<void(const QByteArray&)> done)
{
    // The copy is taken on the device's thread, the PNG made on the files thread.
    fromDeviceThread<QImage>(
        padCode, [](SimulatedDevice* device) { return device->currentScreen().copy(); },
        [this, done = std::move(done)](const QImage& screen) {
            if (screen.isNull()) {
                done(QByteArray());
                return;
            }
            fromFilesThread<QByteArray>(
                [screen] {
                    QByteArray png;
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    screen.save(&buffer, "PNG");
                    return png;
                },
                done);
        });
}

void DeviceHub::stats(const QString& padCode, std::function<void(const QJsonObject&)> done)
{
    fromDeviceThread<QJsonObject>(
        padCode, [](SimulatedDevice* device) { return device->stats(); }, std::move(done));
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
    // The deadline is set before the device is told, so a login handled right after this call is
    // already parked by onLogin(). The device gets a copy, since entry belongs to the hub's
    // thread.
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
        // Capturing the local by reference works only because onDeviceThread() returns after the
        // lambda has run; a queued call would write to a variable that is gone.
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

// True means that the request was queued, not that the device has acted on it yet.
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

// The text is checked before the device is looked up and compared case-sensitively, so "Game" or
// an empty text returns false. Only the enum value travels to the device's thread.
bool DeviceHub::setContent(const QString& padCode, const QString& content)
{
    PhoneState::Content mode = PhoneState::Content::Still;
    if (content == QLatin1String("game"))
        mode = PhoneState::Content::Game;
    else if (content == QLatin1String("video"))
        mode = PhoneState::Content::Video;
    else if (content != QLatin1String("still"))
        return false;
    const Device* entry = find(padCode);
    if (!entry)
        return false;
    SimulatedDevice* device = entry->device;
    QMetaObject::invokeMethod(
        device, [device, mode] { device->setContent(mode); }, Qt::QueuedConnection);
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

// Serves fresh hellos and parked ones alike. The user's place is taken last, so the earlier exits
// have nothing to give back; from then on the connection's closed signal or a failed hand-over
// returns it.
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
        // Only the id is kept: the connection stays with the port, and if it ends meanwhile, the
        // later answer finds nothing under that id. The validator has not been asked yet, so the
        // session is judged when the login is decided.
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
    // With a cap of 3, a user's fourth open stream is refused, whichever devices the first three
    // are on.
    if (m_userStreams->tryAdmit(userId) != PeerLimiter::Admission::Admitted) {
        const int open = m_userStreams->ofPeer(userId);
        qCInfo(lcDevices) << "login to" << padCode << "of user" << userId << "refused:" << open
                          << "streams open";
        refuse(id, int(swwire::RefuseReason::Busy),
               QStringLiteral("this user has %1 streams open already").arg(open));
        return;
    }
    qCInfo(lcDevices) << "user" << userId << "logged in to" << padCode;
    SimulatedDevice* device = entry.device;
    // Copied into locals because the lambdas below run on the port's and the device's threads,
    // while these members belong to the hub's.
    const int perSession = m_limits.maxStreamsPerSession;
    const int perDevice = m_limits.maxStreamsPerDevice;
    DevicePort* port = m_port;
    std::shared_ptr<PeerLimiter> userStreams = m_userStreams;
    // The user's place goes back when the connection ends, whatever ends it (also a refusal by the
    // device, or the connection gone before its hand-over).
    const auto giveBack = [this, userStreams, userId] {
        userStreams->release(userId);
        // Queued because giveBack runs on the port's or a device's thread, and a QTimer can only
        // be started from its own.
        QMetaObject::invokeMethod(this, &DeviceHub::onStreamClosed, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        port,
        [port, id, device, perSession, perDevice, giveBack] {
            const bool handedOver = port->handOver(
                id, device, [device, perSession, perDevice, giveBack](DeviceConnection* connection) {
                    // Connected before attach(), or a closed emitted during attach() would be
                    // missed and the user's place stay taken.
                    connect(connection, &DeviceConnection::closed, giveBack);
                    device->attach(connection, perSession, perDevice);
                });
            // The connection ended before the port could pass it on, so no closed handler was
            // connected to return the place.
            if (!handedOver)
                giveBack();
        },
        Qt::QueuedConnection);
}

void DeviceHub::onStreamClosed()
{
    // start() restarts a running timer: streams closing at 0, 400 and 900 ms lead to one release,
    // at 1900 ms with the 1000 ms delay.
    m_release->start();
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
    // Emptied by a swap before the loop, since onLogin() may park a login again and would
    // otherwise grow the vector being walked. Logins are decided in order of arrival, so earlier
    // ones get a user's remaining places first.
    std::vector<ParkedLogin> parked;
    parked.swap(it->second.parked);
    for (const ParkedLogin& login : parked)
        onLogin(login.id, padCode, login.sessionId, login.userId);
}

// m_port needs no check here, because a login reaches onLogin() only through a port that listen()
// has set up.
void DeviceHub::refuse(quint64 id, int reason, const QString& message)
{
    DevicePort* port = m_port;
    QMetaObject::invokeMethod(
        port, [port, id, reason, message] { port->refuse(id, swwire::RefuseReason(reason), message); },
        Qt::QueuedConnection);
}

void DeviceHub::onTick()
{
    // Read once, so every device gets the same text in a round.
    const QString clock = clockText();
    for (auto& entry : m_devices) {
        SimulatedDevice* device = entry.second.device;
        QMetaObject::invokeMethod(
            device, [device, clock] { device->tick(clock); }, Qt::QueuedConnection);
    }
}

// The pointer stays valid while other devices are added, since std::map does not move its entries.
const DeviceHub::Device* DeviceHub::find(const QString& padCode) const
{
    auto it = m_devices.find(padCode);
    return it == m_devices.end() ? nullptr : &it->second;
}

// A blocking queued call to the current thread would deadlock, hence the direct call in that case.
// For the same reason work must not wait for the calling thread.
void DeviceHub::onDeviceThread(SimulatedDevice* device, const std::function<void()>& work) const
{
    if (device->thread() == QThread::currentThread())
        work();
    else
        QMetaObject::invokeMethod(device, work, Qt::BlockingQueuedConnection);
}
