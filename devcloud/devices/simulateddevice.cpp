/*
 * Joins one phone model to the connections that watch it. Input from a connection goes into the
 * phone, whose signals come back here and are turned into a damaged region and a scheduled render,
 * or into messages to the connections. The render hands one image to all listed connections, so
 * m_dirty, m_damage and m_screen are the state that attaching, input, closing and screen requests
 * share. A connection enters m_connections only once it is logged in, and its counters are moved
 * into the m_closed totals when it closes.
 */
#include "devices/simulateddevice.h"

#include "devices/deviceconnection.h"
#include "devices/devicelog.h"
#include "devices/filereceiver.h"
#include "devices/phonelayout.h"
#include "devices/virtualphone.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {
// Steady clock rather than wall time, so timestamps never jump when the system time is set.
// recordEvent() stamps input from the same clock, so input, frame and sound times can be compared
// directly.
qint64 monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

SimulatedDevice::SimulatedDevice(const QString& padCode, const QString& label, QObject* parent)
    : QObject(parent), m_padCode(padCode), m_phone(new VirtualPhone(padCode, label, this))
{
    // The phone is a child and lives on this object's thread, so these connections are direct: the
    // handlers run inside the phone call that caused them. onInput() and requestCamera() depend on
    // that, because both set a flag that is only meaningful until the call returns.
    connect(m_phone, &VirtualPhone::changed, this, &SimulatedDevice::onChanged);
    connect(m_phone, &VirtualPhone::pointersChanged, this, &SimulatedDevice::onPointersChanged);
    connect(m_phone, &VirtualPhone::orientationChanged, this, &SimulatedDevice::onOrientationChanged);
    connect(m_phone, &VirtualPhone::cameraRequested, this, &SimulatedDevice::onCameraRequested);
    connect(m_phone, &VirtualPhone::sound, this, &SimulatedDevice::onSound);
    connect(m_phone, &VirtualPhone::clipboardChanged, this, &SimulatedDevice::onClipboardChanged);
}

SimulatedDevice::~SimulatedDevice()
{
    // The connections are children, so QObject's destructor deletes them after the members of this
    // class are gone. Cutting their signals here keeps a late closed() from reaching a slot that
    // uses m_connections.
    for (DeviceConnection* connection : qAsConst(m_connections))
        disconnect(connection, nullptr, this, nullptr);
}

void SimulatedDevice::setLabel(const QString& label)
{
    m_phone->setLabel(label);
}

int SimulatedDevice::rotation() const
{
    return m_phone->state().landscape ? 1 : 0;
}

void SimulatedDevice::setDownloads(const QString& folder, qint64 maxBytes)
{
    m_downloads = folder;
    m_maxDownloadBytes = maxBytes;
    QDir(FileReceiver::partialFolder(folder)).removeRecursively();
    showDownloads();
}

void SimulatedDevice::showDownloads()
{
    QVector<PhoneState::Download> list;
    const QDir folder(m_downloads);
    // QDir::Time puts the newest file first. The list is rebuilt from disk each time, so the phone
    // shows what is really in the folder.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files, QDir::Time))
        list.append({info.fileName(), info.size()});
    m_phone->setDownloads(list);
}

