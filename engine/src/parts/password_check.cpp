// The slow derivation behind password signatures.
#include "corvane/engine/password_check.h"

#include "corvane/crypto/password_iterations.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace corvane::engine {

// Derives a 32-byte code from the password with PBKDF2-HMAC-SHA256, salted with the SHA-256 hash
// of the public key so that one password gives different codes under different keys; an empty
// result means the derivation failed.
std::vector<BYTE> PasswordCheckCode(const CString& password, std::span<const BYTE> publicKey) {
    BYTE salt[SHA256_DIGEST_LENGTH];
    SHA256(publicKey.data(), publicKey.size(), salt);
    std::vector<BYTE> code(32);
    const std::string& chars = password.str();
    if (PKCS5_PBKDF2_HMAC(chars.data(), int(chars.size()), salt, sizeof salt, crypto::kPasswordIterations,
                          EVP_sha256(), int(code.size()), code.data()) != 1)
        code.clear();
    return code;
}

} // namespace corvane::engine
