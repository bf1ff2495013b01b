/*
 * Moves records between packed files, byte vectors and the engine's object. Files go through the
 * shared signature storage, and SerializeToBlobs turns a CCryptData into record slots or back, its
 * last argument choosing the direction: FALSE writes the object out, TRUE reads it in. To restore
 * a state, LoadRecordFile comes first, then LoadState.
 */
#include "state_file.h"

#include "corvane/base/text.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/service_objects.h"

#include <cstring>

namespace corvane::inkmark {

namespace {

// Slots enough for every record of an embedded state.
constexpr DWORD kStateSlots = 16;
constexpr char kObjectClass[] = "CCryptData";

// The medium points into `name`, so a Medium must stay alive and in place while the storage uses
// it.
struct Medium {
    explicit Medium(const std::string& path) : name(corvane::ansiToWide(path)) {
        medium.ambr_tymed = AMBR_TYMED_DMKFILE;
        medium.lpszFileName = name.data();
    }
    std::u16string name;
    AMBRSTGMEDIUM medium{};
};

struct Storage {
    Storage() { loaded = SUCCEEDED(GetSignatureStorage(&storage)); }
    // Releases only what was obtained: a failed GetSignatureStorage must not be matched by a
    // release.
    ~Storage() {
        if (loaded)
            ReleaseSignatureStorage();
    }
    ISignatureStorage* storage = nullptr;
    bool loaded = false;
};

} // namespace

bool LoadRecordFile(const std::string& path, RecordBytes* records) {
    Storage shared;
    Medium medium(path);
    RAW_SIGNDATA* loaded = nullptr;
    ULONG count = 0;
    if (!shared.loaded || FAILED(shared.storage->LoadData(&medium.medium, &loaded, &count)))
        return false;
    records->clear();
    // The storage hands over the array and each record's buffer; the bytes are copied first, then
    // both are freed with CoTaskMemFree.
    for (ULONG i = 0; i < count; ++i) {
        records->emplace_back(loaded[i].lpData, loaded[i].lpData + loaded[i].dwSize);
        CoTaskMemFree(loaded[i].lpData);
    }
    CoTaskMemFree(loaded);
    return true;
}

bool IsState(const RecordBytes& records) {
    // A class header: the new-class tag, the schema, the name's length and the name.
    const size_t nameLength = sizeof kObjectClass - 1;
    // The size test comes first and keeps the later reads in bounds: 6 + 10 = 16 bytes at least.
    // The schema and length bytes are not compared.
    return !records.empty() && records[0].size() >= 6 + nameLength && records[0][0] == 0xFF &&
           records[0][1] == 0xFF && std::memcmp(records[0].data() + 6, kObjectClass, nameLength) == 0;
}

bool SaveState(CCryptData& ink, const std::string& path) {
    // Zeroed slots let the loop at the end free all sixteen, whatever was filled, since
    // CoTaskMemFree ignores null.
    std::vector<RAW_SIGNDATA> slots(kStateSlots, RAW_SIGNDATA{});
    DWORD index = 0;
    bool saved = SUCCEEDED(ink.SerializeToBlobs(slots.data(), &index, kStateSlots, FALSE));
    Storage shared;
    Medium medium(path);
    saved =
        saved && shared.loaded && SUCCEEDED(shared.storage->SaveData(&medium.medium, slots.data(), index));
    for (RAW_SIGNDATA& slot : slots)
        CoTaskMemFree(slot.lpData);
    return saved;
}

bool LoadState(CCryptData& ink, const RecordBytes& records) {
    std::vector<RAW_SIGNDATA> slots(records.size(), RAW_SIGNDATA{});
    for (size_t i = 0; i < records.size(); ++i) {
        slots[i].dwSize = DWORD(records[i].size());
        // The slots only borrow the caller's bytes, so nothing is freed here and `records` must
        // outlive the call.
        slots[i].lpData = const_cast<BYTE*>(records[i].data());
    }
    DWORD index = 0;
    return SUCCEEDED(ink.SerializeToBlobs(slots.data(), &index, DWORD(slots.size()), TRUE));
}

} // namespace corvane::inkmark
