// The Security object's key record from outside (an inkmark file's "Cryptography keys"): read under
// every flag set, every length checked before use.
#include "key_record.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (DWORD flags : {KEY_EXCHANGE_DATA, ENCRYPT_KEY_DATA, ALL_SECURITY_DATA}) {
        corvane::services::KeySetBlobs keys;
        if (SUCCEEDED(corvane::services::readKeyRecord({data, size}, flags, keys)))
            corvane::services::writeKeyRecord(keys, flags);
    }
    return 0;
}
