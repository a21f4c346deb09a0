/*
 * Makes signed releases for updater tests with libsodium's Ed25519 functions. A signer gets its
 * key pair from a seed file or from a fresh random pair; if that fails it stays without keys,
 * which isValid reports. Writing a release describes the installer by size and digest, signs that
 * description and stores both beside the installer.
 */
#include "support/releasesigner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sodium.h>

namespace {

// Replaces an existing file; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

ReleaseSigner ReleaseSigner::developmentKey()
{
    ReleaseSigner signer;
    QFile file(qEnvironmentVariable("KAVIO_DEV_SIGNING_KEY"));
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // an error. With the variable unset the file name is empty and the open fails.
    if (sodium_init() < 0 || !file.open(QIODevice::ReadOnly)) {
        return signer;
    }
    const QByteArray seed = QByteArray::fromBase64(file.readAll().trimmed());
    // The key derivation reads exactly crypto_sign_SEEDBYTES bytes, so a seed of another length
    // must not reach it.
    if (seed.size() != int(crypto_sign_SEEDBYTES)) {
        return signer;
    }
    // libsodium writes through raw pointers, so both buffers need their full size beforehand.
    signer.m_secretKey.resize(crypto_sign_SECRETKEYBYTES);
    signer.m_publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(signer.m_publicKey.data()),
                             reinterpret_cast<unsigned char*>(signer.m_secretKey.data()),
                             reinterpret_cast<const unsigned char*>(seed.constData()));
    return signer;
}

ReleaseSigner ReleaseSigner::generated()
{
    ReleaseSigner signer;
    if (sodium_init() < 0) {
        return signer;
    }
    signer.m_secretKey.resize(crypto_sign_SECRETKEYBYTES);
    signer.m_publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(signer.m_publicKey.data()),
                        reinterpret_cast<unsigned char*>(signer.m_secretKey.data()));
    return signer;
}

// Needs a valid signer, since libsodium reads a full secret key from m_secretKey. The 64 signature
// bytes become 88 Base64 characters plus the line break.
QByteArray ReleaseSigner::sign(const QByteArray& message) const
{
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
                         reinterpret_cast<const unsigned char*>(m_secretKey.constData()));
    return signature.toBase64() + '\n';
}

QByteArray ReleaseSigner::digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toBase64();
}

// The name and the digest each appear twice, in the files entry and at the top level, and must
// agree. Name and version are inserted unquoted, so they have to be plain YAML text.
QByteArray ReleaseSigner::describe(const QString& name, const QByteArray& installer,
                                   const QByteArray& version)
{
    const QByteArray sha = digest(installer);
    return "version: " + version + "\nfiles:\n  - url: " + name.toUtf8() + "\n    sha512: " + sha +
           "\n    size: " + QByteArray::number(installer.size()) + "\npath: " + name.toUtf8() +
           "\nsha512: " + sha + "\nreleaseDate: '2026-12-18T12:00:00Z'\n";
}

QString ReleaseSigner::writeRelease(const QString& dir, const QString& name, const QByteArray& installer,
                                    const QByteArray& version) const
{
    const QByteArray description = describe(name, installer, version);
    const QString path = dir + QLatin1Char('/') + name;
    // The signature is made over the same bytes that go into latest.yml; building the description
    // twice would risk a mismatch. The first failure stops the chain and leaves the files already
    // written in place.
    if (!QDir().mkpath(dir) || !writeFile(dir + QStringLiteral("/latest.yml"), description) ||
        !writeFile(dir + QStringLiteral("/latest.yml.sig"), sign(description)) ||
        !writeFile(path, installer)) {
        return QString();
    }
    return path;
}
