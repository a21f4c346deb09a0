#pragma once

#include <QtGlobal>

// What /proc tells of a process: its CPU time so far, resident memory, threads and open file
// descriptors. Zero figures when the process is gone. Any thread.
struct ProcessFigures
{
    double cpuSeconds = 0;
    double residentMiB = 0;
    int threads = 0;
    int fds = 0;

    static ProcessFigures of(qint64 pid);
};
