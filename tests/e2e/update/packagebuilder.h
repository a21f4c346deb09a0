#pragma once

#include <QString>

// Builds the client's packages from this build folder (KAVIO_BUILD_DIR) with cpack, into a folder of
// the caller's. Main thread; blocks while cpack runs.
class PackageBuilder
{
public:
    // Runs `cpack -G <generator>` ("STGZ" or "DEB") into `outDir`; returns the package's path, or an
    // empty string with `error` set.
    static QString build(const QString& generator, const QString& outDir, QString* error);
};
