/*
 * Turns plain record values into the raw arrays and medium descriptors the storage object takes,
 * and turns its task-memory results back into values. A test builds a medium around a name or
 * interface it keeps alive, passes it to StorageClient, and compares the outcome with
 * packedLayout, which builds the expected bytes without calling the object. The stream and file
 * helpers reach the stored bytes by a separate route. Several helpers record a test failure
 * themselves and then return an empty value.
 */
#include "storage_test_support.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace corvane::services::testing {

// The bytes run 3, 10, 17 and so on, wrapping at 256: index 37 gives 262, stored as 6. The pattern
// repeats only after 256 bytes, so most shifted or swapped pieces show up in a comparison.
Record patterned(size_t size, ULONG flags) {
    Record record{Bytes(size), flags};
    for (size_t i = 0; i < size; ++i)
        record.bytes[i] = BYTE(i * 7 + 3);
    return record;
}

// The flags 0x80000001 have the top bit set, which shows whether all 32 bits survive.
Records sampleRecords() {
    return {{Bytes{'i', 'n', 'k'}, 7}, {Bytes{}, 0x80000001}, patterned(3000, 2)};
}

// Only pointers are copied, so `records` must outlive the result and its byte vectors must not be
// resized meanwhile.
std::vector<RAW_SIGNDATA> rawView(Records& records) {
    std::vector<RAW_SIGNDATA> raw;
    for (auto& record : records)
        raw.push_back({ULONG(record.bytes.size()), record.bytes.data(), record.flags});
    return raw;
}

// Takes over the array and each lpData buffer, so the caller must not use or free them afterwards.
// Each record is copied before its buffer is freed, and the array goes last because it holds the
// pointers.
Records takeRecords(RAW_SIGNDATA* records, ULONG count) {
    Records values;
    for (ULONG i = 0; i < count; ++i) {
        values.push_back(
            {Bytes(records[i].lpData, records[i].lpData + records[i].dwSize), records[i].dwStorageFlags});
        CoTaskMemFree(records[i].lpData);
    }
    CoTaskMemFree(records);
    return values;
}

// Lowest byte first: 0x12345678 is appended as 78 56 34 12.
void putDword(Bytes& bytes, DWORD value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(BYTE(value >> (8 * i)));
}

// One record "ink" with flags 7 gives 19 bytes: N = 1, the table entry 11, the size 3, the three
// letters, then the flags 7.
Bytes packedLayout(const Records& records) {
    Bytes packed;
    putDword(packed, DWORD(records.size()));
    // The 8 covers the size and flags fields stored around the bytes.
    for (const auto& record : records)
        putDword(packed, DWORD(record.bytes.size() + 8));
    for (const auto& record : records) {
        putDword(packed, DWORD(record.bytes.size()));
        packed.insert(packed.end(), record.bytes.begin(), record.bytes.end());
        putDword(packed, record.flags);
    }
    return packed;
}

// An empty TMPDIR counts as unset.
std::filesystem::path tempPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / name;
}

// Each char becomes one UTF-16 unit with no decoding, so paths have to be plain ASCII.
std::u16string widePath(const std::filesystem::path& path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// A file that cannot be opened reads as empty, just like a file of no bytes.
Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// function returns.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

unsigned permissions(const std::filesystem::path& path) {
    return unsigned(std::filesystem::status(path).permissions()) & 0777;
}

// The medium points into `name`, which is why it is taken by reference: the string must outlive
// the medium and stay unmodified.
AMBRSTGMEDIUM namedMedium(ULONG tymed, std::u16string& name) {
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = tymed;
    medium.lpszFileName = name.data();
    return medium;
}

AMBRSTGMEDIUM storageMedium(ULONG tymed, IStorage* storage) {
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = tymed;
    medium.pstg = storage;
    return medium;
}

AMBRSTGMEDIUM streamMedium(IStream* stream) {
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = AMBR_TYMED_ISTREAM;
    medium.pstm = stream;
    return medium;
}

AMBRSTGMEDIUM bagMedium(IPropertyBag* bag) {
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = AMBR_TYMED_PROPBAG;
    medium.pPropBag = bag;
    return medium;
}

// The storage holds its own reference to the lock bytes, so the local one can go at return.
ComPtr<IStorage> memoryStorage() {
    ComPtr<ILockBytes> bytes;
    EXPECT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.put()), S_OK);
    ComPtr<IStorage> storage;
    EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                           0, storage.put()),
              S_OK);
    return storage;
}

