#include "platform/crashhandler.h"

#include <QDebug>
#include <QDir>

#include <cwchar>
#include <string>

#include <windows.h>

#include <dbghelp.h>

#ifdef _MSC_VER
#pragma comment(lib, "dbghelp.lib")
#endif

namespace {

// Native path of the dump folder, fixed by install() so that the filter need not ask Qt for it.
std::wstring g_dumpDir;
bool g_installed = false;

// The unhandled-exception filter: writes "dump-yyyymmdd-hhmmss.dmp" with MiniDumpWriteDump and
// lets the process end without the system's error report dialog. Runs on the faulting thread.
LONG WINAPI writeMiniDump(EXCEPTION_POINTERS* exception)
{
    qDebug("unhandled exception, writing a crash dump");

    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[32];
    if (std::swprintf(stamp, 32, L"%.4d%.2d%.2d-%.2d%.2d%.2d", int(now.wYear), int(now.wMonth), int(now.wDay),
                      int(now.wHour), int(now.wMinute), int(now.wSecond)) < 0)
        return EXCEPTION_EXECUTE_HANDLER;

    CreateDirectoryW(g_dumpDir.c_str(), nullptr);

    wchar_t path[MAX_PATH];
    const int length = std::swprintf(path, MAX_PATH, L"%ls\\dump-%ls.dmp", g_dumpDir.c_str(), stamp);
    if (length < 0 || length >= MAX_PATH)
        return EXCEPTION_EXECUTE_HANDLER;

    qDebug("dumpPath ---> %s", QString::fromStdWString(g_dumpDir).toUtf8().constData());

    const HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return EXCEPTION_EXECUTE_HANDLER;

    MINIDUMP_EXCEPTION_INFORMATION info;
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = exception;
    info.ClientPointers = FALSE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr,
                      nullptr);
    CloseHandle(file);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void CrashHandler::install()
{
    if (g_installed)
        return;
    g_installed = true;
    g_dumpDir = QDir::toNativeSeparators(dumpDirPath()).toStdWString();
    SetUnhandledExceptionFilter(writeMiniDump);
}
