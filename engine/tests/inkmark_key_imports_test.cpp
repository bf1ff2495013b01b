// Opening and saving an inkmark file import its key set once: the trial load proves the key set importable
// and the load that takes the file, and every save after, bring the same key set to the same Security
// object. The program puts its own CryptImportKey before the crypto layer's, to count each blob it sees.
#include "corvane/crypto/cryptoapi.h"
#include "inkmark_fixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using namespace corvane::engine::testing;

namespace {

std::mutex importsMutex;
std::map<Bytes, int> importsByBlob;

using ImportKey = BOOL (*)(HCRYPTPROV, const BYTE*, DWORD, HCRYPTKEY, DWORD, HCRYPTKEY*);

// The crypto layer's own CryptImportKey, by its C++ name.
ImportKey LayerImportKey() {
    static const auto next = reinterpret_cast<ImportKey>(dlsym(RTLD_NEXT, "_Z14CryptImportKeymPKhjmjPm"));
    return next;
}

// The blob imported most often since the count was cleared, and how often.
int MostImportsOfOneBlob() {
    std::lock_guard lock(importsMutex);
    int most = 0;
    for (const auto& [blob, count] : importsByBlob)
        most = std::max(most, count);
    return most;
}

void ClearImports() {
    std::lock_guard lock(importsMutex);
    importsByBlob.clear();
}

class InkmarkKeyImports : public InkmarkTest {};

TEST_F(InkmarkKeyImports, OpenAndSaveImportTheKeySetOnce) {
    ASSERT_NE(LayerImportKey(), nullptr) << "the crypto layer's CryptImportKey is not found by its name";
    const InkmarkConfig config{.name = "plain"};
    CCryptData ink;
    Fill(ink, config);
    const auto path = TempPath("imports.dmk");
    SaveAs(ink, config, path);

    CCryptData opened;
    ClearImports();
    ASSERT_TRUE(opened.Open(path.c_str(), TRUE, nullptr)) << opened.GetLastError();
    EXPECT_GT(MostImportsOfOneBlob(), 0) << "the key set is proven at open";
    EXPECT_EQ(MostImportsOfOneBlob(), 1) << "the trial load and the load that took the file";
    ASSERT_TRUE(opened.SaveToFile(TempPath("saved.dmk").c_str())) << opened.GetLastError();
    EXPECT_EQ(MostImportsOfOneBlob(), 1) << "the save after";
}

} // namespace

BOOL CryptImportKey(HCRYPTPROV prov, const BYTE* data, DWORD dataLength, HCRYPTKEY wrapKey, DWORD flags,
                    HCRYPTKEY* key) {
    if (data) {
        std::lock_guard lock(importsMutex);
        ++importsByBlob[Bytes(data, data + dataLength)];
    }
    return LayerImportKey()(prov, data, dataLength, wrapKey, flags, key);
}
