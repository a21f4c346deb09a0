#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// Counts open connections by a key, per key and in total, against fixed caps: the device port's
// connections by peer address, and the hub's streams by user. Thread-safe: places are taken on the
// port's or the hub's thread, and the device threads give them back when the connections they took
// over close.
class PeerLimiter
{
public:
    PeerLimiter(int maxTotal, int maxPerPeer);

    enum class Admission
    {
        Admitted,
        PeerFull,
        TotalFull
    };
    // Takes a place for peer when both caps allow it.
    Admission tryAdmit(const QString& peer);
    // Gives back a place taken with tryAdmit().
    void release(const QString& peer);
    int total() const;
    int ofPeer(const QString& peer) const;

private:
    mutable QMutex m_mutex;
    QHash<QString, int> m_perPeer;
    int m_total = 0;
    const int m_maxTotal;
    const int m_maxPerPeer;
};