void SimulatedDevice::attach(DeviceConnection* connection, int maxStreamsPerSession, int maxStreamsPerDevice)
{
    // Ownership is taken before any check, so a refused connection has an owner too. It is freed
    // through its own closed() signal and never enters m_connections.
    connection->setParent(this);
    connect(connection, &DeviceConnection::closed, connection, &QObject::deleteLater);
    // The deadline starts as QDeadlineTimer{0}, which has already expired, so a device that was
    // never rebooted passes this check.
    if (!m_rebootDeadline.hasExpired()) {
        connection->refuse(swwire::RefuseReason::Busy, QStringLiteral("device is restarting"));
        return;
    }
    // The new connection is not in the list yet, hence >=: with a limit of 4 and 4 streams open,
    // the fifth is refused.
    if (m_connections.size() >= maxStreamsPerDevice) {
        qCInfo(lcDevices) << m_padCode << "refuses a stream:" << m_connections.size() << "open";
        connection->refuse(
            swwire::RefuseReason::Busy,
            QStringLiteral("this device has %1 streams open already").arg(m_connections.size()));
        return;
    }
    const QString& session = connection->sessionId();
    const auto sameSession =
        std::count_if(m_connections.cbegin(), m_connections.cend(),
                      [&](const DeviceConnection* c) { return c->sessionId() == session; });
    if (sameSession >= maxStreamsPerSession) {
        qCInfo(lcDevices) << m_padCode << "refuses a stream: its session has" << sameSession << "open";
        connection->refuse(swwire::RefuseReason::Busy,
                           QStringLiteral("this session has %1 streams open already").arg(sameSession));
        return;
    }
    if (!m_downloads.isEmpty())
        connection->setDownloads(m_downloads, m_maxDownloadBytes);
    connection->accept(rotation());
    // A connection that is not logged in after accept() must not be listed: it would count against
    // the limits and be sent frames. Its closed() is not yet tied to onConnectionClosed(), so it
    // adds nothing to the totals either.
    if (!connection->isLoggedIn())
        return;
    m_connections.append(connection);
    connect(connection, &DeviceConnection::inputReceived, this, &SimulatedDevice::onInput);
    connect(connection, &DeviceConnection::closed, this, &SimulatedDevice::onConnectionClosed);
    connect(connection, &DeviceConnection::frameWanted, this, &SimulatedDevice::sendWantedFrames);
    connect(connection, &DeviceConnection::streamChanged, this, &SimulatedDevice::updateFigures);
    connect(connection, &DeviceConnection::fileStored, this, [this](const QString& name) {
        showDownloads();
        emit downloadStored(m_downloads, name);
    });
    // The phone signals the camera only when its state changes, so a client that joins while it is
    // already on has to be told separately.
    if (m_phone->state().cameraOn)
        connection->sendSensorRequest(kCameraSensor, true, kCameraWidth, kCameraHeight);
    // Runs before sendWantedFrames() because new figures may alter the status bar and mark the
    // screen dirty. The client then gets the freshly rendered screen instead of one that is
    // already out of date.
    updateFigures();
    sendWantedFrames();
}

void SimulatedDevice::dropConnections(uint16_t reason)
{
    // Iterates over a copy, because closing a connection can lead to onConnectionClosed(), which
    // removes it from m_connections.
    const QList<DeviceConnection*> connections = m_connections;
    for (DeviceConnection* connection : connections)
        connection->close(reason);
}

void SimulatedDevice::reboot(const QDeadlineTimer& back)
{
    qCInfo(lcDevices) << m_padCode << "rebooting";
    // Set before the connections are dropped, so attach() already refuses a client that comes back
    // at once.
    m_rebootDeadline = back;
    dropConnections(swwire::kCloseGoingAway);
    m_phone->reset();
}

QString SimulatedDevice::notesText() const
{
    return m_phone->state().text;
}

QJsonArray SimulatedDevice::events(bool withTimes) const
{
    QJsonArray events;
    for (const Event& event : m_events) {
        if (!withTimes) {
            events.append(event.fields);
            continue;
        }
        QJsonObject stamped = event.fields;
        // JSON numbers are doubles, which hold whole numbers exactly up to 2^53; in microseconds
        // that is about 285 years. The time goes into a copy, so the stored event stays without
        // it.
        stamped.insert(QStringLiteral("receivedUs"), double(event.receivedUs));
        events.append(stamped);
    }
    return events;
}

QImage SimulatedDevice::currentScreen()
{
    // Rendering here also submits the frame to the connections and clears m_dirty, so a render
    // timer that is still pending finds nothing left to do.
    if (m_dirty)
        renderNow();
    return m_screen;
}

void SimulatedDevice::requestCamera(bool on)
{
    // The phone emits cameraRequested only on a change of state, and onCameraRequested() sets this
    // flag. If the camera is already on and is requested again, the flag stays false and the
    // request is sent directly below, so clients hear of it exactly once either way.
    m_cameraSignalled = false;
    m_phone->setCamera(on);
    if (!m_cameraSignalled)
        onCameraRequested(on);
}

void SimulatedDevice::rotate()
{
    m_phone->toggleOrientation();
}

void SimulatedDevice::setContent(PhoneState::Content content)
{
    m_phone->setContent(content);
}

