#pragma once

#include <QString>

// The form of this system's self-update installer and how it is started.
class InstallerPlatform
{
public:
    // The installer file's suffix, with its dot: ".exe" on Windows, ".sh" (the self-extracting
    // per-user installer) on Linux. A release file is an installer when its name is
    // "Kavio_Setup" + anything + this suffix; the same suffix selects what the pending folder's
    // cleaning removes.
    static QString fileSuffix();

    // Starts the installer at `path` as a detached process, never waited for. Windows: the file is
    // the program, with no arguments. Linux: the POSIX shell runs it (the pending folder may forbid
    // execution), told this process's id, which it waits for to end before it starts the installed
    // client. The path is one argument, never split. False (with nothing started) when the process
    // cannot be created. GUI thread.
    static bool startDetached(const QString& path);
};
