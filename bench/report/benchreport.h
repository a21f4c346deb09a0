#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Output shared by the benchmarks. Each figure is printed as one line
//     FIGURE <name> <value> <unit> goal <goal>
// (name and unit without spaces; goal such as "<=10" or "-" for none), which ./kavio bench gathers
// into its closing table. All functions print to standard output and may be called from any thread
// of a benchmark's main flow.
namespace benchreport {

// Prints the quiet-machine warning when the one-minute load average is high for the number of
// cores; returns whether it did. bench names the benchmark in the warning.
bool warnIfBusy(const char* bench);

// Prints one FIGURE line. value is printed with `decimals` digits after the point.
void figure(const std::string& name, double value, const std::string& unit, const std::string& goal,
            int decimals = 2);

// Proportional set size of the process pid in KiB (each shared page divided among the processes
// that map it, so a sum over processes counts shared pages once); 0 when unreadable.
long proportionalKiB(pid_t pid);

// pid and every process below it, except skip (and what runs below skip).
std::vector<pid_t> processTree(pid_t pid, pid_t skip = 0);

// CPU time (user + system) this process has used so far, in seconds.
double cpuSeconds();

// The p-quantile of values (0 <= p <= 1) by nearest rank: the sorted values' element at rank
// ceil(p * n), counted from 1 and at least 1, so the smallest value that at least the fraction p of
// the values do not exceed (p = 0: the minimum, p = 0.5 of an even count: the lower middle value,
// p = 1: the maximum). 0 for no values. Every benchmark uses this one rule.
double percentile(std::vector<double> values, double p);

} // namespace benchreport