QJsonObject SimulatedDevice::stats() const
{
    // Totals start from what closed connections left behind, then the open ones are added: 500
    // frames from closed connections and 100 and 50 from two open ones give 650.
    qint64 videoBytes = m_closedVideoBytes;
    qint64 frames = m_closedFrames;
    qint64 keyFrames = m_closedKeyFrames;
    qint64 soundPackets = m_closedSoundPackets;
    qint64 pings = m_closedPings;
    int soundClients = 0;
    bool streaming = false;
    QJsonArray links;
    for (const DeviceConnection* connection : m_connections) {
        if (connection->isStreaming()) {
            const RateController& rate = connection->rateController();
            links.append(QJsonObject{{QStringLiteral("rateKbps"), connection->videoRateKbps()},
                                     {QStringLiteral("baseRttMs"), rate.baseRttMs()},
                                     {QStringLiteral("queueDelayMs"), rate.queueDelayMs()},
                                     {QStringLiteral("deliveryKbps"), rate.deliveryKbps()},
                                     {QStringLiteral("unsentBytes"), double(connection->unsentBytes())},
                                     {QStringLiteral("unsentBound"), double(connection->unsentBound())},
                                     {QStringLiteral("unsentPeak"), double(connection->unsentPeak())},
                                     {QStringLiteral("framesSkipped"), double(connection->framesSkipped())},
                                     {QStringLiteral("capacityKbps"), connection->linkCapacity().kbps()}});
        }
        videoBytes += connection->videoBytes();
        frames += connection->framesSent();
        keyFrames += connection->keyFrames();
        soundPackets += connection->soundPackets();
        pings += connection->pingsSent();
        soundClients += connection->isSoundOn() ? 1 : 0;
        streaming = streaming || connection->isStreaming();
    }
    return QJsonObject{{QStringLiteral("connections"), m_connections.size()},
                       {QStringLiteral("videoBytes"), double(videoBytes)},
                       {QStringLiteral("framesSent"), double(frames)},
                       {QStringLiteral("keyFrames"), double(keyFrames)},
                       {QStringLiteral("width"), m_lastLevel.width},
                       {QStringLiteral("height"), m_lastLevel.height},
                       {QStringLiteral("fps"), m_lastLevel.fps},
                       {QStringLiteral("bitrate"), double(m_lastLevel.bitrateKbps)},
                       {QStringLiteral("streaming"), streaming},
                       {QStringLiteral("soundPackets"), double(soundPackets)},
                       {QStringLiteral("pingsSent"), double(pings)},
                       {QStringLiteral("soundClients"), soundClients},
                       {QStringLiteral("links"), links}};
}

void SimulatedDevice::tick(const QString& clock)
{
    m_phone->setClock(clock);
    updateFigures();
}

void SimulatedDevice::onInput(const swwire::Message& message)
{
    // The phone's signals arrive before this function returns, and scheduleRender() turns the flag
    // into m_urgent. It has to be cleared at the end, or later clock and figure changes would be
    // sent as urgent too.
    m_input = true;
    if (const auto* touch = std::get_if<swwire::Touch>(&message)) {
        QJsonArray pointers;
        QVector<QPoint> points;
        for (const swwire::Pointer& p : touch->pointers) {
            pointers.append(QJsonObject{{QStringLiteral("x"), p.x},
                                        {QStringLiteral("y"), p.y},
                                        {QStringLiteral("pressure"), p.pressure}});
            points.append(QPoint(p.x, p.y));
        }
        recordEvent(QJsonObject{{QStringLiteral("type"), QStringLiteral("touch")},
                                {QStringLiteral("action"), touch->action},
                                {QStringLiteral("pointers"), pointers}});
        m_phone->touch(touch->action, points);
    } else if (const auto* key = std::get_if<swwire::Key>(&message)) {
        recordEvent(QJsonObject{{QStringLiteral("type"), QStringLiteral("key")},
                                {QStringLiteral("action"), key->action},
                                {QStringLiteral("code"), key->code}});
        m_phone->key(key->action, key->code);
    } else if (const auto* text = std::get_if<swwire::Text>(&message)) {
        const QString string = QString::fromStdString(text->utf8);
        recordEvent(
            QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), string}});
        m_phone->inputText(string);
    } else if (const auto* picture = std::get_if<swwire::Picture>(&message)) {
        const QByteArray jpeg(reinterpret_cast<const char*>(picture->jpeg.data()), int(picture->jpeg.size()));
        const bool valid = m_phone->picture(jpeg);
        // The phone keeps the size of the last good picture, so after a failed decode its state
        // would report an older picture's size. The event carries 0 x 0 instead.
        const QSize size = valid ? m_phone->state().pictureSize : QSize(0, 0);
        recordEvent(QJsonObject{{QStringLiteral("type"), QStringLiteral("picture")},
                                {QStringLiteral("bytes"), jpeg.size()},
                                {QStringLiteral("width"), size.width()},
                                {QStringLiteral("height"), size.height()},
                                {QStringLiteral("valid"), valid}});
    } else if (const auto* audio = std::get_if<swwire::Audio>(&message)) {
        recordEvent(QJsonObject{{QStringLiteral("type"), QStringLiteral("audio")},
                                {QStringLiteral("format"), audio->format},
                                {QStringLiteral("bytes"), int(audio->data.size())}});
    }
    m_input = false;
}

