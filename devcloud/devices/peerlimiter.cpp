/*
 * Each method holds the one mutex throughout, so checking the caps and changing both counts is a
 * single step for other threads.
 */
#include "devices/peerlimiter.h"

#include <QMutexLocker>

PeerLimiter::PeerLimiter(int maxTotal, int maxPerPeer) : m_maxTotal(maxTotal), m_maxPerPeer(maxPerPeer) {}

PeerLimiter::Admission PeerLimiter::tryAdmit(const QString& peer)
{
    QMutexLocker lock(&m_mutex);
    if (m_total >= m_maxTotal)
        return Admission::TotalFull;
    // operator[] adds an entry for a new peer, so the total is checked first.
    int& count = m_perPeer[peer];
    if (count >= m_maxPerPeer) {
        return Admission::PeerFull;
    }
    ++count;
    ++m_total;
    return Admission::Admitted;
}

void PeerLimiter::release(const QString& peer)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_perPeer.find(peer);
    if (it == m_perPeer.end())
        return;
    --m_total;
    // Erasing at zero keeps peers without connections out of the hash.
    if (--*it <= 0)
        m_perPeer.erase(it);
}

int PeerLimiter::total() const
{
    QMutexLocker lock(&m_mutex);
    return m_total;
}

int PeerLimiter::ofPeer(const QString& peer) const
{
    QMutexLocker lock(&m_mutex);
    return m_perPeer.value(peer);
}
