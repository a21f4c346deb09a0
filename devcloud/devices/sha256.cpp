/*
 * One libcrypto context serves hash after hash; a failed step latches m_ok false, so later calls
 * do nothing until a reset.
 */
#include "devices/sha256.h"

#include <openssl/evp.h>

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    reset();
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::reset()
{
    // A failed allocation keeps m_ok false for good.
    m_ok = m_context != nullptr && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1;
}

void Sha256::addData(const void* data, size_t size)
{
    if (m_ok)
        m_ok = EVP_DigestUpdate(m_context, data, size) == 1;
}

QByteArray Sha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool ok = m_ok && EVP_DigestFinal_ex(m_context, digest, &size) == 1;
    // Overwrites m_ok, hence the outcome saved in ok first.
    reset();
    return ok ? QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex() : QByteArray();
}
