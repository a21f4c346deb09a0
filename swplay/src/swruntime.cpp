/*
 * Opens and closes the process-wide log and remembers its folder. m_logDir is non-empty only after
 * a successful init() with a folder, and m_mutex guards it because logDir() may be called from
 * other threads.
 */
#include "swplay/swruntime.h"

#include "logger.h"

SWRuntime* SWRuntime::getInstance()
{
    static SWRuntime* runtime = new SWRuntime(); // lives until exit, so late library threads may log
    return runtime;
}

int SWRuntime::init(int logLevel, const char* logDirUtf8)
{
    const std::string dir = logDirUtf8 != nullptr ? logDirUtf8 : "";
    const bool opened = swplay::Logger::instance().open(dir, logLevel);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logDir = opened ? dir : std::string();
    if (opened) {
        SWLOG_INFO("swplay runtime started");
    } else if (!dir.empty()) {
        SWLOG_WARN("cannot open a log file in the given folder; logging to standard error");
    }
    return opened ? 0 : -1;
}

void SWRuntime::deinit()
{
    // Has to precede close(), or the line would miss the log file.
    SWLOG_INFO("swplay runtime stopped");
    swplay::Logger::instance().close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logDir.clear();
}

std::string SWRuntime::logDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logDir;
}
