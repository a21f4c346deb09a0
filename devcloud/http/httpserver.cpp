/*
 * Accepts TCP sockets, wraps each in an owned connection object and keeps their number within two
 * limits. A newcomer passes the peer's limit first and the total second; at either step makeRoom()
 * may close an older connection for it, else it is counted and dropped. Connections leave the list
 * in makeRoom(), by a queued remove() after they finish, or with the server.
 */
#include "http/httpserver.h"

#include "http/httplog.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>

HttpServer::HttpServer(HttpConnection::Handler handler) : m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer()
{
    m_server.close();
    // Destroys the connections while the server is still whole, so a signal sent during their
    // destruction reaches a live object.
    m_connections.clear();
}

bool HttpServer::listen(const QHostAddress& address, quint16 port)
{
    if (!m_server.listen(address, port)) {
        qCCritical(lcHttp).noquote() << "cannot listen on" << address.toString() << port << ":"
                                     << m_server.errorString();
        return false;
    }
    return true;
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket* pending = m_server.nextPendingConnection()) {
        // The socket arrives as a child of m_server; without a parent, the unique_ptr is its only
        // owner and it is not deleted twice.
        pending->setParent(nullptr);
        auto connection =
            std::make_unique<HttpConnection>(m_nextId++, std::unique_ptr<QTcpSocket>(pending), m_handler);
        const QString peer = connection->peerKey();
        if (countFor(peer) >= MaxConnectionsPerPeer && !makeRoom(peer)) {
            noteRefusal(peer, "connection limit of the peer reached");
            continue;
        }
        if (m_connections.size() >= std::size_t(MaxConnections) && !makeRoom(QString())) {
            noteRefusal(peer, "connection limit reached");
            continue;
        }
        HttpConnection* added = connection.get();
        // The queued call below keeps the id, not the pointer: makeRoom() can destroy the
        // connection before that call runs, and remove() then finds no match.
        const quint64 id = added->id();
        m_connections.push_back(std::move(connection));
        connect(added, &HttpConnection::abandoned, this, &HttpServer::requestAbandoned);
        // Queued: the connection announces its end from inside its socket's signal.
        connect(
            added, &HttpConnection::finished, this, [this, id] { remove(id); }, Qt::QueuedConnection);
    }
}

int HttpServer::countFor(const QString& peerKey) const
{
    return int(std::count_if(
        m_connections.begin(), m_connections.end(),
        [&peerKey](const std::unique_ptr<HttpConnection>& c) { return c->peerKey() == peerKey; }));
}

bool HttpServer::makeRoom(const QString& peerKey)
{
    auto victim = m_connections.end();
    bool victimIdle = false;
    qint64 victimAge = -1;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        HttpConnection* c = it->get();
        if (!peerKey.isEmpty() && c->peerKey() != peerKey) {
            continue;
        }
        const HttpConnection::Phase phase = c->phase();
        if (phase == HttpConnection::Phase::Busy) {
            continue;
        }
        const bool idle = phase == HttpConnection::Phase::Idle;
        const qint64 age = c->phaseAgeMs();
        // An idle connection goes before a slow one whatever their ages; between equals the older
        // goes. With a slow one of 30 s and idle ones of 2 s and 5 s, the idle one of 5 s is
        // closed.
        if ((idle && !victimIdle) || (idle == victimIdle && age > victimAge)) {
            victim = it;
            victimIdle = idle;
            victimAge = age;
        }
    }
    if (victim == m_connections.end()) {
        return false;
    }
    qCDebug(lcHttp).noquote() << "closing" << (victimIdle ? "an idle" : "a slow") << "connection of"
                              << (*victim)->peerKey() << "to make room";
    // Taken out of the list before abort(), so code that abort() triggers no longer finds it
    // there; it is destroyed on return.
    std::unique_ptr<HttpConnection> closed = std::move(*victim);
    m_connections.erase(victim);
    closed->abort();
    return true;
}

void HttpServer::noteRefusal(const QString& peerKey, const char* what)
{
    // One warning a second at most: a flood must not become a flood of log lines.
    ++m_unreportedRefusals;
    const qint64 now = QDeadlineTimer::current().deadline();
    // Refusals within the second are only counted; a later refusal reports them.
    if (now - m_lastWarningMs < 1000) {
        return;
    }
    qCWarning(lcHttp).noquote() << what << "- refused" << m_unreportedRefusals << "connection(s), latest from"
                                << peerKey;
    m_lastWarningMs = now;
    m_unreportedRefusals = 0;
}

void HttpServer::remove(quint64 id)
{
    const auto it =
        std::find_if(m_connections.begin(), m_connections.end(),
                     [id](const std::unique_ptr<HttpConnection>& owned) { return owned->id() == id; });
    if (it != m_connections.end()) {
        m_connections.erase(it);
    }
}
