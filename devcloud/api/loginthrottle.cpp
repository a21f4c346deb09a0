/*
 * Counts failures per key and turns the count into a wait measured from the last failure. Callers
 * pass in the current time, so every reading must come from the same clock.
 */
#include "api/loginthrottle.h"

LoginThrottle::LoginThrottle(int freeFailures, qint64 baseDelayMs, qint64 maxDelayMs)
    : m_freeFailures(freeFailures), m_baseDelayMs(baseDelayMs), m_maxDelayMs(maxDelayMs)
{
}

qint64 LoginThrottle::delayAfter(int failures) const
{
    if (failures < m_freeFailures) {
        return 0;
    }
    qint64 delay = m_baseDelayMs;
    // Doubles once for each failure beyond the free ones: with 5, 1000 and 60000, the fifth
    // failure gives 1000, the sixth 2000, and the eleventh reaches 64000, which is cut to 60000.
    for (int i = m_freeFailures; i < failures && delay < m_maxDelayMs; ++i) {
        delay *= 2;
    }
    return qMin(delay, m_maxDelayMs);
}

qint64 LoginThrottle::retryAfterMs(const QString& key, qint64 nowMs) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd() || nowMs - it->lastFailureMs >= ForgetAfterMs) {
        return 0;
    }
    return qMax<qint64>(0, it->lastFailureMs + delayAfter(it->failures) - nowMs);
}

void LoginThrottle::recordFailure(const QString& key, qint64 nowMs)
{
    auto it = m_entries.find(key);
    if (it != m_entries.end() && nowMs - it->lastFailureMs >= ForgetAfterMs) {
        // A lapsed entry is reused with its count reset, so this failure counts as the first.
        it->failures = 0;
    }
    if (it == m_entries.end()) {
        if (m_entries.size() >= MaxKeys) {
            dropOldest();
        }
        it = m_entries.insert(key, Entry());
    }
    ++it->failures;
    it->lastFailureMs = nowMs;
}

void LoginThrottle::dropOldest()
{
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->lastFailureMs < oldest->lastFailureMs) {
            oldest = it;
        }
    }
    if (oldest != m_entries.end()) {
        m_entries.erase(oldest);
    }
}
