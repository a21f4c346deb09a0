#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// Counts the open connections of the device port, per peer address and in total, against fixed
// caps. Thread-safe: the port admits connections on its thread, and the device threads give their
// places back when the connections they took over close.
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
