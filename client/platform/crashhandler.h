#pragma once

#include <QString>

// Writes a crash dump into AppDataLocation + "/dump" when the process dies of a fatal fault, so
// that a crash in the field leaves something to look at.
//
// Windows: an unhandled-exception filter writes a minidump ("dump-yyyymmdd-hhmmss.dmp") and ends
// the process without the system's error dialog.
// Linux: handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT run on an alternate stack (so a
// stack overflow is caught too) and write a text dump of the same name holding the signal, the
// executable's build id (which names its debug symbols), a backtrace and the memory map, using
// only async-signal-safe calls; the signal is then raised
// again with its default action, so the process still dies of it.
class CrashHandler
{
public:
    // Installs the handler for the whole process. Call once on the GUI thread after the
    // application object exists and its names are set: the dump folder is derived from
    // AppDataLocation here, before any crash. Later calls do nothing. On Linux the alternate
    // stack belongs to the calling thread; faults of other threads run on their own stacks.
    static void install();

    // AppDataLocation + "/dump".
    static QString dumpDirPath();

    // The dump file name for a local time given as its parts: "dump-20240131-235959.dmp".
    static QString dumpFileName(int year, int month, int day, int hour, int minute, int second);
};