void SimulatedDevice::onConnectionClosed(DeviceConnection* connection)
{
    // The guard makes sure a connection's counters are added to the closed totals only once, even
    // if closed() should arrive again.
    if (!m_connections.removeOne(connection))
        return;
    // Removes only the connections whose receiver is this object. The deleteLater() made in
    // attach() has the connection itself as receiver and stays in force.
    disconnect(connection, nullptr, this, nullptr);
    m_closedVideoBytes += connection->videoBytes();
    m_closedFrames += connection->framesSent();
    m_closedKeyFrames += connection->keyFrames();
    m_closedSoundPackets += connection->soundPackets();
    m_closedPings += connection->pingsSent();
    // With the last client gone, modifiers it left pressed must not affect the next client's
    // typing. The null m_screen makes the next renderNow() paint the full screen, and m_dirty
    // makes sure that render happens before a stored frame is sent.
    if (m_connections.isEmpty()) {
        m_phone->releaseKeys();
        m_renderer.releaseBuffers();
        m_dirty = true;
        m_screen = QImage();
        m_damage = QRegion();
    }
    updateFigures();
}

void SimulatedDevice::onOrientationChanged(bool landscape)
{
    // The phone emits this as it turns, while rendering waits for a later event-loop pass, so the
    // rotation message is handed to the connections before the first frame drawn in the new
    // orientation.
    for (DeviceConnection* connection : qAsConst(m_connections))
        connection->sendRotation(landscape ? 1 : 0);
}

void SimulatedDevice::onCameraRequested(bool on)
{
    m_cameraSignalled = true;
    for (DeviceConnection* connection : qAsConst(m_connections))
        connection->sendSensorRequest(kCameraSensor, on, kCameraWidth, kCameraHeight);
}

void SimulatedDevice::onSound(ToneSynth::Cue cue)
{
    // Taken once, so that all clients get the same time for the same sound.
    const qint64 timestampUs = monotonicUs();
    for (DeviceConnection* connection : qAsConst(m_connections))
        connection->playSound(cue, timestampUs);
}

void SimulatedDevice::onClipboardChanged(const QString& text)
{
    // The text is never logged: a clipboard may hold a secret.
    const QByteArray utf8 = text.toUtf8();
    // The limit applies to UTF-8 bytes, not characters: 4000 characters of three bytes each make
    // 12000 bytes. Text over the limit is dropped whole rather than cut.
    if (utf8.size() > int(swwire::kMaxClipboardText)) {
        qCInfo(lcDevices) << m_padCode << "clipboard of" << utf8.size() << "bytes is too long to send";
        return;
    }
    qCInfo(lcDevices) << m_padCode << "clipboard changed," << utf8.size() << "bytes";
    for (DeviceConnection* connection : qAsConst(m_connections))
        connection->sendClipboard(utf8);
}

void SimulatedDevice::onChanged()
{
    // Damage is kept in portrait coordinates whichever way the phone is turned. Plain assignment
    // is enough, since the full screen covers any damage gathered before.
    m_damage = QRect(0, 0, PhoneLayout::kPortraitWidth, PhoneLayout::kPortraitHeight);
    scheduleRender();
}

