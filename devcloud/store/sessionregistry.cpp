/*
 * Tracks device sessions in lists by pad code and ends those left idle too long. issue() appends a
 * session, validate() accepts and refreshes it, and sweep() refreshes the sessions of connected
 * devices before dropping idle ones. Times are milliseconds on one monotonic clock started in the
 * constructor, so changes to the system time do not matter.
 */
#include "store/sessionregistry.h"

#include "store/secrets.h"

#include <algorithm>

SessionRegistry::SessionRegistry(qint64 idleLimitMs, QObject* parent)
    : QObject(parent), m_idleLimitMs(idleLimitMs)
{
    m_clock.start();
    // Checks four times per idle limit, within 250 ms to 30 s: the default of 600000 ms gives
    // 150000, cut to 30000, while 2000 gives 500.
    m_sweepTimer.setInterval(int(std::clamp<qint64>(idleLimitMs / 4, 250, 30000)));
    connect(&m_sweepTimer, &QTimer::timeout, this, &SessionRegistry::sweep);
    m_sweepTimer.start();
}

QString SessionRegistry::issue(const QString& padCode, qint64 userId)
{
    QList<Session>& sessions = m_sessions[padCode];
    // Sessions are kept in order of issue, so the first is the oldest issued, even if it was used
    // recently.
    while (sessions.size() >= MaxSessionsPerDevice) {
        sessions.removeFirst();
    }
    Session session;
    session.id = Secrets::randomHex(16);
    session.userId = userId;
    session.lastUsedMs = m_clock.elapsed();
    sessions.append(session);
    return session.id;
}

bool SessionRegistry::validate(const QString& padCode, const QString& sessionId, const QString& userId,
                               QString* reason)
{
    // Sweeping first refuses a session that ran out since the last timer tick.
    sweep();
    auto it = m_sessions.find(padCode);
    if (it != m_sessions.end()) {
        for (Session& session : *it) {
            if (session.id == sessionId && QString::number(session.userId) == userId) {
                session.lastUsedMs = m_clock.elapsed();
                return true;
            }
        }
    }
    if (reason) {
        *reason = QStringLiteral("session invalid or expired");
    }
    return false;
}

void SessionRegistry::endSessions(const QString& padCode)
{
    m_sessions.remove(padCode);
}

int SessionRegistry::sessionCount(const QString& padCode) const
{
    return m_sessions.value(padCode).size();
}

void SessionRegistry::sweep()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // The probe must run before the removal below, or a long connection would lose its
        // session. It must not change m_sessions, which is being iterated.
        if (m_probe && m_probe(it.key())) {
            for (Session& session : *it) {
                session.lastUsedMs = now;
            }
        }
        QList<Session>& sessions = *it;
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                      [&](const Session& s) { return now - s.lastUsedMs > m_idleLimitMs; }),
                       sessions.end());
        it = sessions.isEmpty() ? m_sessions.erase(it) : std::next(it);
    }
}

void SessionRegistry::markRestarting(const QString& padCode)
{
    m_restartedAtMs.insert(padCode, m_clock.elapsed());
}

bool SessionRegistry::isRestarting(const QString& padCode) const
{
    const auto it = m_restartedAtMs.constFind(padCode);
    // A restart marked at 1000 ms counts until 3999 ms and no longer at 4000.
    return it != m_restartedAtMs.constEnd() && m_clock.elapsed() - *it < RestartMs;
}
