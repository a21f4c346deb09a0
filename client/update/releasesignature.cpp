/*
 * Checks a detached signature with libsodium after decoding it from Base64. Strict decoding turns
 * malformed text into an empty array, so the length tests on key and signature also catch bad
 * Base64.
 */
#include "update/releasesignature.h"

#include "kavioconfig.h"

#include <sodium.h>

QByteArray ReleaseSignature::builtInPublicKey()
{
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(KAVIO_UPDATE_PUBLIC_KEY),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    return key.size() == int(crypto_sign_PUBLICKEYBYTES) ? key : QByteArray();
}

bool ReleaseSignature::verify(const QByteArray& message, const QByteArray& signatureText,
                              const QByteArray& publicKey)
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0 || publicKey.size() != int(crypto_sign_PUBLICKEYBYTES)) {
        return false;
    }
    const QByteArray signature =
        QByteArray::fromBase64(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // The libsodium call takes no length for the signature or the key and would read past a
    // shorter buffer.
    if (signature.size() != int(crypto_sign_BYTES)) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       quint64(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}
