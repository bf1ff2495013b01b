// Key blobs and key-container files from outside: every byte string either imports or is refused, and
// what imports can be used.
#include "corvane/crypto/containers.h"
#include "corvane/crypto/cryptoapi.h"
#include "key_container.h"

#include <cstdint>
#include <vector>

namespace {

// One provider for the whole run, holding an exchange pair so that SIMPLEBLOBs are unwrapped too.
HCRYPTPROV provider() {
    static const HCRYPTPROV prov = [] {
        HCRYPTPROV handle = 0;
        const auto name = corvane::crypto::temporaryContainerName("fuzz");
        CryptAcquireContextA(&handle, name.c_str(), nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET);
        HCRYPTKEY pair = 0;
        CryptGenKey(handle, AT_KEYEXCHANGE, 0, &pair);
        CryptDestroyKey(pair);
        return handle;
    }();
    return prov;
}

void use(HCRYPTKEY key) {
    DWORD size = 0;
    CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &size);
    BYTE data[16] = {};
    DWORD length = sizeof data;
    CryptEncrypt(key, 0, TRUE, 0, data, &length, length);
    CryptDestroyKey(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HCRYPTKEY key = 0;
    if (CryptImportKey(provider(), data, DWORD(size), 0, 0, &key))
        use(key);
    corvane::crypto::KeyContainer::parseFile({data, size});
    return 0;
}
