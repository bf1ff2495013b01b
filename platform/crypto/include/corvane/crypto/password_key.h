// Cipher keys that depend on a password: a password handed to the crypto layer counts. The key is
// PBKDF2-HMAC-SHA256 over the session key's secret followed by the password's UTF-8 bytes, salted by the
// caller (with bytes that travel with the session key, so a reloaded key set derives the same key).
#pragma once

#include "corvane/crypto/cryptoapi.h"

#include <span>
#include <string_view>

namespace corvane::crypto {

// The iteration count: the REG_DWORD "Password Iterations" of the key "Cryptography Provider" beneath
// HKEY_CURRENT_USER's "Software\Ostrel\Corvane" key; kDefaultPasswordIterations when it is missing or 0.
inline constexpr DWORD kDefaultPasswordIterations = 200000;
DWORD passwordIterations();

// A new 128-bit RC4 key derived from the RC4 key `sessionKey` and `password`; the handle is destroyed with
// CryptDestroyKey. FALSE with GetLastError as the other calls.
BOOL derivePasswordKey(HCRYPTKEY sessionKey, std::string_view passwordUtf8, std::span<const BYTE> salt,
                       HCRYPTKEY* key);

} // namespace corvane::crypto
