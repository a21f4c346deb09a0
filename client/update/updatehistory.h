#pragma once

#include <QString>

// The newest release version whose installer this client has started, kept across runs in
// AppDataLocation + "/update.ini", so that an older signed release is refused even after the
// client itself was put back to an older version. GUI thread.
class UpdateHistory
{
public:
    static QString filePath();

    // The stored version; empty when none is stored or the stored text is not a valid version.
    static QString newestInstalled();

    // Stores `version` unless the stored one is at least as new. False when `version` is malformed
    // or the file cannot be written.
    static bool recordInstalled(const QString& version);
};
