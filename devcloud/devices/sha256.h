#pragma once

#include <QByteArray>

#include <cstddef>

struct evp_md_ctx_st;

// An incremental SHA-256 of bytes as they come, on libcrypto's digest, which uses the processor's
// hash instructions where it has them (several times QCryptographicHash's rate). Not copyable; one
// thread at a time.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Starts again from no bytes.
    void reset();
    void addData(const void* data, size_t size);
    // The digest of the bytes added since the last reset as 64 lower-case hex digits (empty if
    // libcrypto failed); the hash then starts again from no bytes.
    QByteArray hexResult();

private:
    evp_md_ctx_st* m_context;
    bool m_ok = false;
};
