#pragma once

#include <QJsonArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The updater's rules for what it accepts from the page and the release host. Pure functions.
class UpdateRules
{
public:
    // Largest latest.yml and latest.yml.sig accepted; a longer body is aborted and deleted.
    static constexpr qint64 kMaxDescriptionBytes = 64 * 1024;
    static constexpr qint64 kMaxSignatureBytes = 1024;
    // Largest installer accepted when latest.yml states no size.
    static constexpr qint64 kMaxInstallerBytes = qint64(1) << 30;

    // The installer of "file_info": the "file_name" of the last element whose name starts with
    // "Kavio_Setup" and ends with `suffix` (both case-sensitive); empty when none does.
    static QString selectInstaller(const QJsonArray& fileInfo, const QString& suffix);

    // A name that can only name a file directly inside a folder: not empty, not "." or "..", no
    // "/" or "\", no ":" (drive letters and alternate streams), no control characters.
    static bool isPlainFileName(const QString& name);

    // An update path the updater fetches from: an https URL with a host, or an http URL to a
    // loopback address (the local cloud), without user info. Anything else is refused.
    static bool isAllowedUpdatePath(const QString& path);

    // Whole percent of `received` of `total` (64-bit, truncated) as the bar shows it: 0 up to 5 %,
    // and 0 when `total` is not positive (no size known).
    static int progressPercent(qint64 received, qint64 total);

    // This build's own version (KAVIO_VERSION).
    static QString clientVersion();

    // The numbers of a release version: one to four parts separated by dots, each a decimal
    // number of at most nine digits without sign or leading zero ("1.10.0"). Empty for anything
    // else: white space, a suffix ("1.3.0-beta"), an empty part, a letter.
    static QVector<int> parseVersion(const QString& text);

    // Negative, zero or positive as `a` is older than, the same as or newer than `b`, part by part
    // as numbers; a missing part counts as 0 ("1.3" is "1.3.0", "1.10.0" is newer than "1.9.9").
    static int compareVersions(const QVector<int>& a, const QVector<int>& b);

    // Why the release `version` may not be installed by a client of version `current` that has
    // installed, or started the install of, `newestInstalled` before (empty when none): either
    // version malformed, `version` not newer than `current`, or older than `newestInstalled`.
    // Empty when it may be installed. A malformed `newestInstalled` counts as none.
    static QString versionRefusal(const QString& version, const QString& current,
                                  const QString& newestInstalled);
};
