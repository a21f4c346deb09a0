#pragma once

#include <QByteArray>
#include <QString>

// Signs release descriptions for tests: with the build's development key (whose public half the
// client trusts) or with a fresh key pair that nobody trusts.
class ReleaseSigner
{
public:
    // The private half named by KAVIO_DEV_SIGNING_KEY (Base64 of the Ed25519 seed); invalid when
    // that file is missing or malformed.
    static ReleaseSigner developmentKey();
    // A key pair made now.
    static ReleaseSigner generated();

    bool isValid() const { return !m_secretKey.isEmpty(); }
    QByteArray publicKey() const { return m_publicKey; }
    // Base64 of the detached Ed25519 signature of `message`, with a line break.
    QByteArray sign(const QByteArray& message) const;

    // A latest.yml for `installer` published as `name`: version, files (url, sha512, size), path,
    // sha512.
    static QByteArray describe(const QString& name, const QByteArray& installer,
                               const QByteArray& version = "1.3.0");
    // Standard Base64 of the SHA-512 digest of `bytes`.
    static QByteArray digest(const QByteArray& bytes);

    // Writes latest.yml of `version`, its signature and the installer into `dir` (created when
    // missing), as the updater leaves them in its pending folder; returns the installer's path,
    // empty on failure.
    QString writeRelease(const QString& dir, const QString& name, const QByteArray& installer,
                         const QByteArray& version = "1.3.0") const;

private:
    QByteArray m_secretKey;
    QByteArray m_publicKey;
};
