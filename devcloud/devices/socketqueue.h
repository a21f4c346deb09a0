#pragma once

#include <QtGlobal>

// What the kernel holds of a TCP socket's outgoing bytes. The operating system's part of a device
// connection's send bound, one file per system.
namespace socketqueue {

// Bytes written to the socket that the kernel has not sent yet (0 when it cannot tell).
qint64 unsentBytes(qintptr socket);
// The kernel reports the socket writable only while fewer than bytes wait unsent in it, so that a
// writer keeps what the link cannot take in its own buffer, where it can see it.
void setSendLowWater(qintptr socket, int bytes);

} // namespace socketqueue
