/*
 * Gives each test a signer key pair made by the context's Security object, and enciphers data
 * under a password with that object or another context's. Key and cipher blocks arrive as task
 * memory and are copied into Bytes and freed at once, so tests need not release them. DwordAt
 * reads little-endian numbers back out of stored records.
 */
#include "keys_fixture.h"

#include "corvane/base/text.h"
#include "corvane/mfc/mem_file.h"

#include <cstring>

namespace corvane::engine::testing {

namespace {

Bytes TakeTask(BYTE* block, ULONG length) {
    Bytes bytes(block, block + length);
    CoTaskMemFree(block);
    return bytes;
}

} // namespace

void KeysTest::SetUp() {
    SecuredContextTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked before
    // Security() is used.
    if (HasFatalFailure())
        return;
    BYTE* priv = nullptr;
    BYTE* pub = nullptr;
    ULONG privLength = 0;
    ULONG pubLength = 0;
    ASSERT_EQ(Security()->GenerateKeyPair(&priv, &privLength, &pub, &pubLength), S_OK);
    privateKey = TakeTask(priv, privLength);
    publicKey = TakeTask(pub, pubLength);
}

Bytes KeysTest::Encipher(const char* password, const Bytes& plain, CSecurityContext* in) {
    ISecurity* security = nullptr;
    (in ? in : context.get())->GetSecurity(&security);
    std::u16string wide = corvane::ansiToWide(password);
    BYTE* input = const_cast<BYTE*>(plain.data());
    ULONG length = ULONG(plain.size());
    BYTE* output = nullptr;
    ULONG outputLength = 0;
    EXPECT_EQ(security->EncryptData(wide.data(), nullptr, 0, 1, &input, &length, &output, &outputLength),
              S_OK);
    return TakeTask(output, outputLength);
}

DWORD DwordAt(const Bytes& bytes, size_t offset) {
    return DWORD(bytes.at(offset)) | DWORD(bytes.at(offset + 1)) << 8 | DWORD(bytes.at(offset + 2)) << 16 |
           DWORD(bytes.at(offset + 3)) << 24;
}

} // namespace corvane::engine::testing
