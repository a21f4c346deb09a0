/*
 * Builds a signed development release and writes it to a folder. prepare() works in a fixed order:
 * get the installer, hash it, describe it in latest.yml, sign exactly those bytes, then write the
 * files. The digest, name and file contents stay in members, from which announcement() later
 * builds the update data, so prepare() has to succeed first. The signing key comes from the
 * caller's seed file or from a key kept in the folder.
 */
#include "store/releasehost.h"

#include "store/privatefiles.h"
#include "store/storelog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSaveFile>

#include <sodium.h>

namespace {

QByteArray installerBytes(const QString& version)
{
    // A harmless stand-in: a shell script that only reports what it is.
    return "#!/bin/sh\n"
           "# Kavio development installer " +
           version.toUtf8() +
           " from the local cloud. It installs nothing.\n"
           "echo \"Kavio installer " +
           version.toUtf8() + " (development build): nothing to install\"\nexit 0\n";
}

} // namespace

// QSaveFile writes to a temporary file and commit() renames it into place, so a failure leaves the
// old file untouched. The permissions are set before the first byte is written.
bool ReleaseHost::writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        qCCritical(lcStore).noquote() << "cannot write" << path << ":" << file.errorString();
        return false;
    }
    return true;
}

// Keeps one key across starts, so that signing.pub stays the same. A missing, unreadable or
// wrongly sized file leads to a new key pair, and signatures made with it do not verify against
// the earlier public key.
bool ReleaseHost::loadOrCreateKey(const QString& path, QByteArray* secretKey, QByteArray* publicKey)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray stored = file.readAll();
        if (stored.size() == int(crypto_sign_SECRETKEYBYTES)) {
            *secretKey = stored;
            publicKey->resize(crypto_sign_PUBLICKEYBYTES);
            // An Ed25519 secret key in libsodium's form contains its public key, so one stored
            // file is enough for both.
            crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey->data()),
                                         reinterpret_cast<const unsigned char*>(stored.constData()));
            return true;
        }
        qCWarning(lcStore).noquote() << "release signing key is damaged, making a new one";
    }
    secretKey->resize(crypto_sign_SECRETKEYBYTES);
    publicKey->resize(crypto_sign_PUBLICKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey->data()),
                        reinterpret_cast<unsigned char*>(secretKey->data()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        qCCritical(lcStore).noquote() << "cannot write the release signing key:" << out.errorString();
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(*secretKey);
    // commit() also fails when an earlier write did, so the result of write() needs no check of
    // its own.
    if (!out.commit()) {
        qCCritical(lcStore).noquote() << "cannot write the release signing key:" << out.errorString();
        return false;
    }
    return true;
}

bool ReleaseHost::loadSeed(const QString& path, QByteArray* secretKey, QByteArray* publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcStore).noquote() << "cannot read the signing key" << path << ":" << file.errorString();
        return false;
    }
    // A 32-byte seed takes 44 Base64 characters, so 256 bytes leave room for white space around
    // it. A character outside the alphabet gives an empty array, which the size check rejects.
    QByteArray seed =
        QByteArray::fromBase64(file.read(256).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (seed.size() != int(crypto_sign_SEEDBYTES)) {
        qCCritical(lcStore).noquote() << "the signing key" << path << "is not the Base64 of a 32-byte seed";
        return false;
    }
    secretKey->resize(crypto_sign_SECRETKEYBYTES);
    publicKey->resize(crypto_sign_PUBLICKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicKey->data()),
                             reinterpret_cast<unsigned char*>(secretKey->data()),
                             reinterpret_cast<const unsigned char*>(seed.constData()));
    // The seed alone is enough to rebuild the secret key, so it is wiped once used.
    sodium_memzero(seed.data(), size_t(seed.size()));
    return true;
}

