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

    // Whether the installer starts the installed client once it is done.
    enum class AfterInstall
    {
        StartClient,
        StayClosed
    };

    // Starts the installer at `path` as a detached process, never waited for. Windows: the file is
    // the program, with no arguments (it decides itself what follows the install). Linux: the
    // POSIX shell runs it (the pending folder may forbid execution), told this process's id, which
    // it waits for to end before it installs, and told not to start the installed client when
    // `after` is StayClosed. The path is one argument, never split. False (with nothing started)
    // when the process cannot be created. GUI thread.
    static bool startDetached(const QString& path, AfterInstall after);
};
