// The identity of an attached eToken: the first present, initialised token of the PKCS#11 modules that
// p11-kit has registered, read from its token information without logging in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::devices {

// A 32-bit value, little-endian.
using ETokenIdentity = std::array<uint8_t, 4>;

// Looks through the registered modules in p11-kit's order, then through each module's slots in order,
// for a present token flagged initialised. `moduleName` names one module (its configuration file's name
// without ".module"); empty: every module. Modules configured "trust-policy: yes" hold trust anchors,
// not tokens, and are left out. Every module initialised here is finalised before the answer. Nothing
// when no token answers.
std::optional<ETokenIdentity> eTokenIdentity(std::string_view moduleName);

// The identity of a token's serial number (its blank-padded text): the text without trailing blanks;
// when it is all hexadecimal digits, the value of its last eight; otherwise the first four bytes of its
// SHA-256. Nothing for an empty serial number.
std::optional<ETokenIdentity> identityOfSerial(std::string_view serialNumber);

} // namespace corvane::devices
