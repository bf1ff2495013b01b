// The sign code behind a signer's password signature. The signature is made over a slow derivation of the
// password, never over its bytes, so that the stored signature offers no quick offline test of guesses.
#pragma once

#include "corvane/mfc/cstring.h"

#include <span>
#include <vector>

namespace corvane::engine {

// PBKDF2-HMAC-SHA256 with the stored format's iteration count (corvane/crypto/password_iterations.h) over
// the password's ANSI bytes, salted with the SHA-256 of the signer's public key blob; 32 bytes. Empty when
// the derivation fails.
std::vector<BYTE> PasswordCheckCode(const CString& password, std::span<const BYTE> publicKey);
std::vector<BYTE> PasswordCheckCode(LPCWSTR, std::span<const BYTE>) = delete;

} // namespace corvane::engine
