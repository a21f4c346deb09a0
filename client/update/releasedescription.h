#pragma once

#include <QByteArray>
#include <QString>

// The release description latest.yml as the updater reads it. yaml-cpp and its exceptions stay
// inside parse().
struct ReleaseDescription
{
    QString version;
    // Standard Base64 of the installer's SHA-512 digest, compared as an exact string.
    QString sha512;
    // The installer's size in bytes: the "size" of the "files" entry whose "url" is the installer's
    // file name, else the top-level "size"; -1 when neither states one.
    qint64 installerSize = -1;

    // Parses `text`, whose top level must be a mapping with the scalars "version" and "sha512"
    // (other keys are ignored; a size that is not a non-negative integer counts as none). False with
    // `error` set when the text is not YAML or lacks either key. Any thread.
    static bool parse(const QByteArray& text, const QString& installerName, ReleaseDescription* out,
                      QString* error);
};
