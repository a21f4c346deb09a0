/*
 * Looks up a process's resident memory in the text the Linux kernel reports for it.
 */
#include "support/processmemory.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace processmemory {

long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // Example: "VmRSS:    5120 kB" loses its first 6 characters, is trimmed to "5120 kB"
            // and gives 5120.
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

} // namespace processmemory
