// Reads arbitrary bytes as a private-key record. What reads must pack again to a record that reads to the
// same id and key; anything else must be refused and leave the record as it was, never crash.
#include "corvane/engine/private_key_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct KeyView {
    std::string id;
    std::vector<BYTE> key;
};

KeyView View(const CPrivateKeyBlob& blob) {
    void* key = nullptr;
    const char* id = nullptr;
    const DWORD length = blob.GetKey(&key, &id);
    const BYTE* bytes = static_cast<const BYTE*>(key);
    return {id ? id : "", std::vector<BYTE>(bytes, bytes + length)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> bytes(data, data + size);
    RAW_SIGNDATA record{ULONG(size), bytes.data(), 0};
    static const BYTE kOldKey[] = {1, 2, 3};
    CPrivateKeyBlob blob;
    blob.SetKey(kOldKey, sizeof kOldKey, "old", FALSE);
    if (FAILED(blob.Unpack(&record))) {
        const KeyView kept = View(blob);
        if (kept.id != "old" || kept.key != std::vector<BYTE>(kOldKey, kOldKey + sizeof kOldKey))
            std::abort();
        return 0;
    }
    const KeyView first = View(blob);
    if (first.key.empty())
        std::abort();
    RAW_SIGNDATA packed{};
    if (FAILED(blob.Pack(&packed)))
        std::abort();
    CPrivateKeyBlob again;
    const HRESULT reread = again.Unpack(&packed);
    CoTaskMemFree(packed.lpData);
    // A wide id is read as bytes and packs back as a narrow text up to its first NUL, so only the key and
    // the id's text are compared.
    const KeyView second = View(again);
    if (FAILED(reread) || second.key != first.key || second.id != first.id)
        std::abort();
    return 0;
}
