#pragma once

#include <QString>

// Files of the data folder are for the service's own user only: folders 0700, files 0600.
class PrivateFiles
{
public:
    // Creates the folder (and its parents) when missing and makes it owner-only; false (logged)
    // when it cannot be made or restricted.
    static bool makeFolder(const QString& path);
    // Makes an existing file owner-only; false (logged) on failure. A missing file is fine.
    static bool restrictFile(const QString& path);
};
