#pragma once

#include <mutex>
#include <string>

// Process-wide state of the streaming library: its log file. Every other class of the library
// works without init(), but logs only to standard error until it has been called.
class SWRuntime
{
public:
    // The one runtime of the process; never null, never destroyed before exit.
    static SWRuntime* getInstance();

    // Starts the library's log. logLevel: 0 errors and warnings only, 1 and higher also information,
    // 2 and higher also debug lines. logDirUtf8: an existing folder (UTF-8 path); the library
    // appends to "swplay-YYYYMMDD.log" in it. A null or empty folder keeps logging on standard error.
    // Returns 0 on success, -1 when the log file cannot be opened (logging then goes to standard
    // error). Calling it again reopens the log in the new folder. Thread-safe; usually called once
    // on the GUI thread at start-up.
    int init(int logLevel, const char* logDirUtf8);

    // Closes the log file. Players still running keep working and log to standard error. Thread-safe.
    void deinit();

    // The folder given to the last successful init(), empty otherwise.
    std::string logDir() const;

    SWRuntime(const SWRuntime&) = delete;
    SWRuntime& operator=(const SWRuntime&) = delete;

private:
    SWRuntime() = default;
    ~SWRuntime() = default;

    mutable std::mutex m_mutex;
    std::string m_logDir;
};
