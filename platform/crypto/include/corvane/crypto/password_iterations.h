// The iteration count of every password derivation in the stored format: the cipher key of a call given a
// password and the code behind a signer's password signature. It is a constant, never a setting: keys
// enciphered at one count do not decipher at another, so a count that could change would leave every
// existing key unreadable, or readable as garbage behind a password that still checks.
#pragma once

namespace corvane::crypto {

inline constexpr int kPasswordIterations = 200000;

} // namespace corvane::crypto
