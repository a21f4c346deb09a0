#pragma once

#include "swplay/wire/message.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class DeviceConnection;
class PeerLimiter;
class QTcpServer;

// The listening side of the device port: takes new connections within the caps of a PeerLimiter and
// keeps them until their login is decided. Listens on the thread that creates it, then lives on the
// hub's port thread (moveToThread()); every other method is called there.
//
// When a cap is reached, the oldest connection still before its login makes room; when there is none,
// the new connection is cut at once. A hello goes to the login handler; the hub answers with
// refuse() or handOver(), by the connection's id (a connection gone meanwhile is simply forgotten).
class DevicePort : public QObject
{
    Q_OBJECT
public:
    // Called on the port thread for every hello: connection id, the hello.
    using LoginHandler = std::function<void(quint64 id, const swwire::Hello& hello)>;

    DevicePort(std::shared_ptr<PeerLimiter> limiter, qint64 maxWriteBytes, LoginHandler onLogin);
    ~DevicePort() override;

    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const;
    quint16 port() const { return m_port; }

    void refuse(quint64 id, swwire::RefuseReason reason, const QString& message);
    // Moves the connection to target's thread and hands it over there with attach(connection); false
    // when the connection is gone already.
    bool handOver(quint64 id, QObject* target, std::function<void(DeviceConnection*)> attach);
    // Connections before their login (for tests and figures).
    int pendingCount() const { return int(m_pending.size()); }

private:
    void onNewConnection();
    bool makeRoom(const QString& peer, bool samePeer);
    DeviceConnection* take(quint64 id);

    QTcpServer* m_server;
    std::shared_ptr<PeerLimiter> m_limiter;
    const qint64 m_maxWriteBytes;
    LoginHandler m_onLogin;
    std::map<quint64, DeviceConnection*> m_pending; // by id: oldest first; children of this port
    quint64 m_nextId = 0;
    quint16 m_port = 0;
};
