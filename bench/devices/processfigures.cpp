/*
 * Reads a process's CPU time, resident memory, thread count and open descriptors from Linux's
 * /proc; figures whose file cannot be opened keep their defaults.
 */
#include "processfigures.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

ProcessFigures ProcessFigures::of(qint64 pid)
{
    ProcessFigures figures;
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    QFile stat(proc + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The command name may itself contain spaces or parentheses, so splitting starts after the
        // last one. Index 0 is then the state, and 11 and 12 are user and system time in clock
        // ticks.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            figures.cpuSeconds =
                (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(proc + QStringLiteral("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                figures.residentMiB = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
            else if (line.startsWith("Threads:"))
                figures.threads = line.mid(8).trimmed().toInt();
        }
    }
    figures.fds =
        int(QDir(proc + QStringLiteral("/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    return figures;
}
