#pragma once

#include <QtGlobal>

namespace processmemory {

// The resident set of the process `pid` in KiB (Linux: VmRSS of /proc/<pid>/status); -1 when it
// cannot be read. Any thread.
long residentKiB(qint64 pid);

} // namespace processmemory
