#pragma once

#include <QHash>
#include <QString>

// Slows down repeated failed sign-ins for one key (an account name or a peer address): after
// `freeFailures` failures in a row, the next attempt must wait baseDelayMs after the last failure,
// doubling with every further failure up to maxDelayMs. A key is forgotten ForgetAfterMs after its
// last failure; at most MaxKeys keys are kept (the one with the oldest failure goes first), so a
// flood of invented names cannot grow memory. Main thread only.
class LoginThrottle
{
public:
    static constexpr int MaxKeys = 10000;
    static constexpr qint64 ForgetAfterMs = 15 * 60 * 1000;

    LoginThrottle(int freeFailures, qint64 baseDelayMs, qint64 maxDelayMs);

    // Milliseconds until an attempt for `key` is allowed; 0 when it is allowed now.
    qint64 retryAfterMs(const QString& key, qint64 nowMs) const;
    void recordFailure(const QString& key, qint64 nowMs);
    // A successful sign-in clears the key's failures.
    void clear(const QString& key) { m_entries.remove(key); }

private:
    struct Entry
    {
        int failures = 0;
        qint64 lastFailureMs = 0;
    };

    qint64 delayAfter(int failures) const;
    void dropOldest();

    int m_freeFailures;
    qint64 m_baseDelayMs;
    qint64 m_maxDelayMs;
    QHash<QString, Entry> m_entries;
};
