// Cipher keys that depend on a password: a password handed to the crypto layer counts. The key is
// PBKDF2-HMAC-SHA256 with kPasswordIterations over the session key's secret followed by the password's
// UTF-8 bytes, salted by the caller (with bytes that travel with the session key, so a reloaded key set
// derives the same key).
#pragma once

#include "corvane/crypto/cryptoapi.h"
#include "corvane/crypto/password_iterations.h"

#include <span>
#include <string_view>

namespace corvane::crypto {

// A new 128-bit RC4 key derived from the RC4 key `sessionKey` and `password`; the handle is destroyed with
// CryptDestroyKey. FALSE with GetLastError as the other calls.
BOOL derivePasswordKey(HCRYPTKEY sessionKey, std::string_view passwordUtf8, std::span<const BYTE> salt,
                       HCRYPTKEY* key);

} // namespace corvane::crypto
