/*
 * The measurements come from /proc and getrusage, and the results leave as lines of text on
 * standard output. Nothing is kept between calls, so a caller measures a span by subtracting two
 * readings. A /proc file that cannot be read gives false, 0 or no entries instead of an error, and
 * the benchmark carries on.
 */
#include "benchreport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/resource.h>
#include <thread>

namespace benchreport {

namespace {
// Above this share of busy cores the figures are not those of a quiet machine.
constexpr double kBusyLoadPerCore = 0.25;

// The numbers in a /proc/<pid>/task/<tid>/children file of every thread of pid.
std::vector<pid_t> children(pid_t pid)
{
    std::vector<pid_t> result;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        return result;
    }
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        // The kernel lists children per thread, so each thread's file is read. If a thread has
        // ended since readdir(), its file does not open and adds nothing.
        std::ifstream file(tasks + "/" + entry->d_name + "/children");
        pid_t child = 0;
        while (file >> child) {
            result.push_back(child);
        }
    }
    closedir(dir);
    return result;
}
} // namespace

bool warnIfBusy(const char* bench)
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    if (!(file >> load)) {
        return false;
    }
    // hardware_concurrency() may return 0 when the count is unknown, hence the minimum of 1. On 8
    // cores the warning needs a load above 2.0.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (load <= kBusyLoadPerCore * cores) {
        return false;
    }
    std::printf("WARNING %s: the machine is busy (load %.1f on %u cores); these are not quiet-machine "
                "figures\n",
                bench, load, cores);
    std::fflush(stdout);
    return true;
}

void figure(const std::string& name, double value, const std::string& unit, const std::string& goal,
            int decimals)
{
    std::printf("FIGURE %s %.*f %s goal %s\n", name.c_str(), decimals, value, unit.c_str(),
                goal.empty() ? "-" : goal.c_str());
    // Output to a pipe is normally buffered in blocks; flushing lets a reader see the line at
    // once.
    std::fflush(stdout);
}

long proportionalKiB(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(file, line)) {
        // The colon keeps longer names such as "Pss_Anon:" from matching. strtol() then skips the
        // padding and stops at the unit.
        if (line.compare(0, 4, "Pss:") == 0) {
            return std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    return 0;
}

std::vector<pid_t> processTree(pid_t pid, pid_t skip)
{
    std::vector<pid_t> result{pid};
    for (pid_t child : children(pid)) {
        // A skipped child is not descended into, which leaves out its whole subtree. The result
        // lists a parent before its descendants.
        if (child != skip) {
            const std::vector<pid_t> below = processTree(child, skip);
            result.insert(result.end(), below.begin(), below.end());
        }
    }
    return result;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    // values is this function's own copy, so sorting leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    // For 20 values and p = 0.99, ceil(19.8) gives rank 20, so index 19, the largest. The lower
    // bound of 1 serves p = 0, and the min() below keeps the index inside the vector.
    const size_t rank = size_t(std::max(1.0, std::ceil(p * double(values.size()))));
    return values[std::min(values.size(), rank) - 1];
}

} // namespace benchreport
