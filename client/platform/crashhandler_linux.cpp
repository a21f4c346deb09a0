#include "platform/crashhandler.h"

#include "kavioconfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPlatform, "kavio.platform")

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;
constexpr size_t kAltStackSize = 128 * 1024;

// Fixed by install() and only read afterwards: the signal handler must not allocate or lock.
char g_dumpDir[4096];
long g_utcOffsetSeconds = 0;
bool g_installed = false;
// The alternate signal stack; lives until exit, since the handler may run at any time.
char* g_altStack = nullptr;
// The executable's GNU build id in hex (empty without one): it names the file of its debug symbols,
// /usr/lib/debug/.build-id/<first two>/<rest>.debug.
char g_buildId[2 * 64 + 1];
// Kernel id of the thread that is writing the dump, 0 while none is.
std::atomic<long> g_crashingThread{0};

// dl_iterate_phdr callback: the first object is the executable; copies its build id note into
// g_buildId and stops.
int readBuildId(dl_phdr_info* object, size_t, void*)
{
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object->dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        const char* at = reinterpret_cast<const char*>(object->dlpi_addr + header.p_vaddr);
        const char* const end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            const unsigned char* desc =
                reinterpret_cast<const unsigned char*>(name + ((note->n_namesz + 3) & ~3u));
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                const size_t bytes = std::min<size_t>(note->n_descsz, (sizeof(g_buildId) - 1) / 2);
                for (size_t b = 0; b < bytes; ++b) {
                    g_buildId[2 * b] = "0123456789abcdef"[desc[b] >> 4];
                    g_buildId[2 * b + 1] = "0123456789abcdef"[desc[b] & 15];
                }
                g_buildId[2 * bytes] = '\0';
                return 1;
            }
            at = reinterpret_cast<const char*>(desc) + ((note->n_descsz + 3) & ~3u);
        }
    }
    return 1;
}

// Everything below runs inside the signal handler: async-signal-safe calls only.

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= size_t(written);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, uintptr_t value, unsigned base)
{
    char buffer[24];
    char* p = buffer + sizeof(buffer);
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    writeAll(fd, p, size_t(buffer + sizeof(buffer) - p));
}

// Appends value with at least width digits (zero-padded) and returns the new end.
char* appendPadded(char* out, long value, int width)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < width; ++i)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

void copyFile(int out, const char* path)
{
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        writeText(out, "(not readable)\n");
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        writeAll(out, buffer, size_t(got));
    }
    ::close(in);
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "unknown";
    }
}

// Builds g_dumpDir + "/dump-yyyymmdd-hhmmss.dmp" for the current local time, as
// CrashHandler::dumpFileName() names it. Returns false when the path does not fit.
bool dumpFilePath(char* out, size_t capacity)
{
    const size_t dirLength = std::strlen(g_dumpDir);
    constexpr size_t nameLength = sizeof("/dump-yyyymmdd-hhmmss.dmp");
    if (dirLength + nameLength > capacity)
        return false;

    // Civil date from a day count (proleptic Gregorian), local time via the offset of install().
    const long local = long(::time(nullptr)) + g_utcOffsetSeconds;
    long days = local / 86400;
    long secondOfDay = local % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthIndex = (5 * dayOfYear + 2) / 153;
    const long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    char* p = out;
    std::memcpy(p, g_dumpDir, dirLength);
    p += dirLength;
    std::memcpy(p, "/dump-", 6);
    p += 6;
    p = appendPadded(p, year, 4);
    p = appendPadded(p, month, 2);
    p = appendPadded(p, day, 2);
    *p++ = '-';
    p = appendPadded(p, secondOfDay / 3600, 2);
    p = appendPadded(p, secondOfDay / 60 % 60, 2);
    p = appendPadded(p, secondOfDay % 60, 2);
    std::memcpy(p, ".dmp", 5);
    return true;
}

void writeDump(int signal, const siginfo_t* info, long thread)
{
    char path[sizeof(g_dumpDir) + 32];
    if (!dumpFilePath(path, sizeof(path)))
        return;
    ::mkdir(g_dumpDir, 0700);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    writeText(fd, "Kavio " KAVIO_VERSION " crash dump\nsignal: ");
    writeNumber(fd, uintptr_t(signal), 10);
    writeText(fd, " (");
    writeText(fd, signalName(signal));
    writeText(fd, ")\ncode: ");
    writeNumber(fd, uintptr_t(info ? info->si_code : 0), 10);
    if (info && signal != SIGABRT) {
        writeText(fd, "\naddress: 0x");
        writeNumber(fd, reinterpret_cast<uintptr_t>(info->si_addr), 16);
    }
    if (g_buildId[0] != '\0') {
        writeText(fd, "\nbuild id: ");
        writeText(fd, g_buildId);
    }
    writeText(fd, "\npid: ");
    writeNumber(fd, uintptr_t(::getpid()), 10);
    writeText(fd, "\nthread: ");
    writeNumber(fd, uintptr_t(thread), 10);

    writeText(fd, "\n\nbacktrace:\n");
    void* frames[kMaxFrames];
    const int frameCount = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, frameCount, fd);

    writeText(fd, "\nmemory map:\n");
    copyFile(fd, "/proc/self/maps");
    ::close(fd);
}

void raiseWithDefaultAction(int signal)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // The signal stays blocked until the handler returns; it is then delivered with the default
    // action. A fault re-executes the faulting instruction and ends the process the same way.
    ::raise(signal);
}

void onFatalSignal(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    const long self = long(::syscall(SYS_gettid));
    long owner = 0;
    if (!g_crashingThread.compare_exchange_strong(owner, self)) {
        if (owner != self) {
            // Another thread is writing the dump and ends the process when done.
            for (;;)
                ::pause();
        }
        raiseWithDefaultAction(signal); // a fault inside the handler itself
        return;
    }
    writeDump(signal, info, self);
    errno = savedErrno;
    raiseWithDefaultAction(signal);
}

} // namespace

void CrashHandler::install()
{
    if (g_installed)
        return;
    g_installed = true;

    const QString dir = dumpDirPath();
    const QByteArray encoded = QFile::encodeName(dir);
    if (size_t(encoded.size()) >= sizeof(g_dumpDir)) {
        qCWarning(lcPlatform) << "dump folder path too long, no crash dumps:" << dir;
        return;
    }
    std::memcpy(g_dumpDir, encoded.constData(), size_t(encoded.size()) + 1);
    QDir().mkpath(dir);
    g_utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();

    dl_iterate_phdr(readBuildId, nullptr);

    // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_size = std::max<size_t>(kAltStackSize, SIGSTKSZ);
    g_altStack = new char[stack.ss_size];
    stack.ss_sp = g_altStack;
    if (::sigaltstack(&stack, nullptr) != 0)
        qCWarning(lcPlatform) << "no alternate signal stack:" << std::strerror(errno);

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
    qCInfo(lcPlatform) << "crash dumps go to" << dir;
}
