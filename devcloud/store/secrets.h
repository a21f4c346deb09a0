#pragma once

#include <QByteArray>
#include <QString>

// Password hashing, random tokens and codes, on libsodium. init() must have succeeded before any
// other function is used; every function is thread-safe afterwards.
class Secrets
{
public:
    // Initialises libsodium; false when it cannot be used.
    static bool init();

    // An Argon2id hash string (crypto_pwhash_str, interactive limits); empty on failure (out of
    // memory). Takes tens of milliseconds and tens of megabytes: call it off the main thread when
    // latency matters.
    static QByteArray hashPassword(const QByteArray& password);
    // Whether `password` matches `hash` (constant-time comparison inside libsodium).
    static bool verifyPassword(const QByteArray& password, const QByteArray& hash);

    // `bytes` random bytes, hex encoded (randombytes_buf).
    static QString randomHex(int bytes);
    // A random code of `length` characters from an alphabet without look-alike characters.
    static QString randomCode(int length);
    // The hex BLAKE2b digest (crypto_generichash, 32 bytes) under which a token is stored.
    static QString tokenDigest(const QString& token);
};
