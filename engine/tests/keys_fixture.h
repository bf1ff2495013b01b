// Test support for the keys part and its user data: a context whose Security object holds a key set, a
// signer key pair from it, the signer key enciphered under a password as the keys part keeps it, and
// records written to and read from memory.
#pragma once

#include "corvane/engine/part_records.h"
#include "record_bytes.h"
#include "service_modules.h"

#include <vector>

namespace corvane::engine::testing {

class KeysTest : public SecuredContextTest {
protected:
    void SetUp() override;
    // The signer key enciphered under `password` by `context`'s Security object.
    Bytes Encipher(const char* password, const Bytes& plain, CSecurityContext* in = nullptr);

    Bytes privateKey; // PRIVATEKEYBLOB of the signer pair
    Bytes publicKey;  // its PUBLICKEYBLOB
};

DWORD DwordAt(const Bytes& bytes, size_t offset);

} // namespace corvane::engine::testing
