#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace swplay {

enum class LogLevel
{
    Error = 0,
    Warning = 1,
    Info = 2,
    Debug = 3
};

// The library's own log: one line per call, "yyyy-MM-dd hh:mm:ss.zzz [LEVEL] message", into the
// file opened by SWRuntime::init(), or standard error when none is open. Thread-safe; callable
// from every thread. Messages never carry session ids or other login secrets.
class Logger
{
public:
    static Logger& instance();

    // Appends to dir/"swplay-YYYYMMDD.log". verbosity: 0 warnings and errors, 1 information,
    // 2 and higher debug. False when the file cannot be opened (logging stays on standard error).
    // Lines of one format beyond ten in ten seconds are only counted and then summarised; opening
    // or closing summarises what was counted and starts the counts again.
    bool open(const std::string& dir, int verbosity);
    void close();
    bool enabled(LogLevel level) const;
    void write(LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    Logger() = default;

    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    int m_maxLevel = static_cast<int>(LogLevel::Info);
};

} // namespace swplay

#define SWLOG_ERROR(...) ::swplay::Logger::instance().write(::swplay::LogLevel::Error, __VA_ARGS__)
#define SWLOG_WARN(...) ::swplay::Logger::instance().write(::swplay::LogLevel::Warning, __VA_ARGS__)
#define SWLOG_INFO(...) ::swplay::Logger::instance().write(::swplay::LogLevel::Info, __VA_ARGS__)
#define SWLOG_DEBUG(...) ::swplay::Logger::instance().write(::swplay::LogLevel::Debug, __VA_ARGS__)
