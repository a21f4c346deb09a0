#pragma once

#include <QJsonArray>
#include <QString>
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
};
