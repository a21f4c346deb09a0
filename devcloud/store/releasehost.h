#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

// The release files of the update flow, generated in the data folder at start: a small stand-in
// installer, the release description latest.yml (version and the installer's SHA-512 in Base64),
// its Ed25519 signature (latest.yml.sig, Base64) and the public key (signing.pub, Base64). The
// signing key is made on first start and kept in the folder, readable by the owner only. Files
// are served from memory by name; no request path ever reaches the file system. Main thread.
class ReleaseHost
{
public:
    static constexpr const char* Version = "1.3.0";

    // Writes the files into `dir` (created when missing); false (logged) on failure.
    bool prepare(const QString& dir);

    QString installerName() const { return m_installerName; }
    QByteArray installerDigest() const { return m_digest; } // standard Base64 of SHA-512

    // Whether a file of that name is served, its bytes and content type.
    bool has(const QString& name) const { return m_files.contains(name); }
    QByteArray file(const QString& name) const { return m_files.value(name).bytes; }
    QByteArray contentType(const QString& name) const { return m_files.value(name).contentType; }

    // The announcement of "/apiv1/app/release" for a peer that reached us at `origin`.
    QJsonObject announcement(const QString& origin) const;

private:
    struct File
    {
        QByteArray bytes;
        QByteArray contentType;
    };

    bool loadOrCreateKey(const QString& path, QByteArray* secretKey, QByteArray* publicKey);
    static bool writeFile(const QString& path, const QByteArray& bytes);

    QString m_installerName;
    QByteArray m_digest;
    QHash<QString, File> m_files;
};
