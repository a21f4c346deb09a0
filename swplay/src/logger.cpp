/*
 * Writes timestamped lines to a daily-named file or to standard error. open() and close() switch
 * the target and write() reads it, all under m_mutex. Message and time stamp are built before that
 * lock is taken, so threads hold each other up only for the output itself.
 */
#include "logger.h"

#include <chrono>
#include <cstdarg>
#include <ctime>

namespace swplay {
namespace {

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Error:
        return "ERROR";
    case LogLevel::Warning:
        return "WARNING";
    case LogLevel::Info:
        return "INFO";
    case LogLevel::Debug:
        return "DEBUG";
    }
    // Reached only by a value cast from outside the enumeration.
    return "?";
}

std::tm localNow(int* millis)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    *millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    // std::localtime() shares one result between callers: the copy is made under a lock.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    const std::tm* local = std::localtime(&t);
    return local != nullptr ? *local : std::tm{};
}

} // namespace

Logger& Logger::instance()
{
    // C++ initialises a local static once, even when several threads make the first call together.
    static Logger logger;
    return logger;
}

bool Logger::open(const std::string& dir, int verbosity)
{
    int millis = 0;
    const std::tm tm = localNow(&millis);
    char name[32];
    // The date is taken at open(), so lines written after midnight stay in the same file until the
    // next open().
    std::strftime(name, sizeof name, "swplay-%Y%m%d.log", &tm);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // Set before the directory check, so an empty dir still changes the verbosity for standard
    // error.
    m_maxLevel = verbosity <= 0 ? static_cast<int>(LogLevel::Warning)
                                : (verbosity == 1 ? static_cast<int>(LogLevel::Info)
                                                  : static_cast<int>(LogLevel::Debug));
    if (dir.empty()) {
        return false;
    }
    m_file = std::fopen((dir + "/" + name).c_str(), "a");
    return m_file != nullptr;
}

void Logger::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool Logger::enabled(LogLevel level) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(level) <= m_maxLevel;
}

void Logger::write(LogLevel level, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and remain terminated.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    int millis = 0;
    const std::tm tm = localNow(&millis);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);

    // Stamps are taken before this lock, so lines from two threads can land slightly out of time
    // order.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Larger numbers are less severe: with the limit at Info (2), Debug (3) is dropped.
    if (static_cast<int>(level) > m_maxLevel) {
        return;
    }
    std::FILE* out = m_file != nullptr ? m_file : stderr;
    std::fprintf(out, "%s.%03d [%s] %s\n", stamp, millis, levelName(level), message);
    // Flushing each line keeps it from being lost in the buffer if the process crashes.
    std::fflush(out);
}

} // namespace swplay
