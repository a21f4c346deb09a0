#pragma once

#include "platform/installerplatform.h"

#include <QByteArray>
#include <QString>

// The pending folder of downloaded installers and the last check before one is started.
//
// The folder holds the release description of the last update run ("latest.yml" and its signature
// "latest.yml.sig"), at most one verified installer under its own name and a partial download
// "temp_<name>.part". GUI thread.
class PendingInstaller
{
public:
    // The application data location + "/pending".
    static QString pendingDir();

    // Standard Base64 of the SHA-512 digest of the file at `path`, read in chunks; empty (logged)
    // when the file cannot be opened or read.
    static QByteArray fileHash(const QString& path);

    // Whether the installer at `path` may be started now by a client of `currentVersion`: it is a
    // file directly in pendingDir(), the folder's latest.yml carries a valid signature by
    // `publicKey` (latest.yml.sig), its version may be installed (UpdateRules::versionRefusal with
    // UpdateHistory's record), and the file's digest equals its "sha512". A file that fails the
    // check is deleted, so it is never run later either. Each refusal is logged with its reason.
    // `version` receives the release's version when the check passes.
    static bool verify(const QString& path, const QByteArray& publicKey, const QString& currentVersion,
                       QString* version = nullptr);

    // verify() with the built-in key and this build's version, then the platform's start of the
    // installer; a started installer's version is recorded in UpdateHistory. False when the check
    // or the start failed.
    static bool start(const QString& path, InstallerPlatform::AfterInstall after);
};