// A failed ASSERT leaves only this function; the calling test carries on.
void putStream(IStorage* storage, LPCOLESTR name, const Bytes& bytes) {
    ComPtr<IStream> stream;
    ASSERT_EQ(
        storage->CreateStream(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, stream.put()),
        S_OK);
    ASSERT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), nullptr), S_OK);
}

Bytes streamBytes(IStorage* storage, LPCOLESTR name) {
    ComPtr<IStream> stream;
    EXPECT_EQ(storage->OpenStream(name, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, stream.put()), S_OK);
    if (!stream)
        return {};
    // STATFLAG_NONAME keeps Stat from allocating a name that would need freeing.
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    Bytes bytes(size_t(stat.cbSize.QuadPart));
    ULONG read = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    // After a short read only the bytes that arrived are kept, not the zeros behind them.
    bytes.resize(read);
    return bytes;
}

std::vector<std::u16string> rootNames(const std::filesystem::path& file) {
    const std::u16string name = widePath(file);
    ComPtr<IStorage> storage;
    EXPECT_EQ(
        StgOpenStorage(name.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, storage.put()),
        S_OK);
    std::vector<std::u16string> names;
    ComPtr<IEnumSTATSTG> elements;
    if (!storage || FAILED(storage->EnumElements(0, nullptr, 0, elements.put())))
        return names;
    STATSTG element{};
    while (elements->Next(1, &element, nullptr) == S_OK) {
        names.emplace_back(element.pwcsName);
        // Next allocates each name as task memory that the caller must free.
        CoTaskMemFree(element.pwcsName);
    }
    return names;
}

StorageClient::StorageClient() {
    // module_ is declared before storage_ and so destroyed after it: the object goes before the
    // lock it was given.
    const HRESULT made = makeObject<ISignatureStorage, CSignatureStorage>(storage_, &module_);
    EXPECT_EQ(made, S_OK);
}

// The records come by value because the raw view needs writable pointers that last through the
// call. An empty array is passed as a valid pointer with a count of 0, since data() of an empty
// vector may be null.
HRESULT StorageClient::save(AMBRSTGMEDIUM medium, Records records) {
    auto raw = rawView(records);
    RAW_SIGNDATA none{};
    return storage_->SaveData(&medium, raw.empty() ? &none : raw.data(), ULONG(raw.size()));
}

// On failure `records` keeps its old content and the object must have left the pointer null; on
// success the old content is replaced.
HRESULT StorageClient::load(AMBRSTGMEDIUM medium, Records& records) {
    RAW_SIGNDATA* raw = nullptr;
    ULONG count = 0;
    const HRESULT hr = storage_->LoadData(&medium, &raw, &count);
    if (FAILED(hr)) {
        EXPECT_EQ(raw, nullptr);
        return hr;
    }
    records = takeRecords(raw, count);
    return hr;
}

HRESULT StorageClient::loadSingle(AMBRSTGMEDIUM medium, ULONG index, Record& record) {
    RAW_SIGNDATA* raw = nullptr;
    const HRESULT hr = storage_->LoadDataSingle(&medium, &raw, index);
    if (FAILED(hr)) {
        EXPECT_EQ(raw, nullptr);
        return hr;
    }
    // The single record comes as an array of one, so it is freed the same way.
    record = takeRecords(raw, 1).front();
    return hr;
}

} // namespace corvane::services::testing
