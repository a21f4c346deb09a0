#pragma once

class QObject;

// Removal of a leftover per-user installation of the product, which older releases installed
// beside today's per-machine one.
class LegacyInstall
{
public:
    // Windows: when the product's per-user uninstall entry in the registry names a quiet
    // uninstaller ("QuietUninstallString"), starts it with "/currentuser /S" as a child QProcess of
    // parent (the application object when parent is null); the process is neither waited for nor
    // its result read, so parent must outlive it. Elsewhere: does nothing. GUI thread.
    static void removeLeftover(QObject* parent = nullptr);
};
