#include "logger.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>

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

// No peer can fill the disk through the library's log: lines of one format beyond kRepeatLines in
// a window of kRepeatWindowMs are only counted, and summarised when the next line of that format
// comes after the window or the log is closed; the file is moved aside to "<name>.1.log" at
// kMaxFileBytes, the earlier part going.
constexpr int kRepeatLines = 10;
constexpr long long kRepeatWindowMs = 10000;
constexpr long kMaxFileBytes = 16L * 1024 * 1024;

struct Repeat
{
    long long start = 0;
    int written = 0;
    int counted = 0;
    LogLevel level = LogLevel::Info;
    std::string first; // the window's first line
};

// State of the one Logger, used under its mutex. The formats are the library's string literals,
// so the map holds one entry per call site at most.
struct LogState
{
    std::string path;
    long bytes = 0;
    std::unordered_map<const char*, Repeat> repeats;
};

// Never destroyed, so that a line logged while static objects are torn down still finds it.
LogState& state()
{
    static auto* s = new LogState;
    return *s;
}

long long monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "12,034"
std::string grouped(int n)
{
    std::string digits = std::to_string(n);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(size_t(at), ",");
    }
    return digits;
}

// Writes one line to `file` (standard error when none is open), moving the file aside at its cap.
void emitLine(std::FILE*& file, LogLevel level, const char* message)
{
    int millis = 0;
    const std::tm tm = localNow(&millis);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::FILE* out = file != nullptr ? file : stderr;
    const int n = std::fprintf(out, "%s.%03d [%s] %s\n", stamp, millis, levelName(level), message);
    std::fflush(out);
    if (file == nullptr || n <= 0 || (state().bytes += n) < kMaxFileBytes) {
        return;
    }
    std::fclose(file);
    const std::string& path = state().path;
    const std::string part = path.substr(0, path.size() - 4) + ".1.log";
    std::remove(part.c_str());
    std::rename(path.c_str(), part.c_str());
    file = std::fopen(path.c_str(), "a");
    state().bytes = 0;
}

// Writes the summary of the lines `repeat` counted, if any, and starts its window again at `now`.
void summarise(std::FILE*& file, Repeat& repeat, long long now)
{
    if (repeat.counted > 0) {
        const long long seconds = std::max(1LL, (std::min(now - repeat.start, kRepeatWindowMs) + 999) / 1000);
        const std::string line = "\u2026 and " + grouped(repeat.counted) + " more in the last " +
                                 std::to_string(seconds) + " s: " + repeat.first;
        emitLine(file, repeat.level, line.c_str());
    }
    repeat = Repeat();
    repeat.start = now;
}

// Summarises what every format has counted and starts the counts again, as when a file ends.
void endRepeats(std::FILE*& file)
{
    const long long now = monotonicMs();
    for (auto& entry : state().repeats) {
        summarise(file, entry.second, now);
    }
    state().repeats.clear();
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
    std::strftime(name, sizeof name, "swplay-%Y%m%d.log", &tm);
    std::lock_guard<std::mutex> lock(m_mutex);
    endRepeats(m_file);
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_maxLevel = verbosity <= 0 ? static_cast<int>(LogLevel::Warning)
                                : (verbosity == 1 ? static_cast<int>(LogLevel::Info)
                                                  : static_cast<int>(LogLevel::Debug));
    if (dir.empty()) {
        return false;
    }
    state().path = dir + "/" + name;
    m_file = std::fopen(state().path.c_str(), "a");
    state().bytes = m_file != nullptr ? std::ftell(m_file) : 0;
    return m_file != nullptr;
}

void Logger::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    endRepeats(m_file);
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
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(m_mutex);
    if (static_cast<int>(level) > m_maxLevel) {
        return;
    }
    const long long now = monotonicMs();
    Repeat& repeat = state().repeats[format];
    if (now - repeat.start >= kRepeatWindowMs) {
        summarise(m_file, repeat, now);
    }
    if (repeat.written >= kRepeatLines) {
        ++repeat.counted;
        repeat.level = level;
        return;
    }
    if (repeat.written++ == 0) {
        repeat.first = message;
    }
    emitLine(m_file, level, message);
}

} // namespace swplay
