#pragma once

#include <QtGlobal>

#include <vector>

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

// The value at fraction p (0..1) of the sorted values; 0 for none.
double percentile(std::vector<double> values, double p);
