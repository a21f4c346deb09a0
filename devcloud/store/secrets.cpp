/*
 * Turns passwords, tokens and random bytes into text that can be stored, through libsodium and
 * without any state of its own.
 */
#include "store/secrets.h"

#include <sodium.h>

bool Secrets::init()
{
    // sodium_init() returns 1 when the library is already initialised, so a repeated call also
    // succeeds; only -1 is a failure.
    return sodium_init() >= 0;
}

QByteArray Secrets::hashPassword(const QByteArray& password)
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.constData(), quint64(password.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return QByteArray();
    }
    // The string carries its own salt and cost limits, so nothing else must be stored to verify
    // it. Copying stops at the terminating zero.
    return QByteArray(out);
}

bool Secrets::verifyPassword(const QByteArray& password, const QByteArray& hash)
{
    // STRBYTES counts the terminating zero, so a usable hash is shorter than that.
    if (hash.isEmpty() || hash.size() >= int(crypto_pwhash_STRBYTES)) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.constData(), password.constData(), quint64(password.size())) == 0;
}

QString Secrets::randomHex(int bytes)
{
    QByteArray buffer(bytes, Qt::Uninitialized);
    randombytes_buf(buffer.data(), size_t(buffer.size()));
    const QString hex = QString::fromLatin1(buffer.toHex());
    sodium_memzero(buffer.data(), size_t(buffer.size()));
    return hex;
}

QString Secrets::randomCode(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Leaves out the terminating zero, which could otherwise be drawn as a character: 33 bytes
    // give 32 choices.
    const quint32 count = sizeof(alphabet) - 1;
    QString code;
    code.reserve(length);
    for (int i = 0; i < length; ++i) {
        code.append(QLatin1Char(alphabet[randombytes_uniform(count)]));
    }
    return code;
}

QString Secrets::tokenDigest(const QString& token)
{
    const QByteArray input = token.toUtf8();
    unsigned char digest[crypto_generichash_BYTES];
    // No key is used, so equal tokens give equal digests.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(input.constData()),
                       size_t(input.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}
