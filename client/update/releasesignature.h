#pragma once

#include <QByteArray>

// Ed25519 detached signatures of the release description (libsodium).
class ReleaseSignature
{
public:
    // The key built into the client (the build setting KAVIO_UPDATE_PUBLIC_KEY, Base64): the only key
    // a release is trusted by. Empty when the setting is empty or is not a 32-byte key, which makes
    // every release untrusted. A key served by a release host is never used.
    static QByteArray builtInPublicKey();

    // True when `signatureText` (Base64 of the 64-byte signature, surrounding white space allowed)
    // is a valid signature of exactly `message` by `publicKey` (32 bytes). Any thread.
    static bool verify(const QByteArray& message, const QByteArray& signatureText,
                       const QByteArray& publicKey);
};