void SimulatedDevice::onPointersChanged()
{
    // Both old and new marker areas are needed: when a finger moves from (100, 100) to (300, 100),
    // the first must be repainted to erase the marker and the second to draw it.
    for (const QPoint& p : qAsConst(m_shownPointers))
        m_damage |= PhoneRenderer::touchMarkerRect(p);
    for (const QPoint& p : m_phone->state().pointers)
        m_damage |= PhoneRenderer::touchMarkerRect(p);
    scheduleRender();
}

void SimulatedDevice::scheduleRender()
{
    m_dirty = true;
    // Stays set until the render, so a clock change in the same pass cannot take the urgency away
    // from an input's frame.
    m_urgent = m_urgent || m_input;
    // Nobody watches: the change is rendered when a client attaches or the screen is asked for.
    if (m_renderScheduled || m_connections.isEmpty())
        return;
    m_renderScheduled = true;
    // A zero timer fires after the events at hand, so several changes share one render. m_dirty is
    // checked again because currentScreen() may have rendered in the meantime.
    QTimer::singleShot(0, this, [this] {
        m_renderScheduled = false;
        if (m_dirty)
            renderNow();
    });
}

void SimulatedDevice::renderNow()
{
    // A screen rendered afresh (after a time without clients) has no previous frame to differ from.
    const QRegion damage = m_screen.isNull()
                               ? QRegion(0, 0, PhoneLayout::kPortraitWidth, PhoneLayout::kPortraitHeight)
                               : m_damage;
    m_screen = m_renderer.render(m_phone->state(), damage);
    // Remembered because the phone's own pointers will have moved on by the time
    // onPointersChanged() needs to erase these markers.
    m_shownPointers = m_phone->state().pointers;
    m_screenTimestampUs = monotonicUs();
    // The flags and the damage are reset before the frame is handed out, so a change raised during
    // submitFrame() counts towards the next render instead of being wiped afterwards.
    m_dirty = false;
    m_damage = QRegion();
    const bool urgent = m_urgent;
    m_urgent = false;
    for (DeviceConnection* connection : qAsConst(m_connections))
        connection->submitFrame(m_screen, m_screenTimestampUs, damage.boundingRect(), urgent);
}

void SimulatedDevice::sendWantedFrames()
{
    // A pending change makes m_screen outdated or null. The scheduled render will reach all listed
    // connections, so nothing is sent from here.
    if (m_dirty) {
        scheduleRender();
        return;
    }
    // The screen is unchanged, so it goes out again with its original timestamp and an empty
    // damage rectangle, and only to connections that ask for it.
    for (DeviceConnection* connection : qAsConst(m_connections)) {
        if (connection->wantsFrame())
            connection->submitFrame(m_screen, m_screenTimestampUs, QRect(), false);
    }
}

void SimulatedDevice::updateFigures()
{
    const DeviceConnection* latest = nullptr;
    for (const DeviceConnection* connection : qAsConst(m_connections)) {
        if (connection->isStreaming())
            latest = connection;
    }
    // The level of the last attached connection that is streaming wins. With none streaming the
    // previous level stays, so the phone goes on showing the last known size and rate.
    if (latest)
        m_lastLevel = latest->level();
    // This must not run for each frame sent: with the Settings app open a new frame count repaints
    // the screen, which sends another frame and would never settle. It runs on ticks, on attaching
    // and closing, and on stream changes.
    const QJsonObject figures = stats();
    PhoneState::StreamFigures f;
    f.width = m_lastLevel.width;
    f.height = m_lastLevel.height;
    f.fps = m_lastLevel.fps;
    f.bitrateKbps = int(m_lastLevel.bitrateKbps);
    f.connections = m_connections.size();
    f.framesSent = qint64(figures.value(QStringLiteral("framesSent")).toDouble());
    f.keyFrames = qint64(figures.value(QStringLiteral("keyFrames")).toDouble());
    f.videoBytes = qint64(figures.value(QStringLiteral("videoBytes")).toDouble());
    f.streaming = latest != nullptr;
    m_phone->setStreamFigures(f);
}

void SimulatedDevice::recordEvent(const QJsonObject& event)
{
    // Making room before appending keeps the queue from ever holding more than kMaxEvents entries.
    if (m_events.size() >= size_t(kMaxEvents))
        m_events.pop_front();
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    m_events.push_back({event, qint64(std::chrono::duration_cast<std::chrono::microseconds>(since).count())});
}
