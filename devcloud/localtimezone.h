#pragma once

// The process's local time zone, read once. Without TZ, the C library looks at the system's zone
// file again on every local-time conversion (a file-status call each time, dozens per device list);
// naming that same file in TZ makes it read the zone once and keep it.
class LocalTimeZone
{
public:
    // Call first in main(), before any thread starts: sets TZ to the system zone file when it is
    // unset. A TZ the user set is kept as it is. A change of the system's zone is then seen only
    // after a restart.
    static void pin();
};
