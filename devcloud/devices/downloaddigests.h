#pragma once

#include <QJsonArray>
#include <QString>

#include <atomic>

// The SHA-256 digests of the files in a device's downloads folder, kept outside it, in the hidden
// ".digests/<folder's name>" beside it (one "<size> <mtime ms> <hex>" line per file, named after
// the file), so that the folder holds only what clients sent and a file is hashed once: once it is
// stored, or, for a file without a valid digest (stored by an older version, or changed since),
// once when it is first listed. Stateless: every method may run on any thread; a digest is written
// whole (write and rename) before it counts.
class DownloadDigests
{
public:
    static QString digestFolder(const QString& folder);
    // Records hex as the digest of folder/name as the file is now (size and modification time).
    static bool record(const QString& folder, const QString& name, const QString& hex);
    // The digest of folder/name: the recorded one, or else taken now and recorded (empty when the
    // file cannot be read or cancel became true).
    static QString take(const QString& folder, const QString& name, const std::atomic_bool& cancel);
    // [{"name","size","sha256"}] of the files in folder by name; stops early (with what it has) when
    // cancel becomes true.
    static QJsonArray list(const QString& folder, const std::atomic_bool& cancel);
};
