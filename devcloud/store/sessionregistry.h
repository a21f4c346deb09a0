#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Device sessions issued by "device_apply": a random session id bound to one pad code and one
// user. A session ends on "device_unbind" or when it has not been used for the idle limit; it is
// used while the device reports a live connection and whenever a login with it is accepted.
// It also remembers which devices are restarting. Sessions live in memory only (device connections do not
// survive a restart either). Main thread.
class SessionRegistry : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultIdleLimitMs = 10 * 60 * 1000;
    static constexpr int MaxSessionsPerDevice = 8;

    // Tells whether the device with the pad code has a live connection now.
    using ActivityProbe = std::function<bool(const QString& padCode)>;

    explicit SessionRegistry(qint64 idleLimitMs = DefaultIdleLimitMs, QObject* parent = nullptr);

    void setActivityProbe(ActivityProbe probe) { m_probe = std::move(probe); }

    // Issues a new session for the device; the oldest session of the device is dropped when it
    // already has MaxSessionsPerDevice.
    QString issue(const QString& padCode, qint64 userId);
    // The device login check: the session must be live, issued for this pad code and this user.
    // An accepted login counts as use. `reason` gets a short English text on refusal.
    bool validate(const QString& padCode, const QString& sessionId, const QString& userId, QString* reason);
    // Ends every session of the device.
    void endSessions(const QString& padCode);
    int sessionCount(const QString& padCode) const;

    // Remembers that the device restarts now; isRestarting() is true for RestartMs afterwards.
    void markRestarting(const QString& padCode);
    bool isRestarting(const QString& padCode) const;
    static constexpr qint64 RestartMs = 3000;

    // Drops sessions idle for longer than the limit (also run by an internal timer).
    void sweep();

private:
    struct Session
    {
        QString id;
        qint64 userId = 0;
        qint64 lastUsedMs = 0;
    };

    qint64 m_idleLimitMs;
    QElapsedTimer m_clock;
    QTimer m_sweepTimer;
    ActivityProbe m_probe;
    QHash<QString, QList<Session>> m_sessions; // by pad code
    QHash<QString, qint64> m_restartedAtMs;    // by pad code
};