bool ReleaseHost::loadInstaller(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcStore).noquote() << "cannot read the installer" << path << ":" << file.errorString();
        return false;
    }
    // The whole file is held in memory, hence the upper bound.
    if (file.size() <= 0 || file.size() > MaxInstallerBytes) {
        qCCritical(lcStore).noquote() << "the installer" << path << "is empty or larger than 1 GiB";
        return false;
    }
    *bytes = file.readAll();
    // A read that ends early gives fewer bytes than the file has and counts as a failure.
    return bytes->size() == file.size();
}

bool ReleaseHost::prepare(const QString& dir, const QString& signingKeyFile, const QString& installerFile)
{
    if (!PrivateFiles::makeFolder(dir)) {
        return false;
    }
    const QString version = QString::fromLatin1(Version);
    m_installerName = QStringLiteral("Kavio_Setup_%1.sh").arg(version);
    QByteArray installer;
    if (installerFile.isEmpty()) {
        installer = installerBytes(version);
    } else if (!loadInstaller(installerFile, &installer)) {
        return false;
    }
    // Base64 of the 64 raw bytes, the form used both in latest.yml and in announcement().
    m_digest = QCryptographicHash::hash(installer, QCryptographicHash::Sha512).toBase64();

    // The signature covers these bytes, so the same array is signed and stored; the release date
    // makes them differ between starts.
    const QByteArray yml =
        "version: " + version.toUtf8() + "\nfiles:\n  - url: " + m_installerName.toUtf8() +
        "\n    sha512: " + m_digest + "\n    size: " + QByteArray::number(installer.size()) +
        "\npath: " + m_installerName.toUtf8() + "\nsha512: " + m_digest + "\nreleaseDate: '" +
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + "'\n";

    QByteArray secretKey;
    QByteArray publicKey;
    // A key file named by the caller must hold a seed and is not replaced when it is bad, unlike
    // signing.key, which is made on demand.
    const bool keyLoaded =
        signingKeyFile.isEmpty()
            ? loadOrCreateKey(QDir(dir).filePath(QStringLiteral("signing.key")), &secretKey, &publicKey)
            : loadSeed(signingKeyFile, &secretKey, &publicKey);
    if (!keyLoaded) {
        return false;
    }
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(yml.constData()), quint64(yml.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    // The secret key is not needed past this point; the public key still goes into signing.pub.
    sodium_memzero(secretKey.data(), size_t(secretKey.size()));

    m_files.clear();
    m_files.insert(m_installerName, {installer, "application/octet-stream"});
    m_files.insert(QStringLiteral("latest.yml"), {yml, "text/yaml; charset=utf-8"});
    m_files.insert(QStringLiteral("latest.yml.sig"),
                   {signature.toBase64() + '\n', "text/plain; charset=utf-8"});
    m_files.insert(QStringLiteral("signing.pub"), {publicKey.toBase64() + '\n', "text/plain; charset=utf-8"});
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
        if (!writeFile(QDir(dir).filePath(it.key()), it->bytes)) {
            return false;
        }
    }
    // writeFile() leaves the mode at 0600, which would keep the installer script from being run
    // directly.
    QFile::setPermissions(QDir(dir).filePath(m_installerName),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// The values come from the last prepare(). `origin` must come without a slash at its end, as the
// path is appended directly.
QJsonObject ReleaseHost::announcement(const QString& origin) const
{
    QJsonObject installer;
    installer.insert(QStringLiteral("file_name"), m_installerName);
    installer.insert(QStringLiteral("file_size"), m_files.value(m_installerName).bytes.size());
    installer.insert(QStringLiteral("sha512"), QString::fromLatin1(m_digest));
    QJsonObject data;
    data.insert(QStringLiteral("version"), QString::fromLatin1(Version));
    data.insert(QStringLiteral("update_path"), origin + QStringLiteral("/release"));
    data.insert(QStringLiteral("file_info"), QJsonArray{installer});
    data.insert(QStringLiteral("release_notes"), QStringLiteral("Development release from the local cloud."));
    return data;
}
