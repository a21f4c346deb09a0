/*
 * Accepts sockets, counts them against the limiter's caps and holds each as a pending connection
 * until it is handed over or closes. onNewConnection() passes a connection's hello to the login
 * handler, and the answer comes later through refuse() or handOver(), matched by id. handOver()
 * gives up ownership, while a connection that closes before that is erased and deleted here.
 */
#include "devices/deviceport.h"

#include "devices/deviceconnection.h"
#include "devices/devicelog.h"
#include "devices/peerlimiter.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

DevicePort::DevicePort(std::shared_ptr<PeerLimiter> limiter, qint64 maxWriteBytes, LoginHandler onLogin)
    : m_server(new QTcpServer(this)), m_limiter(std::move(limiter)), m_maxWriteBytes(maxWriteBytes),
      m_onLogin(std::move(onLogin))
{
    connect(m_server, &QTcpServer::newConnection, this, &DevicePort::onNewConnection);
}

DevicePort::~DevicePort()
{
    // The pending connections are children and go with the port.
    m_pending.clear();
}

bool DevicePort::listen(const QHostAddress& address, quint16 port)
{
    if (!m_server->listen(address, port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

QString DevicePort::errorString() const
{
    return m_server->errorString();
}

// The entry stays in m_pending after a refusal; the closed handler removes it.
void DevicePort::refuse(quint64 id, swwire::RefuseReason reason, const QString& message)
{
    auto it = m_pending.find(id);
    if (it != m_pending.end())
        it->second->refuse(reason, message);
}

bool DevicePort::handOver(quint64 id, QObject* target, std::function<void(DeviceConnection*)> attach)
{
    DeviceConnection* connection = take(id);
    if (!connection)
        return false;
    // Keeps the port's closed handler from erasing and deleting a connection that now belongs to
    // target. The parent has to go too, because moveToThread() does not move an object that has
    // one.
    disconnect(connection, nullptr, this, nullptr);
    connection->setParent(nullptr);
    connection->moveToThread(target->thread());
    QMetaObject::invokeMethod(
        target, [connection, attach = std::move(attach)] { attach(connection); }, Qt::QueuedConnection);
    return true;
}

void DevicePort::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        PeerLimiter::Admission admission = m_limiter->tryAdmit(peer);
        // Both caps may be reached: room is made for each in turn.
        for (int attempt = 0; attempt < 2 && admission != PeerLimiter::Admission::Admitted; ++attempt) {
            if (!makeRoom(peer, admission == PeerLimiter::Admission::PeerFull))
                break;
            admission = m_limiter->tryAdmit(peer);
        }
        if (admission != PeerLimiter::Admission::Admitted) {
            qCDebug(lcDevices) << "device port full; connection from" << peer << "cut";
            socket->abort();
            delete socket;
            continue;
        }
        const quint64 id = ++m_nextId;
        std::shared_ptr<PeerLimiter> limiter = m_limiter;
        // The release callback holds its own copies of the limiter and the address, so it still
        // works after the connection has moved to a device's thread.
        auto* connection = new DeviceConnection(
            socket, id, m_maxWriteBytes, [limiter, peer] { limiter->release(peer); }, this);
        m_pending.emplace(id, connection);
        connect(connection, &DeviceConnection::helloReceived, this,
                [this, id](DeviceConnection*, const swwire::Hello& hello) { m_onLogin(id, hello); });
        connect(connection, &DeviceConnection::closed, this, [this, id](DeviceConnection* closed) {
            m_pending.erase(id);
            // Deferred, because the connection is still emitting its own signal.
            closed->deleteLater();
        });
    }
}

// Walks only connections before their hand-over, so a logged-in stream is never cut for a
// newcomer. When the peer's own cap is full, only one of its own connections helps. The loop ends
// right after abort(), since a closed emitted there erases the entry being looked at.
bool DevicePort::makeRoom(const QString& peer, bool samePeer)
{
    for (const auto& entry : m_pending) {
        DeviceConnection* oldest = entry.second;
        if (samePeer && oldest->peer() != peer)
            continue;
        qCDebug(lcDevices) << "device port full; the oldest waiting connection from" << oldest->peer()
                           << "makes room";
        oldest->abort(); // gives its place back at once
        return true;
    }
    return false;
}

DeviceConnection* DevicePort::take(quint64 id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return nullptr;
    DeviceConnection* connection = it->second;
    m_pending.erase(it);
    return connection;
}
