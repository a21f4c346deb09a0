/*
 * Reads a TCP socket's unsent byte count with ioctl and sets its low-water mark with setsockopt.
 */
#include "devices/socketqueue.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace socketqueue {

qint64 unsentBytes(qintptr socket)
{
    int bytes = 0;
    // SIOCOUTQNSD leaves out bytes sent but not yet acknowledged.
    if (socket < 0 || ::ioctl(int(socket), SIOCOUTQNSD, &bytes) != 0)
        return 0;
    return bytes;
}

void setSendLowWater(qintptr socket, int bytes)
{
    if (socket >= 0)
        ::setsockopt(int(socket), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &bytes, sizeof bytes);
}

} // namespace socketqueue
