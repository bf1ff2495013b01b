/*
 * Implements hashing over an OpenSSL digest context and provides the process-wide handle table. A
 * Hash takes data until its first value() call, which finishes the digest and caches it for later
 * calls.
 */
#include "objects.h"

#include <openssl/evp.h>

namespace corvane::crypto {

const EVP_MD* mdOf(ALG_ID alg) {
    switch (alg) {
    case CALG_SHA1:
        return EVP_sha1();
    case CALG_MD5:
        return EVP_md5();
    default:
        return nullptr;
    }
}

// An unknown algorithm or a failed start leaves the context null; check valid() before calling
// add() or value().
Hash::Hash(std::shared_ptr<Provider> provider, ALG_ID alg)
    : provider_(std::move(provider)), md_(mdOf(alg)), context_(md_ ? EVP_MD_CTX_new() : nullptr) {
    if (context_ && EVP_DigestInit_ex(context_, md_, nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        context_ = nullptr;
    }
}

Hash::~Hash() {
    EVP_MD_CTX_free(context_);
}

HRESULT Hash::add(std::span<const BYTE> bytes) {
    std::lock_guard lock(mutex_);
    if (finished_)
        return NTE_BAD_HASH_STATE;
    return EVP_DigestUpdate(context_, bytes.data(), bytes.size()) == 1 ? S_OK : NTE_FAIL;
}

std::vector<BYTE> Hash::value() {
    std::lock_guard lock(mutex_);
    if (!finished_) {
        // Sized for the largest digest, then cut to the real length: 20 bytes for SHA-1, 16 for
        // MD5.
        value_.assign(EVP_MAX_MD_SIZE, 0);
        unsigned size = 0;
        EVP_DigestFinal_ex(context_, value_.data(), &size);
        value_.resize(size);
        finished_ = true;
    }
    return value_;
}

Handles& Handles::instance() {
    static Handles handles;
    return handles;
}

} // namespace corvane::crypto
