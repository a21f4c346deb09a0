#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

// The release files of the update flow, generated in the data folder at start: the installer
// (a given installer file, or a small stand-in script), the release description latest.yml (version,
// the installer's size and SHA-512 in Base64), its Ed25519 signature (latest.yml.sig, Base64) and
// the public key (signing.pub, Base64). The signing key is the given one (the development key that
// ./kavio makes and compiles into the client), or else one made on first start and kept in the
// folder, readable by the owner only. Files are served from memory by name; no request path ever
// reaches the file system. Main thread.
class ReleaseHost
{
public:
    static constexpr const char* Version = "1.3.0";
    // Largest installer file accepted by prepare().
    static constexpr qint64 MaxInstallerBytes = qint64(1) << 30;

    // Writes the files into `dir` (created when missing). `signingKeyFile`, when not empty, holds
    // the Base64 of a 32-byte Ed25519 seed to sign with; `installerFile`, when not empty, is the
    // installer to serve as Kavio_Setup_<Version>.sh. False (logged) on failure, also when either
    // file is unreadable or malformed.
    bool prepare(const QString& dir, const QString& signingKeyFile = QString(),
                 const QString& installerFile = QString());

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
    static bool loadSeed(const QString& path, QByteArray* secretKey, QByteArray* publicKey);
    static bool loadInstaller(const QString& path, QByteArray* bytes);
    static bool writeFile(const QString& path, const QByteArray& bytes);

    QString m_installerName;
    QByteArray m_digest;
    QHash<QString, File> m_files;
};
