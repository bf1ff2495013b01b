// Shared helpers of the crypto tests: providers on fresh containers, and key blobs in vectors.
#pragma once

#include "corvane/crypto/containers.h"
#include "corvane/crypto/cryptoapi.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvane::crypto::testing {

// A provider on a new temporary container, released and deleted with the object.
class TemporaryProvider {
public:
    // The name is kept in a member because the destructor needs it again: a container is deleted
    // by name, not through its handle. A failed acquire is recorded as a test failure, and the
    // constructor still finishes.
    TemporaryProvider() : name_(temporaryContainerName("test")) {
        EXPECT_TRUE(
            CryptAcquireContextA(&handle_, name_.c_str(), MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET));
    }
    // The handle is closed before the container is deleted. With CRYPT_DELETEKEYSET the call opens
    // nothing, so `none` gets no release of its own.
    ~TemporaryProvider() {
        CryptReleaseContext(handle_, 0);
        HCRYPTPROV none = 0;
        CryptAcquireContextA(&none, name_.c_str(), MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_DELETEKEYSET);
    }
    // A copy would release the same handle and delete the same container a second time.
    TemporaryProvider(const TemporaryProvider&) = delete;
    TemporaryProvider& operator=(const TemporaryProvider&) = delete;

    HCRYPTPROV get() const { return handle_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    HCRYPTPROV handle_ = 0;
};

// The first call passes no buffer and gets the length; the second fills a buffer of that length
// and sets size to the bytes written, to which the blob is trimmed. `wrapKey` is 0 for public and
// private blobs and the exchange key for a SIMPLEBLOB.
inline std::vector<BYTE> exportKey(HCRYPTKEY key, HCRYPTKEY wrapKey, DWORD blobType) {
    DWORD size = 0;
    EXPECT_TRUE(CryptExportKey(key, wrapKey, blobType, 0, nullptr, &size)) << std::hex << GetLastError();
    std::vector<BYTE> blob(size);
    EXPECT_TRUE(CryptExportKey(key, wrapKey, blobType, 0, blob.data(), &size)) << std::hex << GetLastError();
    blob.resize(size);
    return blob;
}

// The caller owns the returned handle and destroys it. Without CRYPT_EXPORTABLE in `flags`, the
// private half of an imported pair cannot be exported again.
inline HCRYPTKEY importKey(HCRYPTPROV prov, const std::vector<BYTE>& blob, HCRYPTKEY wrapKey = 0,
                           DWORD flags = 0) {
    HCRYPTKEY key = 0;
    EXPECT_TRUE(CryptImportKey(prov, blob.data(), DWORD(blob.size()), wrapKey, flags, &key))
        << std::hex << GetLastError();
    return key;
}

} // namespace corvane::crypto::testing
