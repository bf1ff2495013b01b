/*
 * Derives an RC4 key from a password, a salt and the secret of an existing RC4 session key, using
 * PBKDF2 with HMAC-SHA256. The result is registered as a new handle under the session key's
 * provider.
 */
#include "corvane/crypto/password_key.h"

#include "failure.h"
#include "objects.h"

#include <algorithm>
#include <climits>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace corvane::crypto {

BOOL derivePasswordKey(HCRYPTKEY sessionKey, std::string_view passwordUtf8, std::span<const BYTE> salt,
                       HCRYPTKEY* key) {
    const auto session = Handles::instance().key(sessionKey);
    // An RSA key handle is refused here too, because rc4() is null for it.
    if (!session || !session->rc4())
        return fail(NTE_BAD_KEY);
    if (!key)
        return fail(ERROR_INVALID_PARAMETER);
    // The session key's secret enters with the password, so the password alone, without the key pair that
    // unwraps the session key, opens nothing.
    const auto secret = session->rc4()->secret();
    // Secret first, then password: the order is part of the derivation, and changing it would
    // yield other keys for the same password.
    std::vector<BYTE> input(secret.begin(), secret.end());
    input.insert(input.end(), passwordUtf8.begin(), passwordUtf8.end());
    BYTE derived[kGeneratedRc4Bytes];
    const int ok =
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(input.data()), int(input.size()), salt.data(),
                          int(salt.size()), kPasswordIterations, EVP_sha256(), sizeof derived, derived);
    // Wiped before the result is looked at, so failure leaves no copy here either.
    // Rc4Key::create() copies `derived`, which can then be wiped as well.
    OPENSSL_cleanse(input.data(), input.size());
    auto rc4 = ok == 1 ? Rc4Key::create(derived) : nullptr;
    OPENSSL_cleanse(derived, sizeof derived);
    if (!rc4)
        return fail(NTE_FAIL);
    *key = Handles::instance().add(std::make_shared<Key>(Key{session->provider, std::move(rc4)}));
    return TRUE;
}

} // namespace corvane::crypto
