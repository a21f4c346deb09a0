#pragma once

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

    // Whether the installer at `path` may be started now: it is a file directly in pendingDir(),
    // the folder's latest.yml carries a valid signature by `publicKey` (latest.yml.sig), and the
    // file's digest equals that latest.yml's "sha512". A file that fails the check is deleted, so it
    // is never run later either. Each refusal is logged with its reason.
    static bool verify(const QString& path, const QByteArray& publicKey);

    // verify() with the built-in key, then the platform's start of the installer. False when the
    // check or the start failed.
    static bool start(const QString& path);
};
